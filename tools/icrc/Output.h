// Where icrc's texts go. A regular file (or a new one) is written beside
// itself and renamed into place only when the whole run succeeded; any other
// target (a device, a FIFO) is written in place, so that it stays what it
// is. Text streams through a fixed buffer, never held whole in memory, and
// every failed write is reported at the end.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace icrc {

// While alive, whatever is written to std::cout goes to std::cerr.
class CoutToCerr {
public:
    CoutToCerr() : saved(std::cout.rdbuf(std::cerr.rdbuf())) {}
    ~CoutToCerr() { std::cout.rdbuf(saved); }
    CoutToCerr(const CoutToCerr&) = delete;
    CoutToCerr& operator=(const CoutToCerr&) = delete;

private:
    std::streambuf* saved;
};

// A stream buffer on a file descriptor. It writes when its buffer is full
// and at `drain`, not at every flush: the emitters flush at each line end,
// and a system call per line would dominate a large unit. After the first
// failed write every further write fails too.
class FdStreamBuf : public std::streambuf {
public:
    explicit FdStreamBuf(int fd);
    // Writes what is pending; false once any write has failed.
    bool drain();
    // The errno of the first failed write, 0 while none failed.
    int failure() const { return error; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override { return error == 0 ? 0 : -1; }

private:
    bool writeOut(const char* p, size_t n);

    int fd;
    int error = 0;
    std::unique_ptr<char[]> buffer;
};

// A stream that accepts and drops everything: the prototypes nobody asked for.
class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&sink) {}

private:
    struct Sink : std::streambuf {
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } sink;
};

// One destination of the run: a file, or standard output for an empty path.
// What is not committed is undone when the object goes: a replacement file
// is removed and text still in the buffer is dropped.
class OutputTarget {
public:
    OutputTarget() = default;
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
    ~OutputTarget();

    // With `spooled`, standard output (an empty path) is written into an
    // unnamed scratch file and reaches standard output only at commit.
    bool open(const std::string& path, std::string& error, bool spooled = false);
    // Whether a text for `path` would leave no trace unless committed: a
    // file written beside it and put in place by commit, or standard output
    // opened spooled (when a scratch file can be made).
    static bool discardable(const std::string& path);
    std::ostream& stream() { return out; }
    // Writes the rest and closes; false, with `error` set, if any write failed.
    bool finish(std::string& error);
    // Puts a replacement in place of its target.
    bool commit(std::string& error);

private:
    static bool replacesTarget(const std::string& resolved);
    static int scratchFile();
    bool copySpoolOut(std::string& error);
    bool openReplacement(const std::string& path, std::string& error);
    bool openInPlace(const std::string& path, std::string& error);
    void attach(int descriptor);

    std::string shown;  // the path as the user wrote it
    std::string target; // where the text ends up, links followed
    std::string temp;   // the replacement being written; empty when in place
    int fd = -1;
    bool spool = false; // fd is a scratch file copied to standard output at commit
    std::unique_ptr<FdStreamBuf> buf;
    std::ostream out{nullptr};
};

// Whether two destinations (an empty path: standard output) are one file:
// the same path once links are followed, or the same regular file.
bool sameFile(const std::string& a, const std::string& b);

} // namespace icrc

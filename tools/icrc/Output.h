// Safe output for icrc: files are written beside their target and renamed
// into place only when everything succeeded; the library's own diagnostic
// lines on standard output are sent to standard error.
#pragma once

#include <iostream>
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

// Files to be replaced together. Each `add` writes a temporary file in the
// target's directory; `commit` renames all of them into place; whatever is
// not committed is removed when the object goes.
class PendingFiles {
public:
    ~PendingFiles();
    bool add(const std::string& path, const std::string& contents, std::string& error);
    bool commit(std::string& error);

private:
    struct Entry {
        std::string temp;
        std::string target;
    };
    std::vector<Entry> entries;
};

// Reads the whole file, or standard input for "-".
bool readInput(const std::string& path, std::string& contents, std::string& error);

} // namespace icrc

// Reading icrc's input, with a bound on its size: a source without end
// (a device, an endless pipe) is refused instead of filling memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace icrc {

// Reads the whole file, or standard input for "-"; refuses more than
// `limit` bytes.
bool readInput(const std::string& path, std::uint64_t limit, std::string& contents, std::string& error);

// A regular file's text mapped into memory instead of read into it: the
// pages a reader is done with can go back to the system (release) and come
// back from the file when touched again.
class MappedText {
public:
    MappedText() = default;
    ~MappedText();
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    // Maps `path`. False, with `error` set, for a file that cannot be read
    // or holds more than `limit` bytes; false with no error where mapping
    // does not apply (standard input, anything but a non-empty regular
    // file), which is then to be read with readInput.
    bool map(const std::string& path, std::uint64_t limit, std::string& error);
    std::string_view text() const { return {data, size}; }
    // Gives back the whole pages between `begin` and `end`: not at once,
    // but once stretches that (nearly) adjoin add up to RELEASE_STEP bytes,
    // or at unmap, since a system call per item or subprogram would cost
    // more than the memory it saves for a while. Giving back a page too
    // many costs only its reading again.
    void release(size_t begin, size_t end);
    // Unmaps the text; text() is empty afterwards.
    void unmap();

    static constexpr size_t RELEASE_STEP = size_t(1) << 20;

private:
    void releaseHeld();

    const char* data = nullptr;
    size_t size = 0;
    // The stretch done with but not yet given back.
    size_t heldBegin = 0;
    size_t heldEnd = 0;
};

} // namespace icrc

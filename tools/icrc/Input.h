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
    // Gives back the whole pages between `begin` and `end`.
    void release(size_t begin, size_t end);
    // Unmaps the text; text() is empty afterwards.
    void unmap();

private:
    const char* data = nullptr;
    size_t size = 0;
};

} // namespace icrc

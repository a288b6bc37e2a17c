#include "Input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace icrc {

namespace {

std::string displayName(const std::string& path) { return path == "-" ? "standard input" : "'" + path + "'"; }

std::string tooLarge(const std::string& path, std::uint64_t limit) {
    return displayName(path) + " is larger than " + std::to_string(limit) +
           " bytes (--max-input=SIZE sets the limit)";
}

std::string cannotRead(const std::string& path) { return "cannot read '" + path + "': " + std::strerror(errno); }

// How many bytes the next read may bring: what the buffer holds spare (a
// regular file's size and one byte more, so that its end shows without a
// copy), else a step of growth; never more than one byte past the limit.
size_t nextRoom(const std::string& contents, std::uint64_t limit) {
    size_t room = contents.capacity() - contents.size();
    if (room == 0) room = std::max<size_t>(contents.size(), 1 << 16);
    std::uint64_t left = limit - contents.size();
    return left < room ? static_cast<size_t>(left) + 1 : room;
}

// Reads straight into `contents`, which grows only for a source of unknown
// size (a pipe); a regular file is read into a buffer of its own size.
bool readAll(int fd, const std::string& path, std::uint64_t limit, std::string& contents, std::string& error) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) {
            error = tooLarge(path, limit);
            return false;
        }
        contents.reserve(static_cast<size_t>(st.st_size) + 1);
    }
    for (;;) {
        size_t have = contents.size();
        size_t room = nextRoom(contents, limit);
        contents.resize(have + room);
        ssize_t n = ::read(fd, &contents[have], room);
        contents.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = cannotRead(path);
            return false;
        }
        if (contents.size() > limit) {
            error = tooLarge(path, limit);
            return false;
        }
    }
}

} // namespace

bool readInput(const std::string& path, std::uint64_t limit, std::string& contents, std::string& error) {
    int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = cannotRead(path);
        return false;
    }
    bool read = readAll(fd, path, limit, contents, error);
    if (fd != STDIN_FILENO) ::close(fd);
    return read;
}

MappedText::~MappedText() { unmap(); }

void MappedText::unmap() {
    if (data) ::munmap(const_cast<char*>(data), size);
    data = nullptr;
    size = 0;
}

bool MappedText::map(const std::string& path, std::uint64_t limit, std::string& error) {
    if (path == "-") return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = cannotRead(path);
        return false;
    }
    struct stat st;
    bool mappable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (mappable && static_cast<std::uint64_t>(st.st_size) > limit) {
        error = tooLarge(path, limit);
        mappable = false;
    }
    if (mappable) {
        void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            data = static_cast<const char*>(p);
            size = static_cast<size_t>(st.st_size);
        }
    }
    ::close(fd);
    return data != nullptr;
}

void MappedText::release(size_t begin, size_t end) {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t first = (begin + page - 1) / page * page;
    size_t last = std::min(end, size) / page * page;
    if (data && first < last) ::madvise(const_cast<char*>(data) + first, last - first, MADV_DONTNEED);
}

} // namespace icrc


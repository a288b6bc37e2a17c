#include "Input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace icrc {

namespace {

std::string displayName(const std::string& path) { return path == "-" ? "standard input" : "'" + path + "'"; }

std::string tooLarge(const std::string& path, std::uint64_t limit) {
    return displayName(path) + " is larger than " + std::to_string(limit) +
           " bytes (--max-input=SIZE sets the limit)";
}

} // namespace

bool readInput(const std::string& path, std::uint64_t limit, std::string& contents, std::string& error) {
    FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A regular file says its size: too large a one is refused unread.
    struct stat st;
    if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) error = tooLarge(path, limit);
        else contents.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[1 << 16];
    size_t n;
    while (error.empty() && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (n > limit - contents.size()) error = tooLarge(path, limit);
        else contents.append(buf, n);
    }
    if (error.empty() && std::ferror(f)) error = "cannot read '" + path + "': " + std::strerror(errno);
    if (f != stdin) std::fclose(f);
    return error.empty();
}

} // namespace icrc

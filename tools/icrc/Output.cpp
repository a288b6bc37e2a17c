#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace icrc {

namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& contents) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The permissions a newly created file would get: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

PendingFiles::~PendingFiles() {
    for (const Entry& e : entries) ::unlink(e.temp.c_str());
}

bool PendingFiles::add(const std::string& path, const std::string& contents, std::string& error) {
    std::string temp = directoryOf(path) + "/.icrc-XXXXXX";
    int fd = ::mkstemp(&temp[0]);
    if (fd < 0) {
        error = systemError("cannot create a file beside", path);
        return false;
    }
    entries.push_back({temp, path});
    bool ok = writeAll(fd, contents) && ::fchmod(fd, newFileMode()) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) error = systemError("cannot write", path);
    return ok;
}

bool PendingFiles::commit(std::string& error) {
    for (const Entry& e : entries)
        if (::rename(e.temp.c_str(), e.target.c_str()) != 0) {
            error = systemError("cannot replace", e.target);
            return false;
        }
    entries.clear();
    return true;
}

bool readInput(const std::string& path, std::string& contents, std::string& error) {
    FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        error = systemError("cannot read", path);
        return false;
    }
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) contents.append(buf, n);
    bool failed = std::ferror(f);
    if (failed) error = systemError("cannot read", path);
    if (f != stdin) std::fclose(f);
    return !failed;
}

} // namespace icrc

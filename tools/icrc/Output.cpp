#include "Output.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace icrc {

namespace {

constexpr size_t kBufferSize = 1 << 16;
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

// "a.c" gives ".", "/a.c" gives "/" and "d/a.c" gives "d", so the result can be opened or joined
// with '/' in each case.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
std::string baseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string systemError(const std::string& what, const std::string& path, int number) {
    return what + " '" + path + "': " + std::strerror(number);
}

// The permissions a newly created file would get: 0666 less the umask.
mode_t newFileMode() {
    // umask returns the old mask only while setting a new one, hence the second call to put it
    // back. With a mask of 022 the result is 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The path a write to `path` ends at: symbolic links followed (a dangling
// one gives the path it points to) and the directory made canonical, so
// that two spellings of one file compare equal.
std::string resolvePath(std::string path) {
    char link[PATH_MAX];
    struct stat st;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        // Ends at the first path that is not a link, or that does not exist yet.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        // readlink writes no terminating zero and cuts silently; a completely filled buffer may be
        // a cut target, so it is not followed.
        if (n <= 0 || static_cast<size_t>(n) == sizeof link) break;
        std::string to(link, static_cast<size_t>(n));
        // A relative target counts from the link's own directory: "out/a" pointing to "b" becomes
        // "out/b".
        path = to[0] == '/' ? to : directoryOf(path) + "/" + to;
    }
    // Only the directory goes through realpath, because the file itself may still have to be
    // created. If the directory cannot be resolved, the path is returned as it stands.
    char* dir = ::realpath(directoryOf(path).c_str(), nullptr);
    if (!dir) return path;
    std::string resolved = dir;
    std::free(dir);
    if (resolved.back() != '/') resolved += '/';
    return resolved + baseOf(path);
}

} // namespace

// The buffer is left uninitialised: a run whose text arrives in pieces of
// the buffer's size or more never touches it, and its pages are never made.
FdStreamBuf::FdStreamBuf(int fd) : fd(fd), buffer(new char[kBufferSize]) {
    setp(buffer.get(), buffer.get() + kBufferSize);
}

// Loops because write may take only part of the text. A signal before any byte was written is
// retried; a result of zero is recorded as EIO, which ends the loop instead of spinning.
bool FdStreamBuf::writeOut(const char* p, size_t n) {
    while (n > 0 && error == 0) {
        ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) error = done < 0 ? errno : EIO;
        if (done > 0) {
            p += done;
            n -= static_cast<size_t>(done);
        }
    }
    return error == 0;
}

bool FdStreamBuf::drain() {
    bool ok = writeOut(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer.get(), buffer.get() + kBufferSize);
    return ok;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // Called with eof, overflow is a request to make room, with no character to store; not_eof
    // keeps the return value from reading as failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

// A piece of an eighth of the buffer or more goes out directly, once the
// text before it is out: the emitters hand over whole chunks of text kept
// aside (full ones a little short of the buffer's size, and a subprogram's
// last one), and copying pieces that large would save hardly any writes.
std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
    size_t length = static_cast<size_t>(n);
    if (length >= kBufferSize / 8) {
        if (!drain()) return 0;
        return writeOut(s, length) ? n : 0;
    }
    if (length > static_cast<size_t>(epptr() - pptr()) && !drain()) return 0;
    std::memcpy(pptr(), s, length);
    pbump(static_cast<int>(n));
    return n;
}

// `temp` is still set only if no commit succeeded. Standard output belongs to the process and
// stays open.
OutputTarget::~OutputTarget() {
    if (fd >= 0 && fd != STDOUT_FILENO) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
}

void OutputTarget::attach(int descriptor) {
    fd = descriptor;
    buf = std::make_unique<FdStreamBuf>(fd);
    // The stream starts without a buffer and hence in a bad state; rdbuf also clears that state,
    // making it writable.
    out.rdbuf(buf.get());
}

bool OutputTarget::open(const std::string& path, std::string& error, bool spooled) {
    shown = path;
    if (path.empty() && spooled) {
        int descriptor = scratchFile();
        if (descriptor < 0) {
            error = std::string("cannot make a scratch file for standard output: ") + std::strerror(errno);
            return false;
        }
        spool = true;
        attach(descriptor);
        return true;
    }
    if (path.empty()) {
        attach(STDOUT_FILENO);
        return true;
    }
    // Resolved first, so that a replacement lands beside the file a link points to and the rename
    // leaves the link itself intact.
    target = resolvePath(path);
    return replacesTarget(target) ? openReplacement(path, error) : openInPlace(path, error);
}

// A regular file, or none yet, is written beside itself.
bool OutputTarget::replacesTarget(const std::string& resolved) {
    struct stat st;
    // Only a missing file counts as new; after any other error the in-place open is tried.
    if (::lstat(resolved.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool OutputTarget::discardable(const std::string& path) {
    if (!path.empty()) return replacesTarget(resolvePath(path));
    int probe = scratchFile();
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

// A file without a name in the scratch directory, gone when closed.
int OutputTarget::scratchFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These two errors mean that the file system or the kernel lacks O_TMPFILE; then a named file
    // is made and unlinked at once, and lives on through its descriptor. Other errors go back to
    // the caller with errno set.
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return descriptor;
    std::string name = folder + "/.icrc-XXXXXX";
    descriptor = ::mkstemp(&name[0]);
    if (descriptor >= 0) ::unlink(name.c_str());
    return descriptor;
}

// A new file beside the target, with the target's permissions when it
// exists; `commit` renames it into place.
bool OutputTarget::openReplacement(const std::string& path, std::string& error) {
    // The same directory means the same file system, which rename needs. mkstemp writes the chosen
    // name over the X's.
    std::string name = directoryOf(target) + "/.icrc-XXXXXX";
    int descriptor = ::mkstemp(&name[0]);
    if (descriptor < 0) {
        error = systemError("cannot create a file beside", path, errno);
        return false;
    }
    // Recorded before the steps that may fail, so that the destructor removes the file if they do.
    temp = name;
    attach(descriptor);
    struct stat st;
    // mkstemp creates the file with mode 0600, so the mode must be set explicitly.
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    if (::fchmod(fd, mode) != 0) {
        error = systemError("cannot write", path, errno);
        return false;
    }
    return true;
}

bool OutputTarget::openInPlace(const std::string& path, std::string& error) {
    // O_TRUNC acts at once, and `temp` stays empty: commit has nothing left to do for such a
    // target.
    int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = systemError("cannot write", path, errno);
        return false;
    }
    attach(descriptor);
    return true;
}

// Needs a successful open, since `buf` is null before it, and must precede commit, or buffered
// text would be missing from the result.
bool OutputTarget::finish(std::string& error) {
    buf->drain();
    int failure = buf->failure();
    if (spool && failure != 0) {
        error = std::string("cannot write the scratch file for standard output: ") + std::strerror(failure);
        return false;
    }
    if (fd != STDOUT_FILENO && !spool) {
        // close can report a write error that came late, but must not hide an earlier one. `fd` is
        // reset even on failure so that the destructor does not close it again; a spool stays open
        // because commit reads it back.
        if (::close(fd) != 0 && failure == 0) failure = errno;
        fd = -1;
    }
    std::string where = shown.empty() ? "standard output" : "'" + shown + "'";
    if (failure != 0) {
        error = (shown.empty() ? "cannot write to " : "cannot write ") + where + ": " + std::strerror(failure);
    } else if (!out) {
        // The stream gave up without a failed write: an insertion threw.
        error = "the text for " + where + " was cut short";
    }
    return failure == 0 && out;
}

bool OutputTarget::commit(std::string& error) {
    if (spool) return copySpoolOut(error);
    if (temp.empty()) return true;
    // The old file goes first: renaming over an existing file makes ext4
    // write the whole new text out before the rename returns (milliseconds
    // for a large unit), a guard against losing both files in a crash that
    // an output made again by the next build does not need.
    ::unlink(target.c_str());
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = systemError("cannot replace", shown, errno);
        return false;
    }
    temp.clear();
    return true;
}

// The scratch file's text, from its start, to standard output.
bool OutputTarget::copySpoolOut(std::string& error) {
    // Cleared first, so the text is not copied again by a second commit.
    spool = false;
    int failure = ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
    FdStreamBuf toStdout(STDOUT_FILENO);
    std::vector<char> chunk(kBufferSize);
    while (failure == 0) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = errno;
        if (n <= 0) break;
        // The count returned is not used: the buffer's sticky error tells of a failure on the next
        // line and stops the copy.
        toStdout.sputn(chunk.data(), n);
        failure = toStdout.failure();
    }
    if (failure == 0 && !toStdout.drain()) failure = toStdout.failure();
    ::close(fd);
    fd = -1;
    if (failure != 0) error = std::string("cannot write to standard output: ") + std::strerror(failure);
    return failure == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    // Compares paths first because files not yet created have no inode: "a.c" and "./a.c" match
    // here.
    if (!a.empty() && !b.empty() && resolvePath(a) == resolvePath(b)) return true;
    struct stat sa, sb;
    bool haveA = a.empty() ? ::fstat(STDOUT_FILENO, &sa) == 0 : ::stat(a.c_str(), &sa) == 0;
    bool haveB = b.empty() ? ::fstat(STDOUT_FILENO, &sb) == 0 : ::stat(b.c_str(), &sb) == 0;
    // Device and inode catch hard links and a standard output redirected into the other file.
    // Restricted to regular files, so standard output on a terminal does not count as equal to
    // itself here.
    return haveA && haveB && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace icrc

/*
 * Runs shell commands, hands out scratch files and captures std::cout for the unit tests, and
 * finds out whether 32-bit x86 programs can be built and run. Commands go through popen, and their
 * wait status is folded into one int. The scratch directory, the path counter and the probed
 * runner are function-local statics, so the first caller sets each one up. The probe itself uses
 * the same file and command helpers as the tests do.
 */
#include "TestSupport.h"

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace ICR {
namespace TestSupport {

namespace {

// One scratch directory per process, so parallel test processes never
// share a path; removed when the process exits.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vornicr-test-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and
        // afterwards `pattern` holds the real path.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch directory under " + pattern);
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        // This overload reports a failed removal through the code instead of throwing, which would
        // end the process from a destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& scratchDir() {
    static ScratchDir dir;
    return dir.path();
}

int exitStatus(int waitStatus) {
    // pclose returns -1 when it fails; that is no wait status and must not reach the macros below.
    if (waitStatus == -1)
        return -1;
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    // A shell killed by signal 9 gives 137, the number a shell would report for such a child.
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

enum class Runner { None, Native, Qemu };

// A program whose exit code proves that it really ran.
const char* const probeSource = "int main(void) { return 42; }\n";
const int probeExit = 42;

Runner probeRunner() {
    std::string source = writeTempFile(probeSource, ".c");
    std::string exe = tempPath(".probe32");
    // Anything but 0, a missing gcc included, means there is nothing to run, so no runner is
    // tried.
    if (runCommand("gcc -m32 -o " + shellQuote(exe) + " " + shellQuote(source) + " 2>/dev/null").status != 0)
        return Runner::None;
    if (runCommand(shellQuote(exe) + " 2>/dev/null").status == probeExit)
        return Runner::Native;
    if (runCommand("qemu-i386 " + shellQuote(exe) + " 2>/dev/null").status == probeExit)
        return Runner::Qemu;
    return Runner::None;
}

Runner runner32() {
    static const Runner runner = probeRunner();
    return runner;
}

} // namespace

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    std::fflush(nullptr); // keep our buffered output ahead of the child's
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    // The output has been read to its end by now, so the child cannot block on a full pipe while
    // pclose waits for it.
    result.status = exitStatus(pclose(pipe));
    return result;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string tempPath(const std::string& suffix) {
    static std::atomic<unsigned> counter{0};
    return scratchDir() + "/f" + std::to_string(counter++) + suffix;
}

std::string writeTempFile(const std::string& contents, const std::string& suffix) {
    std::string path = tempPath(suffix);
    std::ofstream out(path, std::ios::binary);
    out << contents;
    // Flushing here brings a full disk to light; the stream's destructor would swallow the error.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool canRun32Bit() {
    return runner32() != Runner::None;
}

CommandResult run32(const std::string& executable, const std::string& args) {
    std::string command = shellQuote(executable);
    if (runner32() == Runner::Qemu)
        command = "qemu-i386 " + command;
    if (!args.empty())
        command += " " + args;
    return runCommand(command);
}

std::string captureStdout(const std::function<void()>& action) {
    std::ostringstream captured;
    // Restores std::cout even when `action` throws (a failed ASSERT inside
    // a helper, for example), so later output is not lost.
    struct Restore {
        std::streambuf* saved;
        ~Restore() { std::cout.rdbuf(saved); }
    } restore{std::cout.rdbuf(captured.rdbuf())};
    action();
    return captured.str();
}

SeedRange randomSeeds(unsigned fixedCount, const char* what) {
    const char* n = std::getenv("VORNICR_RANDOM_SEEDS");
    // Unset and empty are treated alike, giving the repeatable seeds 1 to fixedCount.
    if (!n || !*n) return {1, fixedCount};
    SeedRange fresh{static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
                    static_cast<unsigned>(std::strtoul(n, nullptr, 10))};
    std::cout << what << " from seed " << fresh.first << ", " << fresh.count << " seeds\n";
    return fresh;
}

} // namespace TestSupport
} // namespace ICR

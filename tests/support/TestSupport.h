// Helpers shared by the unit tests: running the real clients of the
// library's output (gcc, as, the 32-bit programs they build, dot), scratch
// files, and capturing what the library writes to standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ICR {
namespace TestSupport {

// What a shell command printed on stdout and how it ended. `status` is the
// exit code, or 128 + the signal number when the command was killed.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs `command` through /bin/sh and collects its stdout; stderr goes to
// the test log. Append "2>&1" to the command to collect both.
CommandResult runCommand(const std::string& command);

// Single-quotes `text` for /bin/sh, so paths with blanks survive.
std::string shellQuote(const std::string& text);

// A fresh path ending in `suffix` inside this process's scratch directory,
// which is removed when the process ends. Nothing is created at the path.
std::string tempPath(const std::string& suffix = "");

// Writes `contents` to a fresh scratch file and returns its path.
std::string writeTempFile(const std::string& contents, const std::string& suffix = ".txt");

// The whole file at `path`, or "" if it cannot be read.
std::string readFile(const std::string& path);

// Whether this machine can build 32-bit x86 programs (gcc -m32) and run
// them, natively or under qemu-i386. Probed once per process.
bool canRun32Bit();

// Runs a 32-bit executable with `args` (already quoted for the shell),
// natively where the kernel allows it and under qemu-i386 otherwise.
// Tests should skip when canRun32Bit() is false.
CommandResult run32(const std::string& executable, const std::string& args = "");

// The seeds a randomised test checks: `fixedCount` seeds from 1, or with
// VORNICR_RANDOM_SEEDS=N in the environment N fresh ones, announced on
// standard output with `what` so that a failure can be repeated.
struct SeedRange {
    uint32_t first;
    unsigned count;
};
SeedRange randomSeeds(unsigned fixedCount, const char* what);

// Calls `action` with std::cout redirected and returns what it wrote.
// Only text written through std::cout is seen, not printf or raw fd 1.
std::string captureStdout(const std::function<void()>& action);

} // namespace TestSupport
} // namespace ICR

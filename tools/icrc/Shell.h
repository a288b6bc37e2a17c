// Running the real toolchain from icrc --run and --check: shell commands
// with their standard output collected, and a scratch directory that goes
// away with the run.
#pragma once

#include <string>

namespace icrc {

struct CommandResult {
    int status = -1; // the exit code, or 128 + the signal that ended it
    std::string output;
};

std::string shellQuote(const std::string& text);

// Runs `command` through /bin/sh and collects its standard output.
CommandResult runShell(const std::string& command);

// Whether `program` is found on PATH.
bool haveProgram(const std::string& program);

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !dir.empty(); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes a file in the directory and returns its path ("" on failure).
    std::string write(const std::string& name, const std::string& contents) const;

private:
    std::string dir;
};

} // namespace icrc

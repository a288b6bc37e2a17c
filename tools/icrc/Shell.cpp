/*
 * Wraps popen and a mkdtemp directory so that callers get plain values back: an exit status with
 * output, or a path that is empty on failure.
 */
#include "Shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace icrc {

std::string shellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

CommandResult runShell(const std::string& command) {
    CommandResult r;
    // Pushes out pending output so it precedes whatever the command prints.
    std::fflush(nullptr);
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    // Exit code 3 gives 3 and signal 9 gives 137; a failed popen leaves -1.
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.status = 128 + WTERMSIG(status);
    return r;
}

bool haveProgram(const std::string& program) {
    return runShell("command -v " + shellQuote(program) + " >/dev/null 2>&1").status == 0;
}

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/icrc-XXXXXX";
    // mkdtemp fills in the X's in place; on failure dir stays empty and ok() is false.
    if (mkdtemp(pattern.data())) dir = pattern;
}

ScratchDir::~ScratchDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream out(path(name), std::ios::binary);
    out << contents;
    return out ? path(name) : std::string();
}

} // namespace icrc

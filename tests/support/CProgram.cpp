/*
 * Compiles the given C texts into one temporary executable with gcc and runs it only if gcc exits
 * with zero.
 */
#include "CProgram.h"

namespace ICR {
namespace TestSupport {

// buildAndRunC does not add this text; a source that needs the names must include it.
const char* const emittedCTypedefs = "typedef long long int64;\ntypedef unsigned long long uint64;\n";

namespace {

const char* const gccFlags =
    "-std=gnu11 -O1 -Werror=implicit-function-declaration -Werror=int-conversion "
    "-Werror=incompatible-pointer-types -Werror=return-type";

} // namespace

CProgramRun buildAndRunC(const std::vector<std::string>& sources) {
    CProgramRun result;
    std::string exe = tempPath(".exe");
    std::string command = std::string("gcc ") + gccFlags + " -o " + shellQuote(exe);
    for (const std::string& text : sources) command += " " + shellQuote(writeTempFile(text, ".c"));
    CommandResult build = runCommand(command + " 2>&1");
    result.diagnostics = build.output;
    result.built = build.status == 0;
    // Unlike the gcc command, this one does not redirect stderr into stdout.
    if (result.built) result.run = runCommand(shellQuote(exe));
    return result;
}

} // namespace TestSupport
} // namespace ICR

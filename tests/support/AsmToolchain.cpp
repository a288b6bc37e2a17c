/*
 * Drives the external tools in stages, assemble, link and run, passing files through temporary
 * paths. A failed stage returns at once with its messages, leaving the later fields at their
 * defaults, so run means something only when linked is true. The 32-bit and 64-bit versions share
 * the assembling step and differ in mode flag, link options and how the program is started.
 */
#include "AsmToolchain.h"

namespace ICR {
namespace TestSupport {

namespace {

// Writes the listing to a temporary file and assembles it into object, a path the caller chooses
// so that it can link the result. Overwrites assembled and diagnostics in outcome.
bool assembleTo(const std::string& listing, const std::string& object, AsmOutcome& outcome,
                const char* mode = "--32") {
    std::string source = writeTempFile(listing, ".s");
    CommandResult as = runCommand(std::string("as ") + mode + " -o " + shellQuote(object) + " " + shellQuote(source) +
                                  " 2>&1");
    outcome.assembled = as.status == 0;
    // Kept on success too, so assembler warnings remain visible.
    outcome.diagnostics = as.output;
    return outcome.assembled;
}

} // namespace

AsmOutcome assembleOnly(const std::string& listing) {
    AsmOutcome outcome;
    assembleTo(listing, tempPath(".o"), outcome);
    return outcome;
}

AsmOutcome assembleLinkRun(const std::string& listing, const std::string& driver, const std::string& args) {
    AsmOutcome outcome;
    std::string object = tempPath(".o");
    if (!assembleTo(listing, object, outcome)) return outcome;
    std::string driverSource = writeTempFile(driver, ".c");
    std::string program = tempPath(".exe");
    CommandResult link = runCommand("gcc -m32 -fwrapv -no-pie -o " + shellQuote(program) + " " + shellQuote(driverSource) +
                                    " " + shellQuote(object) + " 2>&1");
    outcome.linked = link.status == 0;
    if (!outcome.linked) {
        // Appended, so assembler warnings stay in front of the linker's messages.
        outcome.diagnostics += link.output;
        return outcome;
    }
    outcome.run = run32(program, args);
    return outcome;
}

AsmOutcome assembleOnly64(const std::string& listing) {
    AsmOutcome outcome;
    assembleTo(listing, tempPath(".o"), outcome, "--64");
    return outcome;
}

AsmOutcome assembleLinkRun64(const std::string& listing, const std::string& driver, const std::string& extraC,
                             const std::string& args) {
    AsmOutcome outcome;
    std::string object = tempPath(".o");
    if (!assembleTo(listing, object, outcome, "--64")) return outcome;
    std::string sources = shellQuote(writeTempFile(driver, ".c"));
    // An empty extraC adds no second source.
    if (!extraC.empty()) sources += " " + shellQuote(writeTempFile(extraC, ".c"));
    std::string program = tempPath(".exe");
    CommandResult link = runCommand("gcc -O0 -fwrapv -w -o " + shellQuote(program) + " " + sources + " " +
                                    shellQuote(object) + " 2>&1");
    outcome.linked = link.status == 0;
    if (!outcome.linked) {
        outcome.diagnostics += link.output;
        return outcome;
    }
    // args goes in unquoted for the shell to split: "3 4" becomes two arguments. The program's
    // stderr is merged into its output.
    outcome.run = runCommand(shellQuote(program) + (args.empty() ? "" : " " + args) + " 2>&1");
    return outcome;
}

} // namespace TestSupport
} // namespace ICR

#include "AsmToolchain.h"

namespace ICR {
namespace TestSupport {

namespace {

bool assembleTo(const std::string& listing, const std::string& object, AsmOutcome& outcome) {
    std::string source = writeTempFile(listing, ".s");
    CommandResult as = runCommand("as --32 -o " + shellQuote(object) + " " + shellQuote(source) + " 2>&1");
    outcome.assembled = as.status == 0;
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
        outcome.diagnostics += link.output;
        return outcome;
    }
    outcome.run = run32(program, args);
    return outcome;
}

} // namespace TestSupport
} // namespace ICR

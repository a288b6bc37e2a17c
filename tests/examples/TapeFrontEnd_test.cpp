// The byte-tape front end of examples/tape: its programs print the same on
// the C and on the assembly path, and its mistakes are reported with their
// place. (scripts/run-tape.sh builds it against the installed package.)
#include <gtest/gtest.h>

#include "AsmToolchain.h"
#include "TestSupport.h"

namespace ICR {
namespace {

using TestSupport::runCommand;
using TestSupport::shellQuote;

std::string tapec() { return VORNICR_BINARY_DIR "/examples/tape/tapec"; }

// Sets `out` to a fresh temporary path, ending in .c for kind "c" and in .s for any other kind,
// and has tapec write there. The result carries the exit status and both streams merged, so
// callers can search its output for error messages.
TestSupport::CommandResult compileTape(const std::string& program, const std::string& kind, std::string& out) {
    std::string source = TestSupport::writeTempFile(program, ".tape");
    out = TestSupport::tempPath(kind == "c" ? ".c" : ".s");
    return runCommand(shellQuote(tapec()) + " --emit=" + kind + " " + shellQuote(source) + " " + shellQuote(out) +
                      " 2>&1");
}

struct RunCase {
    const char* program;
    const char* input;
    // A std::string rather than a char pointer, because a program may print a zero byte: the last
    // case expects 'A' followed by one.
    std::string printed;
};

// In the wrap-around case a cell goes from 0 to 255 by S1, then to 1 by A2.
const RunCase kRunCases[] = {
    {"G { S32 P G }", "tape", "TAPE"},                            // input to its end, subtraction
    {"A5 { R A5 { R A3 L S1 } L S1 } R R P", "", "K"},            // nested loops: 5 * 5 * 3 = 75
    {"S1 P A2 P", "", "\xff\x01"},                                 // bytes wrap around
    {"R4000 A65 P L4000 P # far along the tape", "", std::string("A\0", 2)},
};

TEST(TapeFrontEnd, ProgramsPrintTheSameOnBothPaths) {
    for (const RunCase& c : kRunCases) {
        std::string input = TestSupport::writeTempFile(c.input, ".in");
        std::string text;
        auto made = compileTape(c.program, "c", text);
        ASSERT_EQ(made.status, 0) << c.program << "\n" << made.output;
        std::string exe = TestSupport::tempPath("");
        ASSERT_EQ(runCommand("gcc -w -o " + shellQuote(exe) + " " + shellQuote(text) + " 2>&1").status, 0) << c.program;
        EXPECT_EQ(runCommand(shellQuote(exe) + " <" + shellQuote(input)).output, c.printed) << c.program << " in C";

        // Leaves out just the assembly half of this case; GTEST_SKIP would return from the test
        // and drop the C runs of the later cases too.
        if (!TestSupport::canRun32Bit()) continue;
        // From here `text` names the assembly file; the C program above is already built and run.
        made = compileTape(c.program, "asm", text);
        ASSERT_EQ(made.status, 0) << c.program << "\n" << made.output;
        auto run = TestSupport::assembleLinkRun(TestSupport::readFile(text), "", "<" + shellQuote(input));
        ASSERT_TRUE(run.linked) << c.program << "\n" << run.diagnostics;
        EXPECT_EQ(run.run.output, c.printed) << c.program << " in assembly";
    }
}

TEST(TapeFrontEnd, MistakesAreReportedWithTheirPlace) {
    // Lines and columns count from 1: in the first case two blanks precede the brace on the second
    // line, hence column 3. The unclosed loop is reported without a place.
    const std::pair<const char*, const char*> cases[] = {
        {"A1\n  }", "line 2, column 3: '}' without a '{' before it"},
        {"{ A1", "the program ends before a '}' closes every '{'"},
        {"A1 X", "line 1, column 4: 'X' is not a command"},
        {"R5000", "line 1, column 1: a count above 4096"},
    };
    for (const auto& c : cases) {
        std::string out;
        auto r = compileTape(c.first, "c", out);
        // Exactly 1, since a crash or a missing tapec would also give a nonzero status.
        EXPECT_EQ(r.status, 1) << c.first;
        EXPECT_NE(r.output.find(c.second), std::string::npos) << c.first << "\n" << r.output;
    }
}

} // namespace
} // namespace ICR

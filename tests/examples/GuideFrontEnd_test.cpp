// The front end of docs/api-guide.md (examples/guide) writes one built unit
// as C and as assembly; both programs print what the unit says, and the C
// compiles without a warning.
#include <gtest/gtest.h>

#include "AsmToolchain.h"
#include "TestSupport.h"

namespace ICR {
namespace {

using TestSupport::runCommand;
using TestSupport::shellQuote;

const char kPrinted[] = "1 squared is 1\n2 squared is 4\n3 squared is 9\n4 squared is 16\n5 squared is 25\ndone\n";

TEST(GuideFrontEnd, OneUnitRunsAsCAndAsAssembly) {
    std::string dir = TestSupport::tempPath("-guide");
    ASSERT_EQ(runCommand("mkdir -p " + shellQuote(dir)).status, 0);
    auto made = runCommand(shellQuote(VORNICR_BINARY_DIR "/examples/example_guide") + " " + shellQuote(dir) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;

    std::string exe = dir + "/guide";
    auto built = runCommand("gcc -Wall -Wextra -Werror -o " + shellQuote(exe) + " " + shellQuote(dir + "/guide.c") +
                            " 2>&1");
    ASSERT_EQ(built.status, 0) << built.output << TestSupport::readFile(dir + "/guide.c");
    EXPECT_EQ(runCommand(shellQuote(exe)).output, kPrinted);

    if (!TestSupport::canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    auto run = TestSupport::assembleLinkRun(TestSupport::readFile(dir + "/guide.s"), "");
    ASSERT_TRUE(run.linked) << run.diagnostics;
    EXPECT_EQ(run.run.output, kPrinted);
}

} // namespace
} // namespace ICR

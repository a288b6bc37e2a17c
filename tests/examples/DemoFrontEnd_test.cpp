// The example front end of examples/demo/ builds its unit through the
// installed-style interface; its C text must compile with the example's
// driver and compute what the unit says.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace ICR {
namespace {

using TestSupport::runCommand;
using TestSupport::shellQuote;

TEST(DemoFrontEnd, ItsCTextCompilesAndRuns) {
    std::string outDir = TestSupport::tempPath("-demo");
    std::string demo = std::string(VORNICR_BINARY_DIR) + "/examples/example_demo";
    ASSERT_EQ(runCommand("mkdir -p " + shellQuote(outDir)).status, 0);
    auto printed = runCommand(shellQuote(demo) + " " + shellQuote(outDir));
    ASSERT_EQ(printed.status, 0);
    EXPECT_NE(printed.output.find("Name: sum_table"), std::string::npos);

    std::string driver = std::string(VORNICR_SOURCE_DIR) + "/examples/demo/driver.c";
    std::string program = outDir + "/demo";
    ASSERT_EQ(runCommand("gcc -w -I " + shellQuote(outDir) + " -o " + shellQuote(program) + " " +
                         shellQuote(driver) + " 2>&1").status, 0);
    EXPECT_EQ(runCommand(shellQuote(program)).output,
              "inc(41) = 42\nsumming the table\nsum_table(8) = 31\n");
    EXPECT_EQ(runCommand("dot -Tsvg -O " + shellQuote(outDir + "/demo.dot") + " 2>&1").status, 0);
}

} // namespace
} // namespace ICR

// The directives of text tests: reading the runs of a file and writing
// their expectations back, which the update mode does to files in the tree.
#include "TextCase.h"

#include <gtest/gtest.h>

namespace ICR {
namespace {

using TestText::parseTextRuns;
using TestText::TextRun;
using TestText::withExpectations;

const char kFile[] = "; A comment.\n"
                     "; RUN: c asm\n"
                     "; RUN: --pass=const --emit=ir\n"
                     "; OUT: (unit\n"
                     "; OUT:\n"
                     "; OUT:    indented)\n"
                     "  ; RUN-FAIL: --emit=asm\n"
                     "; ERR: <stdin>:9:1: error: no\n"
                     "(unit)\n";

TEST(TextCaseDirectives, RunsTakeTheirExpectationsAndSkipExecutablePaths) {
    std::string problem;
    std::vector<TextRun> runs = parseTextRuns(kFile, problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].fail);
    EXPECT_EQ(runs[0].args, "--pass=const --emit=ir");
    EXPECT_EQ(runs[0].out, "(unit\n\n   indented)\n"); // one blank after the colon is the separator
    EXPECT_EQ(runs[0].err, "");
    EXPECT_TRUE(runs[1].fail);
    EXPECT_EQ(runs[1].out, "");
    EXPECT_EQ(runs[1].err, "<stdin>:9:1: error: no\n");

    parseTextRuns("; OUT: stray\n; RUN: --emit=ir\n", problem);
    EXPECT_EQ(problem, "line 1: an expectation before any RUN");
}

TEST(TextCaseDirectives, WritingBackWhatWasReadChangesNothing) {
    std::string problem;
    EXPECT_EQ(withExpectations(kFile, parseTextRuns(kFile, problem)), kFile);
}

// New expectations replace the old ones right after their RUN line; every
// other line stays where it was.
TEST(TextCaseDirectives, NewExpectationsFollowTheirRun) {
    std::vector<TextRun> actual = {{false, "", "a\n", "warning\n"}, {true, "", "", ""}};
    EXPECT_EQ(withExpectations(kFile, actual), "; A comment.\n"
                                               "; RUN: c asm\n"
                                               "; RUN: --pass=const --emit=ir\n"
                                               "; OUT: a\n"
                                               "; ERR: warning\n"
                                               "  ; RUN-FAIL: --emit=asm\n"
                                               "(unit)\n");
}

} // namespace
} // namespace ICR

// The printer's text buffer: lines written into the room kept for them
// come out whole and in order, across blocks handed to the sink and after
// a text too long for the block made it grow, and a line room larger than
// the block is given too.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "codegen/AsmText.h"

using namespace ICR;

namespace {

// Writes `line` (as a line of its own) `count` times through lineRoom.
void writeLines(AsmText& text, const std::string& line, int count) {
    for (int k = 0; k < count; ++k) {
        char* p = asmtext::put(text.lineRoom(), line);
        *p = '\n';
        text.advance(p + 1);
    }
}

TEST(AsmText, LinesSurviveFlushesAndGrowth) {
    struct Case {
        size_t reserved;
        size_t lineLength;
        size_t longText; // written with operator<< between the two runs of lines
    };
    const Case cases[] = {
        {100, 60, 0},      // blocks handed on
        {100, 60, 10000},  // the block grows, and lines go on in it
        {6000, 5000, 0},   // a line's room larger than the block
        {6000, 5000, 30000},
    };
    for (const Case& c : cases) {
        std::string line(c.lineLength, 'x');
        std::string longText(c.longText, 'y');
        std::ostringstream os;
        {
            TextSink sink(&os);
            AsmText text(sink);
            text.reserveLines(c.reserved);
            writeLines(text, line, 150);
            text << longText;
            writeLines(text, line, 1000); // more than a grown block holds
        }
        std::string expected;
        for (int k = 0; k < 150; ++k) expected += line + "\n";
        expected += longText;
        for (int k = 0; k < 1000; ++k) expected += line + "\n";
        EXPECT_EQ(os.str(), expected) << c.reserved << " " << c.lineLength << " " << c.longText;
    }
}

} // namespace

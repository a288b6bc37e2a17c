// The shape scan that skips a list (64 bytes a step where it can) against
// a plain scan of one byte at a time: the same end, the same positions of
// the list's inner lists, lines and columns included, on random texts of
// parentheses, line breaks, strings (escapes and line breaks inside) and
// comments, whose lists end anywhere in or across a 64-byte step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/SExpr.h"

namespace ICR {
namespace text {
namespace {

struct Scan {
    bool closed = false;
    Cursor end;
    std::vector<Cursor> childEnds;
};

// One byte at a time, from the byte after the list's '(' on line 1, column 1.
Scan plainScan(const std::string& s) {
    Scan r;
    uint32_t depth = 1, line = 1, column = 2;
    for (size_t i = 1; i < s.size(); ++i, ++column) {
        char b = s[i];
        auto here = [&](size_t at, uint32_t col) { return Cursor{at, {line, col}}; };
        if (b == '\n') {
            ++line;
            column = 0;
        } else if (b == '(') {
            ++depth;
        } else if (b == ')') {
            if (--depth == 1) r.childEnds.push_back(here(i, column));
            if (depth == 0) {
                r.closed = true;
                r.end = here(i + 1, column + 1);
                return r;
            }
        } else if (b == ';') {
            while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
            if (i + 1 == s.size()) return r;
        } else if (b == '"') {
            for (++i, ++column; i < s.size() && s[i] != '"'; ++i, ++column) {
                if (s[i] == '\n') {
                    ++line;
                    column = 0;
                } else if (s[i] == '\\') {
                    ++i, ++column;
                }
            }
            if (i == s.size()) return r;
        }
    }
    return r;
}

std::string randomText(std::mt19937& rng) {
    static const char* const pieces[] = {"(", "(", "(", ")", ")", ")", " ", "ab", "\n", "\n    ",
                                         "\"s\\n(\"", "\"a\nb)\"", "; c ) (\n", "x1"};
    std::string s = "(";
    size_t n = std::uniform_int_distribution<size_t>(0, 120)(rng);
    for (size_t k = 0; k < n; ++k) s += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return s + std::string(rng() % 4, ')') + std::string(rng() % 70, ' ');
}

TEST(ShapeScan, SkipListAgreesWithAPlainScan) {
    std::mt19937 rng(7);
    for (int k = 0; k < 20000; ++k) {
        std::string s = randomText(rng);
        Scan want = plainScan(s);
        Cursor c{0, {1, 1}};
        std::vector<Cursor> ends;
        bool closed = SDocument::skipList(s, c, &ends);
        ASSERT_EQ(closed, want.closed) << s;
        if (!closed) continue;
        EXPECT_EQ(c.at, want.end.at) << s;
        EXPECT_EQ(c.pos.line, want.end.pos.line) << s;
        EXPECT_EQ(c.pos.column, want.end.pos.column) << s;
        ASSERT_EQ(ends.size(), want.childEnds.size()) << s;
        for (size_t i = 0; i < ends.size(); ++i) {
            EXPECT_EQ(ends[i].at, want.childEnds[i].at) << s;
            EXPECT_EQ(ends[i].pos.line, want.childEnds[i].pos.line) << s;
            EXPECT_EQ(ends[i].pos.column, want.childEnds[i].pos.column) << s;
        }
    }
}

} // namespace
} // namespace text
} // namespace ICR

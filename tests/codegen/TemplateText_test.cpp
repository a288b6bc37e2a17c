// Template rows cut into the printer's pieces: put back together the
// pieces give the row's line again, none is longer than a padded text,
// the operand places are counted (they size a line's room), and only a
// row of at most two parts, each after an operand, takes the printer's
// way without a loop (two after operands 0 and 1, its shortest). The kind comes from the row's flags.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "codegen/TemplateText.h"

using namespace ICR;

namespace {

std::string joined(const TemplateText& t) {
    std::string text(t.head.view());
    for (int k = 0; k < t.parts; ++k) {
        if (t.part[k].operand >= 0) text += "{" + std::to_string(t.part[k].operand) + "}";
        text += t.part[k].text.view();
    }
    return text;
}

TEST(TemplateText, PiecesGiveTheLineBack) {
    struct Case {
        const char* text;
        int operands;
        bool simple;
        bool inOrder;
    };
    const Case cases[] = {
        {"add {0}, {1}", 2, true, true},
        {"xor {0}, {0}", 2, true, false},
        {"neg {0}", 1, true, false},
        {"cqo", 0, true, false},
        {"{1} and {0}", 2, true, false},
        {"cvttsd2si {0}, {1}", 2, true, true},
        {"{0}{1}", 2, true, true},
        {"{0}, {1}, {0}", 3, false, false},
        {"a mnemonic longer than one piece {0}", 1, false, false},
        {"op {0}, then a text after it longer than a piece", 1, false, false},
        {"{2} {9} {x} { 0} {", 0, false, false}, // no operand places (MAX_OPERANDS is 2), and two pieces
    };
    for (const Case& c : cases) {
        TemplateText t = compileTemplate({c.text, {ROLE_USE, ROLE_USE}, FLAG_NONE, 0, 0});
        EXPECT_EQ(joined(t), std::string("    ") + c.text + "\n") << c.text;
        EXPECT_EQ(t.operands, c.operands) << c.text;
        EXPECT_EQ(t.simple, c.simple) << c.text;
        EXPECT_EQ(t.inOrder, c.inOrder) << c.text;
        EXPECT_EQ(t.room, PaddedText::CAPACITY * (1 + t.parts)) << c.text;
        EXPECT_EQ(t.kind, TemplateText::PRINTED) << c.text;
    }
}

TEST(TemplateText, KindFollowsTheFlags) {
    struct Case {
        const char* text;
        uint8_t flags;
        TemplateText::Kind kind;
    };
    const Case cases[] = {
        {"", FLAG_NONE, TemplateText::SILENT},
        {"", FLAG_RETURN, TemplateText::RETURN},
        {"mov {0}, {1}", FLAG_MOVE, TemplateText::MOVE},
        {"jmp {0}", FLAG_JUMP, TemplateText::JUMP},
        {"jmp {0}", FLAG_JUMP | FLAG_COMPUTED, TemplateText::PRINTED},
        {"je {0}", FLAG_BRANCH, TemplateText::PRINTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compileTemplate({c.text, {ROLE_USE, 0}, c.flags, 0, 0}).kind, c.kind) << c.text;
}

TEST(TemplateText, TooManyPiecesAreRefused) {
    std::string text((TemplateText::MAX_PARTS + 1) * PaddedText::CAPACITY + 1, 'x');
    EXPECT_THROW(compileTemplate({text.c_str(), {0, 0}, FLAG_NONE, 0, 0}), std::logic_error);
}

} // namespace

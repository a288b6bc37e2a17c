// Text in, code out in one call: the same text as reading the unit and
// emitting it in two steps, and each way it can end short of written code.
#include <gtest/gtest.h>

#include <sstream>

#include "ir/MemMgr.h"
#include "unit/TextTranslation.h"

namespace ICR {
namespace {

const char kUnit[] = R"((unit gcc
    (call-prototype INT_S "ext" INT_S INT_S)
    (SUBPROG "f" INT_S prototype
        (temp t0 INT_S RETURN_TEMP)
        (temp t1 POINTER ARGUMENT_TEMP)
        (temp t2 INT_S)
        (LABEL L0 PROLOGUE_LABEL (JUMP L2))
        (LABEL L1 EPILOGUE_LABEL)
        (LABEL L2
            (MOVE t2 (BINOP INT_S PLUS (MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 4))) (CONST INT_S 7)))
            (MOVE t0 (CALL INT_S "ext" (BINOP INT_S MUL t2 t2) (CALL INT_S "ext" t2 (CONST INT_S 1))))
            (CJUMP LT t2 (BINOP INT_S XOR t0 (CONST INT_S 3)) L1 L1))))
)";

struct Written {
    std::string code, protos;
};

// The two steps a front end takes: read, then decompile or flattenAndDecompile.
Written inTwoSteps(const OutputOptions& options, bool flatten) {
    std::vector<TextDiagnostic> diagnostics;
    MemMgr::init();
    auto unit = TextReader::read(kUnit, "u.icr", diagnostics);
    EXPECT_TRUE(unit);
    std::ostringstream code, protos;
    EXPECT_TRUE(flatten ? unit->flattenAndDecompile(code, protos, options) : unit->decompile(code, protos, options));
    return {code.str(), protos.str()};
}

TranslationResult inOneCall(TextTranslation& t, const char* text, Written& out,
                            std::vector<TextDiagnostic>& diagnostics) {
    std::ostringstream code, protos;
    if (!t.destinations)
        t.destinations = [&](std::ostream*& c, std::ostream*& p) {
            c = &code;
            p = &protos;
            return true;
        };
    MemMgr::init();
    TranslationResult r = t.run(text, "u.icr", diagnostics);
    out = {code.str(), protos.str()};
    return r;
}

TEST(TextTranslation, WritesWhatReadingThenEmittingWrites) {
    struct Case {
        OutputLanguage language;
        bool flatten;
    } cases[] = {{C_OUTPUT, true}, {C_OUTPUT, false}, {ASM_OUTPUT, false}};
    for (const Case& c : cases) {
        TextTranslation t;
        t.output.language = c.language;
        t.flatten = c.flatten;
        Written expected = inTwoSteps(t.output, c.flatten);
        Written got;
        std::vector<TextDiagnostic> diagnostics;
        EXPECT_EQ(inOneCall(t, kUnit, got, diagnostics), TranslationResult::Written);
        EXPECT_EQ(got.code, expected.code);
        EXPECT_EQ(got.protos, expected.protos);
        EXPECT_TRUE(diagnostics.empty());
    }
}

TEST(TextTranslation, AnUnreadableTextAsksForNoDestination) {
    // Readable, but the Verifier finds t9 owned by no one.
    const char* texts[] = {"(unit", R"((unit (SUBPROG "f" VOID (LABEL L0 PROLOGUE_LABEL (MOVE t9 (CONST INT_S 1))))))"};
    for (const char* text : texts) {
        TextTranslation t;
        bool asked = false;
        t.destinations = [&](std::ostream*&, std::ostream*&) { return asked = true; };
        Written got;
        std::vector<TextDiagnostic> diagnostics;
        EXPECT_EQ(inOneCall(t, text, got, diagnostics), TranslationResult::Unreadable) << text;
        EXPECT_FALSE(asked);
        EXPECT_FALSE(diagnostics.empty());
    }
}

TEST(TextTranslation, DeclinedDestinationsStopIt) {
    TextTranslation t;
    t.destinations = [](std::ostream*&, std::ostream*&) { return false; };
    Written got;
    std::vector<TextDiagnostic> diagnostics;
    EXPECT_EQ(inOneCall(t, kUnit, got, diagnostics), TranslationResult::Stopped);
}

// The reader takes 64-bit values; the 32-bit assembly output does not:
// decompile refuses them, or with checkTarget the reader does, at the node.
TEST(TextTranslation, AValueTheTargetCannotHoldIsRefused) {
    const char* wide = R"((unit (SUBPROG "f" INT64_S
        (temp t0 INT64_S RETURN_TEMP)
        (LABEL L0 PROLOGUE_LABEL (MOVE t0 (CONST INT64_S 1)) (JUMP L1))
        (LABEL L1 EPILOGUE_LABEL))))";
    for (bool checkTarget : {false, true}) {
        TextTranslation t;
        t.output.language = ASM_OUTPUT;
        t.checkTarget = checkTarget;
        std::ostringstream why;
        t.output.diagnostics = &why;
        Written got;
        std::vector<TextDiagnostic> diagnostics;
        TranslationResult r = inOneCall(t, wide, got, diagnostics);
        EXPECT_EQ(got.code, "");
        if (checkTarget) {
            EXPECT_EQ(r, TranslationResult::Unreadable);
            ASSERT_EQ(diagnostics.size(), 1u);
            EXPECT_EQ(diagnostics[0].line, 1u); // the subprogram returns a 64-bit value
        } else {
            EXPECT_EQ(r, TranslationResult::Refused);
            EXPECT_NE(why.str().find("decompile: "), std::string::npos);
        }
    }
}

// A caller's check sees the unit between reading and writing; whatever it
// does to it, the unit is checked again before it is written.
TEST(TextTranslation, AUnitSeenByTheCallersCheckIsCheckedAgain) {
    TextTranslation t;
    t.flatten = true;
    std::ostringstream why;
    t.output.diagnostics = &why;
    t.read.extraCheck = [](const ICR_file& unit, std::string&) -> TreeBase* {
        const_cast<ICR_file&>(unit).getSubprogs().front()->getStartLabel()->addStmt(new EXP(nullptr));
        return nullptr;
    };
    Written got;
    std::vector<TextDiagnostic> diagnostics;
    EXPECT_EQ(inOneCall(t, kUnit, got, diagnostics), TranslationResult::Refused);
    EXPECT_EQ(got.code, "");
    EXPECT_NE(why.str().find("flatten: "), std::string::npos) << why.str();
}

} // namespace
} // namespace ICR

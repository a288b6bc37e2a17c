// Text in, code out in one call: the same text as reading the unit and
// emitting it in two steps, and each way it can end short of written code.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RandomProgram.h"
#include "TestSupport.h"
#include "ir/MemMgr.h"
#include "text/TextPrinter.h"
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

// Everything a translation ends with, and how often it asked for streams;
// each ask gets fresh ones.
struct Outcome {
    TranslationResult result;
    std::string code, protos, why, diagnostics;
    int asks = 0;
};

Outcome translate(TextTranslation t, const std::string& text) {
    Outcome o;
    std::ostringstream code, protos, why;
    t.output.diagnostics = &why;
    t.destinations = [&](std::ostream*& c, std::ostream*& p) {
        ++o.asks;
        code.str("");
        protos.str("");
        c = &code;
        p = &protos;
        return true;
    };
    std::vector<TextDiagnostic> diagnostics;
    MemMgr::init();
    o.result = t.run(text, "u.icr", diagnostics);
    o.code = code.str();
    o.protos = protos.str();
    o.why = why.str();
    for (const TextDiagnostic& d : diagnostics) o.diagnostics += d.text() + "\n";
    return o;
}

// Every way of writing code, on one text: subprogram by subprogram and
// all at once give the same result, text and messages.
void expectSameBothWays(const std::string& text, const std::string& label, bool streamed = false) {
    struct Way {
        OutputLanguage language;
        bool flatten;
    } ways[] = {{C_OUTPUT, true}, {C_OUTPUT, false}, {ASM_OUTPUT, false}};
    for (const Way& w : ways) {
        TextTranslation t;
        t.output.language = w.language;
        t.flatten = w.flatten;
        t.checkTarget = true;
        Outcome whole = translate(t, text);
        t.bySubprogram = true;
        Outcome parts = translate(t, text);
        std::string where = label + " as " + (w.language == C_OUTPUT ? "C" : "assembly");
        EXPECT_EQ(parts.result, whole.result) << where;
        // Streams that got no finished text are thrown away.
        if (whole.result == TranslationResult::Written) {
            EXPECT_EQ(parts.code, whole.code) << where;
            EXPECT_EQ(parts.protos, whole.protos) << where;
        }
        EXPECT_EQ(parts.why, whole.why) << where;
        EXPECT_EQ(parts.diagnostics, whole.diagnostics) << where;
        if (streamed) {
            EXPECT_EQ(parts.asks, 1) << where << ": started over";
        }
    }
}

TEST(TextTranslation, BySubprogramWritesWhatTheWholeUnitWrites) {
    expectSameBothWays(kUnit, "kUnit", true);
    for (const char* dir : {"/examples", "/tests/icrc/cases", "/tests/emit/cases"})
        for (auto& entry : std::filesystem::directory_iterator(std::string(VORNICR_SOURCE_DIR) + dir))
            if (entry.path().extension() == ".icr")
                expectSameBothWays(TestSupport::readFile(entry.path().string()), entry.path().string(),
                                   std::string(dir) == "/examples");
}

// The frame of the 32-bit code holds the temporaries the statements use
// once flattened: one that only flattening uses (t3, free in the pool until
// the nested sum takes it) gets its slot, an unused one (t4) none, and the
// outgoing arguments are sized by the largest call.
TEST(TextTranslation, BySubprogramLaysOutTheFrameOfTheFlattenedStatements) {
    expectSameBothWays(R"((unit gcc (call-prototype INT_S "g" INT_S INT_S INT_S)
        (SUBPROG "f" INT_S prototype (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)
            (temp t2 INT_S) (temp t3 INT_S AVAILABLE_TEMP) (temp t4 INT_S)
            (LABEL L0 PROLOGUE_LABEL
                (MOVE t2 (BINOP INT_S MUL (BINOP INT_S PLUS t1 (CONST INT_S 3)) t1))
                (MOVE t0 (CALL INT_S "g" t2 (CALL INT_S "g" t1 t1 t1) t1))
                (JUMP L1))
            (LABEL L1 EPILOGUE_LABEL))))",
                       "a temporary that only flattening uses");
}

// VORNICR_RANDOM_SEEDS=N checks N fresh seeds.
TEST(TextTranslation, BySubprogramWritesWhatTheWholeUnitWritesForRandomPrograms) {
    const TestSupport::SeedRange seeds = TestSupport::randomSeeds(12, "random programs translated");
    for (Target target : {TARGET_I386, TARGET_X86_64})
        for (uint32_t seed = seeds.first; seed != seeds.first + seeds.count; ++seed) {
            ICR_file unit(true, false, true, target);
            RandomProgram::Options options;
            options.target = target;
            // Three subprograms, so that each is written after the arena
            // took back the statements of the one before.
            for (uint32_t variant : {0u, 0x55555555u, 0xaaaaaaaau}) RandomProgram::build(unit, seed ^ variant, options);
            expectSameBothWays(TextPrinter::toString(unit), "random seed " + std::to_string(seed));
        }
}

// What subprogram-by-subprogram translation cannot settle: a problem in a
// later subprogram, a declared function whose name the made-up names must
// step aside for (both found once earlier subprograms are written), a
// declaration after a label (which the statements before it could not have
// used; found before anything is written). The translation starts over,
// with fresh streams if it had asked for some, and ends as the whole
// translation does.
TEST(TextTranslation, BySubprogramStartsOverForWhatOnlyALaterSubprogramShows) {
    const std::string first = R"((SUBPROG "a" INT_S prototype (temp t0 INT_S RETURN_TEMP)
        (LABEL L0 PROLOGUE_LABEL (MOVE t0 (CONST INT_S 1)) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL)))";
    struct Case {
        const char* what;
        std::string text;
        int asks; // the whole translation's own ask included
    } cases[] = {
        {"an unowned temporary", "(unit gcc " + first + R"((SUBPROG "b" VOID
            (LABEL L0 PROLOGUE_LABEL (MOVE t9 (CONST INT_S 1)) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL))))",
         1},
        {"a call of t5", "(unit gcc (declare INT_S \"t5\" INT_S) " + first + R"((SUBPROG "b" INT_S prototype
            (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S)
            (LABEL L0 PROLOGUE_LABEL (MOVE t1 (CALL INT_S "t5" (CONST INT_S 2))) (MOVE t0 t1) (JUMP L1))
            (LABEL L1 EPILOGUE_LABEL))))",
         2},
        {"a late declaration", "(unit gcc " + first + R"((SUBPROG "b" INT_S prototype
            (temp t0 INT_S RETURN_TEMP)
            (LABEL L0 PROLOGUE_LABEL (MOVE t0 (CONST INT_S 2)) (JUMP L1))
            (temp t1 INT_S)
            (LABEL L1 EPILOGUE_LABEL))))",
         1},
        {"a 64-bit value", "(unit gcc " + first + R"((SUBPROG "b" INT64_S (temp t0 INT64_S RETURN_TEMP)
            (LABEL L0 PROLOGUE_LABEL (MOVE t0 (CONST INT64_S 1)) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL))))",
         1},
        // Wide where only a look below the statements finds it.
        {"a floating operand", "(unit gcc " + first + R"((SUBPROG "b" INT_S prototype
            (temp t0 INT_S RETURN_TEMP)
            (LABEL L0 PROLOGUE_LABEL
                (MOVE t0 (BINOP INT_S PLUS t0 (UNOP INT_S CONV18_INT (CONST DOUBLE 2.5)))) (JUMP L1))
            (LABEL L1 EPILOGUE_LABEL))))",
         1},
        {"a floating argument of a call", "(unit gcc (call-prototype INT_S \"g\" FLOAT) " + first +
                                               R"((SUBPROG "b" VOID
            (LABEL L0 PROLOGUE_LABEL (EXP (CALL INT_S "g" (CONST FLOAT 1.5))) (JUMP L1))
            (LABEL L1 EPILOGUE_LABEL))))",
         1},
        {"a call following a wide prototype", "(unit gcc (declare INT_S \"g\" DOUBLE) " + first +
                                                  R"((SUBPROG "b" VOID
            (LABEL L0 PROLOGUE_LABEL (EXP (CALL INT_S "g" (CONST INT_S 2))) (JUMP L1))
            (LABEL L1 EPILOGUE_LABEL))))",
         1},
        {"an unused floating argument", "(unit gcc " + first + R"((SUBPROG "b" VOID prototype
            (temp t0 FLOAT ARGUMENT_TEMP)
            (LABEL L0 PROLOGUE_LABEL (JUMP L1)) (LABEL L1 EPILOGUE_LABEL))))",
         1},
    };
    for (const Case& c : cases) {
        expectSameBothWays(c.text, c.what);
        TextTranslation t;
        t.output.language = ASM_OUTPUT;
        t.checkTarget = true;
        t.bySubprogram = true;
        Outcome o = translate(t, c.text);
        EXPECT_EQ(o.asks, c.asks) << c.what;
    }
}

} // namespace
} // namespace ICR


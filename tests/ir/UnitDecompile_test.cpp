// The layout of the two streams that decompile writes in C mode, the
// unit's state afterwards, flattening for the assembly output, one unit
// emitted on both outputs through a copy, and output options that choose
// the output apart from the unit's flags.
#include <gtest/gtest.h>

#include <sstream>

#include "RandomProgram.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace {

// The line ends are the frame around empty sections: one follows the data and two follow the
// prototypes, as the fuller unit in the next test shows.
TEST(UnitDecompile, EmptyUnitWritesThreeLineEndsAndRewinds) {
    ICR_file unit(true, false, true);
    std::ostringstream code, protos;
    EXPECT_TRUE(unit.decompile(code, protos));
    EXPECT_EQ(code.str(), "\n\n\n");
    EXPECT_EQ(protos.str(), "");
    EXPECT_EQ(unit.getMemoryUsage(), 0u);
}

TEST(UnitDecompile, DataThenPrototypesThenFunctions) {
    ICR_file unit(false, false, true);
    unit.getName(STRINGLIT_REF, "hi");
    SUBPROG* f = unit.createSubprog(VOID, "f", true);
    SUBPROG* g = unit.createSubprog(INT_S, "g", false);
    g->makeStatic();
    // A name that refers to a subprogram is enough to get a prototype, here "void zed();", though
    // zed is never defined or called.
    unit.getName(SUBPROG_REF, "zed");
    CALL* ext = new CALL(INT_S, "ext", {new CONST(1)});
    unit.addFunctionPrototype(ext);
    // A call through a temporary has no function name to declare, so it must add no line to the
    // prototypes.
    unit.addFunctionPrototype(new CALL(INT_S, g->getTemp(POINTER, 0, IN_USE_TEMP)));
    f->getStartLabel()->addStmt(new EXP(ext));
    f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    std::ostringstream code, protos;
    unit.decompile(code, protos);
    // One line from each source: the registered call to ext, the subprogram f and the reference to
    // zed. The static g is defined in the code but gets no prototype.
    const std::string prototypes = "int ext(int );\nvoid f();\nvoid zed();\n";
    EXPECT_EQ(code.str(), "static const char *ng0 = \"hi\";\n\n" + prototypes + "\n\n"
                          "void f()\n{\n\n    ext(1);\n\n    return;\n\n}\n\n"
                          "static int g()\n{\n    int t0;\n\n    return t0;\n\n}\n\n");
    EXPECT_EQ(protos.str(), prototypes);
    EXPECT_TRUE(unit.getSubprogs().empty());
    EXPECT_TRUE(unit.getGlobalNames().empty());
    EXPECT_TRUE(unit.getCallPrototypes().empty());
    EXPECT_EQ(unit.getMemoryUsage(), 0u);

    // The unit serves the next one.
    unit.createSubprog(VOID, "next", true);
    std::ostringstream code2, protos2;
    unit.decompile(code2, protos2);
    EXPECT_EQ(protos2.str(), "void next();\n");
}

// Both streams of a decompile, which must succeed.
std::string emitted(ICR_file& unit) {
    std::ostringstream code, protos;
    EXPECT_TRUE(unit.decompile(code, protos));
    return code.str() + "--- prototypes\n" + protos.str();
}

// Builds a new unit on each call, so two calls with one seed compare the same program under
// different settings. The comparisons rely on the seed alone deciding what is built.
std::string emittedRandom(uint32_t seed, bool asmMode, bool flatten) {
    ICR_file unit(true, asmMode, true);
    RandomProgram::build(unit, seed);
    if (flatten) {
        EXPECT_TRUE(unit.flatten());
    }
    return emitted(unit);
}

// Fixed seeds make a failure repeatable, and the messages below print the seed that failed.
constexpr uint32_t kSeeds[] = {1, 2, 3, 17, 99, 1234};

// The random programs nest operators three deep, which the assembly output
// can only translate flat.
TEST(UnitDecompile, AssemblyOfAnUnflattenedUnitIsThatOfTheFlattenedUnit) {
    for (uint32_t seed : kSeeds)
        EXPECT_EQ(emittedRandom(seed, true, false), emittedRandom(seed, true, true)) << "seed " << seed;
}

TEST(UnitDecompile, FlattenAndDecompileWritesWhatTheTwoCallsWrite) {
    for (uint32_t seed : kSeeds)
        for (bool asmMode : {false, true}) {
            ICR_file unit(true, asmMode, true);
            RandomProgram::build(unit, seed);
            std::ostringstream code, protos;
            EXPECT_TRUE(unit.flattenAndDecompile(code, protos));
            EXPECT_EQ(code.str() + "--- prototypes\n" + protos.str(), emittedRandom(seed, asmMode, true))
                << "seed " << seed << (asmMode ? " (assembly)" : " (C)");
        }
}

// Temporary t0 is the result and t1 the argument. The product stays inside the sum as one
// statement, where a flattened unit would compute it in a statement of its own.
TEST(UnitDecompile, CTextOfAnUnflattenedUnitKeepsItsNesting) {
    ICR_file unit(true, false, true);
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    TEMP* a = f->getArgTemp(INT_S);
    f->getStartLabel()->addStmt(new MOVE(f->getReturnTemp(),
        new BINOP(INT_S, PLUS, new BINOP(INT_S, MUL, a, a), new CONST(INT_S, 1))));
    f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    std::string text = emitted(unit);
    EXPECT_NE(text.find("t0 = (((t1 * t1)) + 1);"), std::string::npos) << text;
}

TEST(UnitCopy, OneBuiltUnitGivesTheOutputsOfTwoBuiltUnits) {
    for (uint32_t seed : kSeeds) {
        for (bool flatten : {false, true}) {
            ICR_file unit(true, false, true);
            RandomProgram::build(unit, seed);
            if (flatten) {
                ASSERT_TRUE(unit.flatten());
            }
            // The copy has to be taken before either unit is emitted, since emission empties the
            // original. The original is then emitted first, so the copy must not depend on nodes
            // that go with it.
            std::unique_ptr<ICR_file> asmUnit = unit.copyFor(true, true);
            ASSERT_TRUE(asmUnit);
            EXPECT_TRUE(asmUnit->IsAsmMode());
            EXPECT_EQ(emitted(unit), emittedRandom(seed, false, flatten)) << "seed " << seed;
            EXPECT_EQ(emitted(*asmUnit), emittedRandom(seed, true, flatten)) << "seed " << seed;
        }
    }
}

// With the same flags on both sides the two texts must be equal, so the declaration of puts with
// its header and the name of the literal have to come along in the copy.
TEST(UnitCopy, KeepsDeclaredPrototypesAndData) {
    ICR_file unit(false, false, true);
    unit.declareFunction(INT_S, "puts", {POINTER}, false, "stdio.h");
    NAME* hello = unit.getName(STRINGLIT_REF, "hello");
    SUBPROG* f = unit.createSubprog(VOID, "f", true);
    f->getStartLabel()->addStmt(new EXP(new CALL(INT_S, "puts", {hello})));
    f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    std::unique_ptr<ICR_file> again = unit.copyFor(false, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(emitted(*again), emitted(unit));
}

TEST(UnitCopy, RefusesAnInvalidUnitOnItsDiagnostics) {
    ICR_file unit(true, false, true);
    std::ostringstream diagnostics;
    unit.setDiagnostics(diagnostics);
    SUBPROG* f = unit.createSubprog(VOID, "f", true);
    // A jump without a target makes the unit invalid. The cast is needed because JUMP also takes
    // an expression, and a bare nullptr would not say which constructor is meant.
    f->getStartLabel()->addStmt(new JUMP(static_cast<LABEL*>(nullptr)));
    EXPECT_FALSE(unit.copyFor(true, true));
    EXPECT_NE(diagnostics.str().find("copyFor: "), std::string::npos) << diagnostics.str();
}

// A label address stored and jumped through: the C flavours differ on it.
void buildComputedJump(ICR_file& unit) {
    SUBPROG* f = unit.createSubprog(VOID, "f", true);
    LABEL* next = f->createNewLabel(REGULAR_LABEL);
    TEMP* where = f->getTemp(POINTER, 0, IN_USE_TEMP);
    f->getStartLabel()->addStmt(new MOVE(where, unit.getName(next)));
    // The cast selects the JUMP that goes to a computed address instead of one that names its
    // label.
    f->getStartLabel()->addStmt(new JUMP(static_cast<ExprBase*>(where)));
    next->addStmt(new JUMP(f->getReturnLabel()));
}

std::string emittedWith(ICR_file& unit, const OutputOptions& options) {
    std::ostringstream code, protos;
    EXPECT_TRUE(unit.decompile(code, protos, options));
    return code.str() + "--- prototypes\n" + protos.str();
}

// A unit made for GNU C writes, under options, what a unit made with the
// flags of that output writes.
TEST(UnitDecompile, OptionsChooseTheOutputOverTheUnitsFlags) {
    struct Case {
        OutputLanguage language;
        CFlavour flavour;
        bool gcc, asmMode;
    };
    // The unit under test is always built for GNU C. The first row repeats its own settings, the
    // second changes only the flavour and the third only the language.
    const Case cases[] = {
        {C_OUTPUT, GNU_C, true, false}, {C_OUTPUT, C_ASM_BLOCKS, false, false}, {ASM_OUTPUT, GNU_C, true, true}};
    for (const Case& c : cases) {
        OutputOptions options;
        options.language = c.language;
        options.flavour = c.flavour;
        ICR_file chosen(true, false, true);
        buildComputedJump(chosen);
        std::string withOptions = emittedWith(chosen, options);
        ICR_file made(c.gcc, c.asmMode, true);
        buildComputedJump(made);
        EXPECT_EQ(withOptions, emitted(made)) << "language " << c.language << ", flavour " << c.flavour;
    }
    for (uint32_t seed : kSeeds) {
        OutputOptions assembly;
        assembly.language = ASM_OUTPUT;
        ICR_file unit(true, false, true);
        RandomProgram::build(unit, seed);
        EXPECT_EQ(emittedWith(unit, assembly), emittedRandom(seed, true, false)) << "seed " << seed;
    }
}

// The target is checked before anything is written: both the code stream and the unit's own
// diagnostics stay empty, the reason goes to the stream in the options, and f is still in the
// unit.
TEST(UnitDecompile, OptionsForAnotherTargetAreRefusedAndTheUnitKept) {
    ICR_file unit(true, false, true);
    buildComputedJump(unit);
    std::ostringstream own, reasons, code, protos;
    unit.setDiagnostics(own);
    OutputOptions options;
    options.target = TARGET_X86_64;
    options.diagnostics = &reasons;
    EXPECT_FALSE(unit.decompile(code, protos, options));
    EXPECT_EQ(reasons.str(), "decompile: the unit is built for the target i386, not for x86-64\n");
    EXPECT_EQ(code.str(), "");
    EXPECT_EQ(own.str(), "");
    EXPECT_EQ(unit.getSubprogs().size(), 1u);
}

// The options' stream takes the reasons for this call only.
TEST(UnitDecompile, OptionsDiagnosticsTakeTheReasonsForOneCall) {
    ICR_file unit(true, false, true);
    std::ostringstream own, reasons, code, protos;
    unit.setDiagnostics(own);
    SUBPROG* f = unit.createSubprog(VOID, "f", true);
    f->getStartLabel()->addStmt(new JUMP(static_cast<LABEL*>(nullptr)));
    // Starting from the unit's own options leaves the diagnostics stream as the only difference
    // between the two calls.
    OutputOptions options = unit.outputOptions();
    options.diagnostics = &reasons;
    EXPECT_FALSE(unit.decompile(code, protos, options));
    EXPECT_NE(reasons.str().find("decompile: "), std::string::npos) << reasons.str();
    EXPECT_EQ(own.str(), "");
    // The refused call left the unit as it was, so the same fault is found again, and without
    // options the reason goes to the unit's own stream.
    EXPECT_FALSE(unit.decompile(code, protos));
    EXPECT_NE(own.str().find("decompile: "), std::string::npos) << own.str();
}

} // namespace
} // namespace ICR

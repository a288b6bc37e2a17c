// The layout of the two streams that decompile writes in C mode, the
// unit's state afterwards, flattening for the assembly output, and one unit
// emitted on both outputs through a copy.
#include <gtest/gtest.h>

#include <sstream>

#include "RandomProgram.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace {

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
    unit.getName(SUBPROG_REF, "zed");
    CALL* ext = new CALL(INT_S, "ext", {new CONST(1)});
    unit.addFunctionPrototype(ext);
    unit.addFunctionPrototype(new CALL(INT_S, g->getTemp(POINTER, 0, IN_USE_TEMP)));
    f->getStartLabel()->addStmt(new EXP(ext));
    f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    std::ostringstream code, protos;
    unit.decompile(code, protos);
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

std::string emittedRandom(uint32_t seed, bool asmMode, bool flatten) {
    ICR_file unit(true, asmMode, true);
    RandomProgram::build(unit, seed);
    if (flatten) {
        EXPECT_TRUE(unit.flatten());
    }
    return emitted(unit);
}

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
            std::unique_ptr<ICR_file> asmUnit = unit.copyFor(true, true);
            ASSERT_TRUE(asmUnit);
            EXPECT_TRUE(asmUnit->IsAsmMode());
            EXPECT_EQ(emitted(unit), emittedRandom(seed, false, flatten)) << "seed " << seed;
            EXPECT_EQ(emitted(*asmUnit), emittedRandom(seed, true, flatten)) << "seed " << seed;
        }
    }
}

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
    f->getStartLabel()->addStmt(new JUMP(static_cast<LABEL*>(nullptr)));
    EXPECT_FALSE(unit.copyFor(true, true));
    EXPECT_NE(diagnostics.str().find("copyFor: "), std::string::npos) << diagnostics.str();
}

} // namespace
} // namespace ICR

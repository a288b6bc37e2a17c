// The layout of the two streams that decompile writes in C mode, and the
// unit's state afterwards.
#include <gtest/gtest.h>

#include <sstream>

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

} // namespace
} // namespace ICR

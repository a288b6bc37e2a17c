// Units that once came out wrong on the C path, the assembly path or both:
// each is built once per path (emitting empties the unit), compiled, run
// with one C driver, and both programs must print what the IR means.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "AsmToolchain.h"
#include "CProgram.h"
#include "emit/GeneratedNames.h"
#include "ir/ICR_file.h"
#include "ir/Verifier.h"

namespace ICR {
namespace {

using namespace TestSupport;
using Builder = std::function<void(ICR_file&)>;

TEMP* temp(SUBPROG* s, DataType t = INT_S) { return s->getTemp(t, 0, IN_USE_TEMP); }

void add(LABEL* l, std::initializer_list<StmtBase*> stmts) {
    for (StmtBase* s : stmts) l->addStmt(s);
}

// Ends the start label of `s` by returning `value`.
void ret(SUBPROG* s, std::initializer_list<StmtBase*> before, ExprBase* value) {
    add(s->getStartLabel(), before);
    add(s->getStartLabel(), {new MOVE(s->getReturnTemp(), value), new JUMP(s->getReturnLabel())});
}

std::string emit(const Builder& build, bool asmMode) {
    ICR_file unit(true, asmMode, true);
    build(unit);
    Verifier check(unit);
    EXPECT_TRUE(check.isValid());
    unit.flatten();
    std::ostringstream code, protos;
    unit.decompile(code, protos);
    return code.str();
}

std::string runC(const Builder& build, const std::string& driver) {
    std::string text = emit(build, false);
    CProgramRun r = buildAndRunC({emittedCTypedefs + text, std::string("#include <stdio.h>\n") + driver});
    EXPECT_TRUE(r.built) << r.diagnostics << "\n--- emitted C:\n" << text;
    return r.run.output;
}

std::string runAsm(const Builder& build, const std::string& driver) {
    std::string text = emit(build, true);
    AsmOutcome outcome = assembleLinkRun(text, "#include <stdio.h>\n" + driver);
    EXPECT_TRUE(outcome.assembled && outcome.linked) << outcome.diagnostics << "\n--- emitted assembly:\n" << text;
    EXPECT_EQ(outcome.diagnostics.find("executable stack"), std::string::npos) << outcome.diagnostics;
    return outcome.run.output;
}

// Both paths print `expected`.
void expectBoth(const Builder& build, const std::string& driver, const std::string& expected) {
    EXPECT_EQ(runC(build, driver), expected);
    if (!canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    EXPECT_EQ(runAsm(build, driver), expected);
}

SUBPROG* constantFunction(ICR_file& unit, const char* name, int value) {
    SUBPROG* s = unit.createSubprog(INT_S, name, true);
    ret(s, {}, new CONST(value));
    return s;
}

TEST(MadeUpNames, PrefixesLengthenOnlyForNamesOfTheirForm) {
    struct Case {
        std::vector<std::string> names;
        std::string temp, label, asmLabel, local, global;
    };
    const Case cases[] = {
        {{}, "t", "LAB", ".La", "nl", "ng"},
        {{"t", "t0x", "tmp1", "LABEL", "ng", "x1"}, "t", "LAB", ".La", "nl", "ng"}, // not of the form
        {{"t0", "LAB12", ".La3_1", "nl2", "ng0"}, "t_", "LAB_", ".La_", "nl_", "ng_"},
        {{"t7", "t_3", "t__"}, "t__", "LAB", ".La", "nl", "ng"}, // t_3 also has the form of "t_"
    };
    for (const Case& c : cases) {
        GeneratedNames names;
        names.avoid(c.names);
        EXPECT_EQ(names.prefix(GeneratedNames::TEMP_NAME), c.temp);
        EXPECT_EQ(names.prefix(GeneratedNames::C_LABEL), c.label);
        EXPECT_EQ(names.prefix(GeneratedNames::ASM_LABEL), c.asmLabel);
        EXPECT_EQ(names.prefix(GeneratedNames::LOCAL_DATA), c.local);
        EXPECT_EQ(names.prefix(GeneratedNames::GLOBAL_DATA), c.global);
    }
}

// Functions named like temporaries, labels and data of the emitters, and
// data that the emitters would otherwise have named alike.
TEST(MadeUpNames, NeverMeetTheUnitsOwnNames) {
    Builder build = [](ICR_file& unit) {
        NAME* table = unit.getName(std::list<ExprBase*>{new CONST(5), new CONST(6)});
        constantFunction(unit, "t0", 40);
        constantFunction(unit, "ng0", 2);
        constantFunction(unit, "nl0", 300);
        constantFunction(unit, "LAB1", 1000);
        SUBPROG* f = unit.createSubprog(INT_S, "f", true);
        TEMP* x = f->getArgTemp(INT_S);
        NAME* local = f->getName(std::list<ExprBase*>{new CONST(10000)});
        TEMP* p = temp(f, POINTER);
        TEMP* q = temp(f, POINTER);
        TEMP* sum = temp(f);
        ret(f,
            {new MOVE(p, table), new MOVE(q, local),
             new MOVE(sum, new BINOP(INT_S, PLUS, new CALL(INT_S, "t0", {}), new CALL(INT_S, "ng0", {}))),
             new MOVE(sum, new BINOP(INT_S, PLUS, sum, new CALL(INT_S, "nl0", {}))),
             new MOVE(sum, new BINOP(INT_S, PLUS, sum, new CALL(INT_S, "LAB1", {}))),
             new MOVE(sum, new BINOP(INT_S, PLUS, sum, new MEM(INT_S, new BINOP(POINTER, PLUS, p, new CONST(4))))),
             new MOVE(sum, new BINOP(INT_S, PLUS, sum, new MEM(INT_S, q)))},
            new BINOP(INT_S, PLUS, sum, x));
    };
    expectBoth(build, "int f(int);\nint main(void) { printf(\"%d\\n\", f(100000)); return 0; }\n", "111348\n");
}

// Names made from a text alone are zeroed storage of their own, on both
// paths: two of them never share an address.
TEST(ElementLessNames, EachHasStorageOfItsOwn) {
    Builder build = [](ICR_file& unit) {
        NAME* a = unit.getName(DATA_ARRAY_REF, "a");
        NAME* b = unit.getName(DATA_ARRAY_REF, "b");
        NAME* cell = unit.getName(STATIC_DATA_REF, "cell");
        SUBPROG* f = unit.createSubprog(INT_S, "f", true);
        TEMP* p = temp(f, POINTER);
        TEMP* q = temp(f, POINTER);
        TEMP* before = temp(f, POINTER);
        ret(f,
            {new MOVE(before, cell), new MOVE(p, a), new MOVE(q, b), new MOVE(new MEM(INT_S, p), new CONST(7)),
             new MOVE(new MEM(INT_S, q), new CONST(1)), new MOVE(cell, p)},
            new BINOP(INT_S, PLUS, new MEM(INT_S, p), new BINOP(INT_S, EQ, before, new CONST(POINTER, 0LL))));
    };
    expectBoth(build, "int f(void);\nint main(void) { printf(\"%d\\n\", f()); return 0; }\n", "8\n");
}

// A stack buffer's address as the value a MOVE stores, and as the left
// operand of an operator whose right operand uses the buffer again.
TEST(BufferAddress, IsAValueWhereverItStands) {
    Builder build = [](ICR_file& unit) {
        SUBPROG* f = unit.createSubprog(INT_S, "f", true);
        TEMP* buf = f->getTemp(POINTER, 16, IN_USE_TEMP);
        TEMP* p = temp(f, POINTER);
        TEMP* self = temp(f);
        auto slot = [buf] { return new MEM(POINTER, new BINOP(POINTER, PLUS, buf, new CONST(8))); };
        ret(f,
            {new MOVE(slot(), buf), new MOVE(p, slot()),
             new MOVE(self, new BINOP(INT_S, MINUS, buf, new UNOP(POINTER, CONV22_PCHAR, buf)))},
            new BINOP(INT_S, PLUS, new BINOP(INT_S, MUL, self, new CONST(100)), new BINOP(INT_S, MINUS, p, buf)));
    };
    expectBoth(build, "int f(void);\nint main(void) { printf(\"%d\\n\", f()); return 0; }\n", "0\n");
}

// A POINTER constant made from a number is an address, not a text.
TEST(PointerConstants, AnAddressIsAValue) {
    Builder build = [](ICR_file& unit) {
        SUBPROG* f = unit.createSubprog(INT_S, "f", true);
        TEMP* p = temp(f, POINTER);
        ret(f, {new MOVE(p, new CONST(POINTER, 4096LL))},
            new BINOP(INT_S, MINUS, p, new CONST(POINTER, 4000LL)));
    };
    expectBoth(build, "int f(void);\nint main(void) { printf(\"%d\\n\", f()); return 0; }\n", "96\n");
}

} // namespace
} // namespace ICR

#include "passes/FlattenExpr.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "AsmToolchain.h"
#include "CProgram.h"
#include "interp/Interpreter.h"
#include "TreeText.h"
#include "VornICR.h"

using namespace ICR;
using Lines = std::vector<std::string>;

namespace {

// int f(int a, int b, int c): t0 is the return temporary, t1..t3 the
// arguments, so temporaries made by the pass start at t4.
struct Unit {
    Unit() : file(false, false, true) {
        MemMgr::init();
        f = file.createSubprog(INT_S, "f", false);
        a = f->getArgTemp(INT_S);
        b = f->getArgTemp(INT_S);
        c = f->getArgTemp(INT_S);
    }
    static CALL* call(const char* name, std::vector<ExprBase*> args = {}, DataType t = INT_S) {
        return new CALL(t, name, args);
    }
    static BINOP* bin(BinopKind op, ExprBase* l, ExprBase* r) { return new BINOP(INT_S, op, l, r); }
    static CONST* num(int v) { return new CONST(v); }
    Lines flatten(std::initializer_list<StmtBase*> stmts, LABEL* into = nullptr) {
        LABEL* l = into ? into : f->getStartLabel();
        for (StmtBase* s : stmts) l->addStmt(s);
        // The pass itself, on statements shown alone: the unit's operation
        // would first ask for a final jump and prototypes.
        flattenAll();
        return TreeText::stmts(l);
    }
    void flattenAll() {
        for (SUBPROG* s : file.getSubprogs()) FlattenExpr pass(s);
    }

    ICR_file file;
    SUBPROG* f;
    TEMP *a, *b, *c;
};

// The order of hoists and their temporaries are text tests in cases/
// (flatten-*.icr), seen in the C that icrc writes; C shows no SEQ, so how
// the hoists of a SEQ's members are chained is checked here.
TEST(FlattenExpr, HoistsInsideASeqAreChainedBeforeTheirMember) {
    using U = Unit;
    struct Case {
        const char* what;
        std::function<StmtBase*(Unit&)> build;
        Lines expected;
    };
    const Case cases[] = {
        {"hoists inside a SEQ go before the member that needs them",
         [](Unit& u) {
             return new SEQ(new MOVE(u.a, U::bin(PLUS, U::call("f"), u.b)),
                            new EXP(U::call("g", {U::call("h")})));
         },
         {"SEQ(SEQ(t4 := f(); t1 := PLUS(t4, t2)); SEQ(t5 := h(); EXP g(t5)))"}},
        {"nested SEQ, an empty side, several hoists as a balanced chain",
         [](Unit&) {
             return new SEQ(new SEQ(new NOP(), new EXP(U::call("f", {U::call("g"), U::call("h"), U::call("k")}))),
                            nullptr);
         },
         {"SEQ(SEQ(NOP; SEQ(SEQ(t4 := g(); t5 := h()); SEQ(t6 := k(); EXP f(t4, t5, t6)))); )"}},
    };
    for (const Case& c : cases) {
        Unit u;
        EXPECT_EQ(u.flatten({c.build(u)}), c.expected) << c.what;
    }
}

// A label built as one SEQ chain: the second member's product reads the t1
// that the first member assigns, so it must be computed after it. With
// t1 = 3 the result is 4 * 4 + 1, on every path.
TEST(FlattenExpr, SeqMemberHoistsRunAfterTheMembersBeforeThem) {
    for (bool asmMode : {false, true}) {
        ICR_file unit(true, asmMode, true);
        SUBPROG* f = unit.createSubprog(INT_S, "seqchain", true);
        TEMP* t1 = f->getArgTemp(INT_S);
        f->getStartLabel()->addStmt(
            new SEQ(new MOVE(t1, Unit::bin(PLUS, t1, Unit::num(1))),
                    new MOVE(f->getReturnTemp(), Unit::bin(PLUS, Unit::bin(MUL, t1, t1), Unit::num(1)))));
        f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
        ASSERT_TRUE(unit.flatten());
        {
            Interpreter interp(unit);
            ASSERT_TRUE(interp.isReady()) << interp.prepareError();
            InterpOutcome ir = interp.run("seqchain", {InterpValue::integer(INT_S, 3)});
            ASSERT_TRUE(ir.ok) << ir.error;
            EXPECT_EQ(ir.value.i, 17);
        }

        std::ostringstream code, protos;
        TestSupport::captureStdout([&] { ASSERT_TRUE(unit.decompile(code, protos)); });
        const std::string driver = "#include <stdio.h>\nint seqchain(int);\n"
                                   "int main(void) { printf(\"%d\", seqchain(3)); return 0; }\n";
        if (!asmMode) {
            TestSupport::CProgramRun c = TestSupport::buildAndRunC({code.str(), driver});
            ASSERT_TRUE(c.built) << c.diagnostics;
            EXPECT_EQ(c.run.output, "17") << code.str();
        } else if (TestSupport::canRun32Bit()) {
            TestSupport::AsmOutcome a = TestSupport::assembleLinkRun(code.str(), driver);
            ASSERT_TRUE(a.linked) << a.diagnostics;
            EXPECT_EQ(a.run.output, "17") << code.str();
        }
    }
}

TEST(FlattenExpr, EachStatementGetsItsOwnHoistsAndLaterOnesAreNotRevisited) {
    Unit u;
    Lines got = u.flatten({
        new MOVE(u.a, Unit::bin(PLUS, Unit::call("f"), u.b)),
        new NOP(),
        new MOVE(u.b, Unit::bin(PLUS, Unit::call("g"), u.c)),
    });
    EXPECT_EQ(got, (Lines{"t4 := f()", "t1 := PLUS(t4, t2)", "NOP", "t5 := g()",
                          "t2 := PLUS(t5, t3)"}));
    u.flattenAll();
    EXPECT_EQ(TreeText::stmts(u.f->getStartLabel()), got) << "flattening twice changes nothing";
}

TEST(FlattenExpr, NewTemporariesTakeTheHoistedType) {
    Unit u;
    CALL* c = Unit::call("getc", {}, CHAR_U);
    BINOP* sum = new BINOP(DOUBLE, PLUS, new CONST(1.0), new CONST(2.0));
    u.flatten({new EXP(Unit::call("put", {c, sum}))});
    const auto& temps = u.f->getAllTemps();
    ASSERT_EQ(temps.size(), 6u);
    TEMP* made[] = {*std::next(temps.begin(), 4), temps.back()};
    EXPECT_EQ(made[0]->getDataType(), CHAR_U);
    EXPECT_EQ(made[1]->getDataType(), DOUBLE);
    for (TEMP* t : made) {
        EXPECT_EQ(t->getNodeType(), NODE_TEMP);
        EXPECT_EQ(t->getState(), IN_USE_TEMP);
    }
}

TEST(FlattenExpr, UnitWithoutSubprogramsAndTemporariesPerSubprogram) {
    MemMgr::init();
    ICR_file empty(false, false, false);
    EXPECT_TRUE(empty.flatten());

    Unit u;
    SUBPROG* g = u.file.createSubprog(VOID, "g", false);
    u.f->getStartLabel()->addStmt(new EXP(Unit::call("f", {Unit::call("h")})));
    g->getStartLabel()->addStmt(new EXP(Unit::call("f", {Unit::call("h")})));
    u.flattenAll();
    EXPECT_EQ(TreeText::stmts(g->getStartLabel()), (Lines{"t0 := h()", "EXP f(t0)"}))
        << "no temporary crosses into another subprogram";
}

} // namespace

#include "passes/OptimizeConst.h"

#include <climits>
#include <cmath>
#include <limits>

#include "PassFixture.h"
#include "passes/Interpret.h"

using namespace ICR;

namespace {

class OptimizeConstTest : public PassFixture {
protected:
    // Runs the pass over t := BINOP(type, op, left, right) and returns the
    // MOVE's source afterwards.
    ExprBase* afterFolding(DataType type, BinopKind op, ExprBase* left, ExprBase* right) {
        SUBPROG* s = unit.createSubprog(VOID, "f", true);
        MOVE* m = new MOVE(temp(s, type), new BINOP(type, op, left, right));
        s->getStartLabel()->addStmt(chain({m, new JUMP(s->getReturnLabel())}));
        OptimizeConst pass(s);
        return m->getSrc();
    }
};

TEST_F(OptimizeConstTest, PropagatesAndFoldsInsideALabel) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t1 = temp(s);
    TEMP* t2 = temp(s);
    LABEL* next = s->createNewLabel(REGULAR_LABEL);
    s->getStartLabel()->addStmt(chain({new MOVE(t1, new CONST(3)), new MOVE(t2, plus(t1, new CONST(4))),
                                       new CJUMP(LT, t2, t1, next, next)}));
    EXP* later = new EXP(new CALL(VOID, "g", {t1, new MEM(INT_S, t2)}));
    next->addStmt(chain({later, new JUMP(s->getReturnLabel())}));
    OptimizeConst pass(s);
    EXPECT_EQ(text(s->getStartLabel()), "SEQ(t0 := 3; SEQ(t1 := 7; CJUMP LT(7, 3) L2 L2))");
    EXPECT_EQ(text(later), "EXP g(t0, MEM(t1))") << "nothing is known in the next label";
}

// t1 := t0 makes t1 stand for t0 until either is assigned again.
TEST_F(OptimizeConstTest, CopiesAreForgottenWhenTheirSourceChanges) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t0 = temp(s);
    TEMP* t1 = temp(s);
    EXP* before = new EXP(new CALL(VOID, "f", {t1}));
    EXP* after = new EXP(new CALL(VOID, "f", {t1}));
    s->getStartLabel()->addStmt(chain({new MOVE(t1, t0), before, new MOVE(t0, new CONST(1)), after}));
    OptimizeConst pass(s);
    EXPECT_EQ(text(before), "EXP f(t0)");
    EXPECT_EQ(text(after), "EXP f(t1)");
}

// A MOVE between types converts; the source's value does not stand for the
// destination's.
TEST_F(OptimizeConstTest, NoPropagationAcrossTypes) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* narrow = temp(s, CHAR_U);
    TEMP* wide = temp(s);
    TEMP* d = temp(s, DOUBLE);
    EXP* use = new EXP(new CALL(VOID, "f", {narrow, d}));
    s->getStartLabel()->addStmt(chain({new MOVE(narrow, wide), new MOVE(d, new CONST(1)), use}));
    OptimizeConst pass(s);
    EXPECT_EQ(text(use), "EXP f(t0, t2)");
}

struct Simplification {
    const char* name;
    DataType type;
    BinopKind op;
    bool constLeft;
    CONST* c;
    const char* expected;  // "x", "keep", or the INT_S value
};

TEST_F(OptimizeConstTest, SimplifiesOneConstantOperand) {
    const Simplification rows[] = {
        {"x*1", INT_S, MUL, false, new CONST(1), "x"},
        {"1/x", INT_S, DIV, true, new CONST(1), "keep"},
        {"x/1", INT_S, DIV, false, new CONST(1), "x"},
        {"0-x", INT_S, MINUS, true, new CONST(0), "keep"},
        {"x-0", INT_S, MINUS, false, new CONST(0), "x"},
        {"0+x", INT_S, PLUS, true, new CONST(0), "x"},
        {"x*0", INT_S, MUL, false, new CONST(0), "0"},
        {"x AND 0", INT_S, AND, false, new CONST(0), "0"},
        {"1 OR x", INT_S, OR, true, new CONST(1), "1"},
        {"0 MOD x", INT_S, MOD, true, new CONST(0), "0"},
        {"x MOD 1", INT_S, MOD, false, new CONST(1), "0"},
        {"x MOD 0", INT_S, MOD, false, new CONST(0), "keep"},
        {"1 MOD x", INT_S, MOD, true, new CONST(1), "keep"},
        {"x/0", INT_S, DIV, false, new CONST(0), "keep"},
        {"x*2", INT_S, MUL, false, new CONST(2), "keep"},
        {"double x*0.0", DOUBLE, MUL, false, new CONST(0.0), "0"},
        {"double x*1.0", DOUBLE, MUL, false, new CONST(1.0), "x"},
        {"double x MOD 1.0", DOUBLE, MOD, false, new CONST(1.0), "keep"},
        {"pointer operand", INT_S, PLUS, false, new CONST(static_cast<void*>(nullptr)), "keep"},
    };
    for (const Simplification& r : rows) {
        SUBPROG* s = unit.createSubprog(VOID, r.name, true);
        TEMP* x = temp(s, r.type);
        SCOPED_TRACE(r.name);
        ExprBase* src = r.constLeft ? afterFolding(r.type, r.op, r.c, x) : afterFolding(r.type, r.op, x, r.c);
        if (std::string(r.expected) == "keep") {
            EXPECT_EQ(src->getNodeType(), NODE_BINOP);
        } else if (std::string(r.expected) == "x") {
            EXPECT_EQ(src, x);
        } else {
            ASSERT_EQ(src->getNodeType(), NODE_CONST);
            EXPECT_EQ(src->getDataType(), INT_S);
            EXPECT_EQ(std::to_string(static_cast<CONST*>(src)->getIValue()), r.expected);
        }
    }
}

// Dropping an operand must not drop a call in it; replacing by an operand
// of another type would change what the expression means.
TEST_F(OptimizeConstTest, KeepsCallsAndTypes) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    EXPECT_EQ(afterFolding(INT_S, MUL, new CALL(INT_S, "g"), new CONST(0))->getNodeType(), NODE_BINOP);
    EXPECT_EQ(afterFolding(INT_S, AND, new CONST(0), new BINOP(INT_S, PLUS, new CALL(INT_S, "g"), temp(s)))
                  ->getNodeType(),
              NODE_BINOP);
    EXPECT_EQ(afterFolding(INT_S, PLUS, temp(s, CHAR_U), new CONST(0))->getNodeType(), NODE_BINOP);
}

struct Fold {
    const char* name;
    DataType type;
    BinopKind op;
    CONST* a;
    CONST* b;
    bool folds;
    DataType resultType;
    long long ivalue;  // integer results
    double fvalue;     // floating results
};

TEST_F(OptimizeConstTest, FoldsTwoConstantsAsTheProgramWould) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const unsigned long long u64max = ~0ull;
    const Fold rows[] = {
        {"char_u wraps", CHAR_U, PLUS, new CONST((unsigned char)200), new CONST((unsigned char)100), true, CHAR_U, 44, 0},
        {"int wraps", INT_S, PLUS, new CONST(INT_MAX), new CONST(1), true, INT_S, INT_MIN, 0},
        {"signed div", INT_S, DIV, new CONST(-7), new CONST(2), true, INT_S, -3, 0},
        {"signed mod", INT_S, MOD, new CONST(-7), new CONST(2), true, INT_S, -1, 0},
        {"unsigned div", INT64_U, DIV, new CONST(u64max), new CONST(2ull), true, INT64_U, LLONG_MAX, 0},
        {"unsigned compare", INT_S, LT, new CONST(u64max), new CONST(1ull), true, INT_S, 0, 0},
        {"signed compare", INT_S, GT, new CONST(-1ll), new CONST(1ll), true, INT_S, 0, 0},
        {"lshift", INT_S, LSHIFT, new CONST(1), new CONST(4), true, INT_S, 16, 0},
        {"arith rshift", INT_S, RSHIFT, new CONST(-16), new CONST(2), true, INT_S, -4, 0},
        {"logical rshift", INT_U, RSHIFT, new CONST(0x80000000u), new CONST(31), true, INT_U, 1, 0},
        {"bitwise and", INT_S, BITWISE_AND, new CONST(12), new CONST(10), true, INT_S, 8, 0},
        {"bitwise or", INT_S, BITWISE_OR, new CONST(12), new CONST(3), true, INT_S, 15, 0},
        {"xor", INT_S, XOR, new CONST(5), new CONST(1), true, INT_S, 4, 0},
        {"and", INT_S, AND, new CONST(2), new CONST(0), true, INT_S, 0, 0},
        {"or", INT_S, OR, new CONST(0), new CONST(3), true, INT_S, 1, 0},
        {"pointer sum", POINTER, PLUS, new CONST(4), new CONST(8), true, INT_S, 12, 0},
        {"div by zero", INT_S, DIV, new CONST(7), new CONST(0), false, VOID, 0, 0},
        {"mod by zero", INT_S, MOD, new CONST(7), new CONST(0), false, VOID, 0, 0},
        {"overflowing quotient", INT64_S, DIV, new CONST(LLONG_MIN), new CONST(-1ll), false, VOID, 0, 0},
        {"overflowing remainder", INT64_S, MOD, new CONST(LLONG_MIN), new CONST(-1ll), false, VOID, 0, 0},
        {"shift by width", INT_S, LSHIFT, new CONST(1), new CONST(32), false, VOID, 0, 0},
        {"negative shift", INT_S, RSHIFT, new CONST(1), new CONST(-1), false, VOID, 0, 0},
        {"double div", DOUBLE, DIV, new CONST(1.0), new CONST(4.0), true, DOUBLE, 0, 0.25},
        {"float sum", FLOAT, PLUS, new CONST(0.5f), new CONST(0.25f), true, FLOAT, 0, 0.75},
        {"mixed sum", DOUBLE, PLUS, new CONST(1), new CONST(2.5), true, DOUBLE, 0, 3.5},
        {"double mod", DOUBLE, MOD, new CONST(5.0), new CONST(2.0), false, VOID, 0, 0},
        {"double shift", DOUBLE, LSHIFT, new CONST(5.0), new CONST(2.0), false, VOID, 0, 0},
        {"double compare", INT_S, LT, new CONST(-1.0), new CONST(-2.0), true, INT_S, 0, 0},
        {"nan ne", INT_S, NE, new CONST(nan), new CONST(nan), true, INT_S, 1, 0},
        {"nan eq", INT_S, EQ, new CONST(nan), new CONST(1.0), true, INT_S, 0, 0},
        {"int arith to double", DOUBLE, DIV, new CONST(1), new CONST(2), false, VOID, 0, 0},
        {"pointer operand", INT_S, EQ, new CONST(static_cast<void*>(nullptr)), new CONST(0), false, VOID, 0, 0},
        {"void result", VOID, PLUS, new CONST(1), new CONST(2), false, VOID, 0, 0},
    };
    for (const Fold& r : rows) {
        SCOPED_TRACE(r.name);
        ExprBase* src = afterFolding(r.type, r.op, r.a, r.b);
        if (!r.folds) {
            EXPECT_EQ(src->getNodeType(), NODE_BINOP);
            continue;
        }
        ASSERT_EQ(src->getNodeType(), NODE_CONST);
        CONST* c = static_cast<CONST*>(src);
        EXPECT_EQ(c->getDataType(), r.resultType);
        if (c->isFloatType())
            EXPECT_EQ(c->getFValue(), r.fvalue);
        else
            EXPECT_EQ(c->getIValue(), r.ivalue);
    }
}

// Call arguments and memory addresses take known values; those without
// one stay in place.
TEST_F(OptimizeConstTest, ReplacesArgumentsAndAddresses) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* p = temp(s, POINTER);
    TEMP* q = temp(s, POINTER);
    TEMP* k = temp(s);
    TEMP* other = temp(s);
    EXP* use = new EXP(new CALL(VOID, "g", {k, other, new MEM(INT_S, p), new MEM(INT_S, q)}));
    MOVE* store = new MOVE(new MEM(INT_S, p), new UNOP(INT_S, NEG, k));
    s->getStartLabel()->addStmt(chain({new MOVE(p, q), new MOVE(k, new CONST(9)), use, store}));
    OptimizeConst pass(s);
    EXPECT_EQ(text(use), "EXP g(9, t3, MEM(t1), MEM(t1))");
    EXPECT_EQ(text(store), "MEM(t1) := NEG(9)");
}

TEST_F(OptimizeConstTest, InterpretAnswersWhatALabelLeavesBehind) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t1 = temp(s);
    TEMP* t2 = temp(s);
    TEMP* unknown = temp(s);
    LABEL* body = s->createNewLabel(REGULAR_LABEL);
    EXP* early = new EXP(new CALL(VOID, "g", {t1}));
    s->getStartLabel()->addStmt(chain({early, new JUMP(body)}));
    body->addStmt(chain({new MOVE(t1, new CONST(3)), new MOVE(t2, plus(t1, new CONST(4))),
                         new MOVE(unknown, new CALL(INT_S, "h")), new JUMP(s->getReturnLabel())}));
    {
        Interpret about(s, body, t2);
        ASSERT_NE(about.knownValue(), nullptr);
        EXPECT_EQ(static_cast<CONST*>(about.knownValue())->getIValue(), 7);
        EXPECT_EQ(Interpret(s, body, unknown).knownValue(), nullptr);
    }
    // The facts left at the end of `body` do not leak into an earlier label.
    OptimizeConst pass(s);
    EXPECT_EQ(text(early), "EXP g(t0)");
    EXPECT_EQ(OptimizeConst::getReplacement(t1), nullptr);
}

} // namespace

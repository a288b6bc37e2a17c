// The verifier's findings on units built through the interface.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "VornICR.h"

namespace ICR {
namespace {

struct Fixture {
    ICR_file unit{true, false, true};
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    SUBPROG* g = unit.createSubprog(VOID, "g", false);
    TEMP* ft = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* gt = g->getTemp(INT_S, 0, IN_USE_TEMP);
    LABEL* fl = f->createNewLabel(REGULAR_LABEL);

    Fixture() {
        f->getStartLabel()->addStmt(new MOVE(f->getReturnTemp(), ft));
        f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    }
};

struct Case {
    const char* what;
    // Adds one fault to the fixture and returns the node it concerns.
    std::function<TreeBase*(Fixture&)> fault;
    const char* message;
};

const Case kCases[] = {
    {"temporary of another subprogram",
     [](Fixture& x) {
         x.g->getStartLabel()->addStmt(new MOVE(x.gt, x.ft));
         return x.ft;
     },
     "expected a temporary of subprogram 'g', found t1, which it does not own"},
    {"jump to a label of another subprogram",
     [](Fixture& x) {
         auto* j = new JUMP(x.fl);
         x.g->getStartLabel()->addStmt(j);
         return j;
     },
     "JUMP target: expected a label of subprogram 'g', found L2, which is not in its label table"},
    {"label address of another subprogram",
     [](Fixture& x) {
         NAME* n = x.f->getName(x.fl);
         x.g->getStartLabel()->addStmt(new MOVE(x.gt, n));
         return n;
     },
     "label address: expected a label of subprogram 'g', found L2, which is not in its label table"},
    {"local name of another subprogram",
     [](Fixture& x) {
         NAME* n = x.f->getName(STRINGLIT_REF, "s");
         x.g->getStartLabel()->addStmt(new MOVE(x.gt, n));
         return n;
     },
     "expected a name of subprogram 'g' or of the unit, found nl0, which neither lists"},
    {"alloca without an argument",
     [](Fixture& x) {
         auto* c = new CALL(POINTER, "alloca");
         x.g->getStartLabel()->addStmt(new EXP(c));
         return c;
     },
     "CALL of 'alloca': expected an argument (the size), found none"},
    {"constant array without elements",
     [](Fixture& x) { return x.unit.getName(std::list<ExprBase*>()); },
     "constant array ng0 of kind CONST_ARRAY_REF: expected at least one element, found none"},
    {"missing operand",
     [](Fixture& x) {
         auto* b = new BINOP(INT_S, PLUS, x.gt, nullptr);
         x.g->getStartLabel()->addStmt(new MOVE(x.gt, b));
         return b;
     },
     "BINOP right operand: expected an expression, found none"},
    {"statement after the jump",
     [](Fixture& x) {
         auto* n = new NOP();
         x.f->getStartLabel()->addStmt(n);
         return n;
     },
     "label L0: expected its jump to be its last statement, found NOP after it"},
    {"relation that is not one",
     [](Fixture& x) {
         auto* j = new CJUMP(XOR, x.gt, x.gt, x.g->getStartLabel(), x.g->getStartLabel());
         x.g->getStartLabel()->addStmt(j);
         return j;
     },
     "CJUMP: expected a relation EQ, NE, LT, LE, GT or GE, found XOR"},
    {"operator out of range",
     [](Fixture& x) {
         auto* u = new UNOP(INT_S, static_cast<UnopKind>(40), x.gt);
         x.g->getStartLabel()->addStmt(new EXP(u));
         return u;
     },
     "UNOP: expected an operator ABS to CONV28_UINT64, found value 40"},
    {"external object's address as a destination",
     [](Fixture& x) {
         auto* m = new MOVE(x.unit.getName(EXTERN_ADDRESS_REF, "xs"), x.gt);
         x.g->getStartLabel()->addStmt(m);
         return m;
     },
     "MOVE: expected a TEMP, BUF_TEMP, MEM, NAME or pointer conversion as destination, "
     "found the address ng0"},
};

TEST(Verifier, ReportsEachFaultWithTheNodeItConcerns) {
    for (const Case& c : kCases) {
        Fixture x;
        ASSERT_TRUE(Verifier(x.unit).isValid()) << c.what;
        TreeBase* node = c.fault(x);
        Verifier v(x.unit);
        ASSERT_EQ(v.getProblems().size(), 1u) << c.what;
        EXPECT_EQ(v.getProblems()[0].message, c.message) << c.what;
        EXPECT_EQ(v.getProblems()[0].node, node) << c.what;
    }
}

TEST(Verifier, ChangesNothingAndSeesEveryProblem) {
    Fixture x;
    x.g->getStartLabel()->addStmt(new MOVE(x.gt, x.ft));
    x.g->getStartLabel()->addStmt(new JUMP(x.fl));
    std::ostringstream before, after;
    x.unit.dumpAscii(before);
    Verifier v(x.unit);
    x.unit.dumpAscii(after);
    EXPECT_EQ(before.str(), after.str());
    ASSERT_EQ(v.getProblems().size(), 2u);
    EXPECT_EQ(v.getProblems()[0].subprog, x.g);
}

} // namespace
} // namespace ICR

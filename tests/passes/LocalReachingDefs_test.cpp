#include "passes/LocalReachingDefs.h"

#include <functional>

#include "PassFixture.h"

using namespace ICR;

namespace {

class LocalReachingDefsTest : public PassFixture {};

// Every scenario: temporaries a, b, t (ids 0, 1, 2) in the start label of
// a fresh subprogram with labels L2 and L3; `body` builds the statements
// before the jump and returns the jump's relation and constant.
struct Scenario {
    const char* name;
    std::function<StmtBase*(TEMP* a, TEMP* b, TEMP* t, LABEL* yes, LABEL* no)> build;
    const char* expectedJump;
};

StmtBase* defThenJump(BinopKind defOp, BinopKind rel, CONST* c, TEMP* a, TEMP* b, TEMP* t, LABEL* yes,
                      LABEL* no) {
    return new SEQ(new MOVE(t, new BINOP(INT_S, defOp, a, b)), new CJUMP(rel, t, c, yes, no));
}

TEST_F(LocalReachingDefsTest, JumpsOnTheComparisonItself) {
    const Scenario rows[] = {
        {"NE 0", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(LT, NE, new CONST(0), a, b, t, y, n); },
         "CJUMP LT(t0, t1) L2 L3"},
        {"EQ 0 negates", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(LT, EQ, new CONST(0), a, b, t, y, n); },
         "CJUMP GE(t0, t1) L2 L3"},
        {"EQ 1", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(LE, EQ, new CONST(1), a, b, t, y, n); },
         "CJUMP LE(t0, t1) L2 L3"},
        {"NE 1 negates", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(EQ, NE, new CONST(1), a, b, t, y, n); },
         "CJUMP NE(t0, t1) L2 L3"},
        {"PLUS stays", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(PLUS, NE, new CONST(0), a, b, t, y, n); },
         "CJUMP NE(t2, 0) L2 L3"},
        {"constant 2 stays", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(LT, NE, new CONST(2), a, b, t, y, n); },
         "CJUMP NE(t2, 2) L2 L3"},
        {"LT jump stays", [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) { return defThenJump(LT, LT, new CONST(1), a, b, t, y, n); },
         "CJUMP LT(t2, 1) L2 L3"},
        {"constant on the left stays",
         [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) {
             return new SEQ(new MOVE(t, new BINOP(INT_S, LT, a, b)), new CJUMP(NE, new CONST(0), t, y, n));
         },
         "CJUMP NE(0, t2) L2 L3"},
        {"operand assigned between stays",
         [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) {
             return new SEQ(new MOVE(t, new BINOP(INT_S, LT, a, b)),
                            new SEQ(new MOVE(a, new CONST(5)), new CJUMP(NE, t, new CONST(0), y, n)));
         },
         "CJUMP NE(t2, 0) L2 L3"},
        {"second definition counts",
         [](TEMP* a, TEMP* b, TEMP* t, LABEL* y, LABEL* n) {
             return new SEQ(new MOVE(t, new BINOP(INT_S, GT, a, b)), defThenJump(LT, NE, new CONST(0), a, b, t, y, n));
         },
         "CJUMP LT(t0, t1) L2 L3"},
        {"defined from itself stays",
         [](TEMP* a, TEMP*, TEMP* t, LABEL* y, LABEL* n) {
             return new SEQ(new MOVE(t, new BINOP(INT_S, LT, t, a)), new CJUMP(NE, t, new CONST(0), y, n));
         },
         "CJUMP NE(t2, 0) L2 L3"},
    };
    for (const Scenario& r : rows) {
        SCOPED_TRACE(r.name);
        SUBPROG* s = unit.createSubprog(VOID, r.name, true);
        TEMP* a = temp(s);
        TEMP* b = temp(s);
        TEMP* t = temp(s);
        LABEL* yes = s->createNewLabel(REGULAR_LABEL);
        LABEL* no = s->createNewLabel(REGULAR_LABEL);
        StmtBase* code = r.build(a, b, t, yes, no);
        s->getStartLabel()->addStmt(code);
        LocalReachingDefs pass(s);
        // The jump is the last leaf of the chain.
        StmtBase* last = code;
        while (last->getNodeType() == NODE_SEQ) last = static_cast<SEQ*>(last)->getRight();
        EXPECT_EQ(text(last), r.expectedJump);
    }
}

// With a NaN both a relation and its negation are false, so a floating
// comparison is only ever used as it stands.
TEST_F(LocalReachingDefsTest, FloatingComparisonsAreNotNegated) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* x = temp(s, DOUBLE);
    TEMP* y = temp(s, DOUBLE);
    TEMP* t = temp(s);
    LABEL* l = s->createNewLabel(REGULAR_LABEL);
    SEQ* negated = new SEQ(new MOVE(t, new BINOP(INT_S, LT, x, y)), new CJUMP(EQ, t, new CONST(0), l, l));
    SEQ* plain = new SEQ(new MOVE(t, new BINOP(INT_S, LT, x, y)), new CJUMP(NE, t, new CONST(0), l, l));
    s->getStartLabel()->addStmt(negated);
    l->addStmt(plain);
    LocalReachingDefs pass(s);
    EXPECT_EQ(text(negated->getRight()), "CJUMP EQ(t2, 0) L2 L2");
    EXPECT_EQ(text(plain->getRight()), "CJUMP LT(t0, t1) L2 L2");
}

// A jump in the label's own list gets its replacement recorded but keeps
// its place; the facts stay on the statements.
TEST_F(LocalReachingDefsTest, TopLevelJumpStaysAndFactsRemain) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* a = temp(s);
    TEMP* t = temp(s);
    MOVE* first = new MOVE(t, new BINOP(INT_S, LT, a, new CONST(3)));
    MOVE* second = new MOVE(t, new BINOP(INT_S, GT, a, new CONST(3)));
    CJUMP* jump = new CJUMP(NE, t, new CONST(0), s->getReturnLabel(), s->getReturnLabel());
    LABEL* l = s->getStartLabel();
    l->addStmt(first);
    l->addStmt(second);
    l->addStmt(jump);
    LocalReachingDefs pass(s);
    EXPECT_EQ(l->getStmts().back(), jump);
    auto* facts = annotationOf<LocalReachingDefs::StmtAnnotation>(jump);
    ASSERT_NE(facts, nullptr);
    ASSERT_NE(facts->replacement, nullptr);
    EXPECT_EQ(text(facts->replacement), "CJUMP GT(t0, 3) L1 L1");
    EXPECT_EQ(elems(facts->inSet()), (std::set<TreeBase*>{second}));
    auto* firstFacts = annotationOf<LocalReachingDefs::MoveAnnotation>(first);
    EXPECT_EQ(elems(firstFacts->genSet()), (std::set<TreeBase*>{first}));
    EXPECT_EQ(elems(firstFacts->killSet()), (std::set<TreeBase*>{second}));
    EXPECT_EQ(elems(firstFacts->outSet()), (std::set<TreeBase*>{first}));
}

} // namespace

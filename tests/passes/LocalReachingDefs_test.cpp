// What the pass does to a unit is told by the text tests in cases/
// (reaching-defs-*.icr); here the facts it leaves on the statements.
#include "passes/LocalReachingDefs.h"

#include "PassFixture.h"

using namespace ICR;

namespace {

class LocalReachingDefsTest : public PassFixture {};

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

// What the pass does to a unit is told by the text tests in cases/
// (jump-*.icr); here the facts it leaves for a caller: the decision on each
// CJUMP, the references of each label, and the report of freed labels.
#include "passes/OptimizeJump.h"

#include <sstream>

#include "PassFixture.h"

using namespace ICR;

namespace {

class OptimizeJumpTest : public PassFixture {};

TEST_F(OptimizeJumpTest, AnnotatesDecisionsAndReportsFreedLabels) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    LABEL* yes = s->createNewLabel(REGULAR_LABEL);
    LABEL* no = s->createNewLabel(REGULAR_LABEL);
    LABEL* byName = s->createNewLabel(REGULAR_LABEL);
    s->createNewLabel(REGULAR_LABEL); // referenced by nobody
    TEMP* p = temp(s, POINTER);
    CJUMP* decided = new CJUMP(LT, new CONST(1), new CONST(2), yes, no);
    s->getStartLabel()->addStmt(chain({new MOVE(p, s->getName(byName)), decided}));
    yes->addStmt(new JUMP(s->getReturnLabel()));
    no->addStmt(new JUMP(s->getReturnLabel()));
    OptimizeJump pass(s);

    auto* decision = annotationOf<OptimizeJump::CJUMPAnnotation>(decided);
    ASSERT_NE(decision, nullptr);
    EXPECT_EQ(decision->direction, 1);
    EXPECT_EQ(annotationOf<OptimizeJump::LABELAnnotation>(yes)->count, 1);

    std::ostringstream report;
    pass.reportOptimizedOut(report);
    EXPECT_EQ(report.str(),
              "OptimizeJump: SUBPROG f LABEL 3 optimized out\nOptimizeJump: SUBPROG f LABEL 5 optimized out\n");
}

// A decided CJUMP in the label's own list keeps its place (the text test
// shows that) and carries its decision like one inside a SEQ.
TEST_F(OptimizeJumpTest, ADecidedCJUMPInTheLabelsOwnListIsAnnotated) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    LABEL* a = s->createNewLabel(REGULAR_LABEL);
    LABEL* b = s->createNewLabel(REGULAR_LABEL);
    CJUMP* topLevel = new CJUMP(EQ, new CONST(1), new CONST(1), a, b);
    s->getStartLabel()->addStmt(topLevel);
    OptimizeJump pass(s);
    EXPECT_EQ(s->getStartLabel()->getStmts().front(), topLevel);
    EXPECT_NE(annotationOf<OptimizeJump::CJUMPAnnotation>(topLevel), nullptr);
}

} // namespace

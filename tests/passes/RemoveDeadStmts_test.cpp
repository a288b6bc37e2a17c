// What the pass does to a unit is told by the text tests in cases/
// (dead-stmts-*.icr), where the registry runs liveness first. A caller that
// runs the pass alone gets no change.
#include "passes/RemoveDeadStmts.h"

#include "PassFixture.h"

using namespace ICR;

namespace {

class RemoveDeadStmtsTest : public PassFixture {};

TEST_F(RemoveDeadStmtsTest, WithoutLivenessFactsNothingGoes) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    SEQ* seq = new SEQ(new MOVE(temp(s), new CONST(1)), new NOP());
    s->getStartLabel()->addStmt(seq);
    RemoveDeadStmts pass(s);
    EXPECT_NE(seq->getLeft(), nullptr);
}

} // namespace

// What the pass does to a unit is told by the text tests in cases/
// (const-*.icr); here the questions a caller asks it and Interpret directly.
#include "passes/OptimizeConst.h"

#include "PassFixture.h"
#include "passes/Interpret.h"

using namespace ICR;

namespace {

class OptimizeConstTest : public PassFixture {};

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

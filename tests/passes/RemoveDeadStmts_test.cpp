#include "passes/RemoveDeadStmts.h"

#include <functional>

#include "PassFixture.h"

using namespace ICR;

namespace {

class RemoveDeadStmtsTest : public PassFixture {
protected:
    static void run(SUBPROG* s) {
        LivenessAnalysis liveness(s);
        RemoveDeadStmts pass(s);
    }
};

// t0 is never read; t1 is read by the call. Which assignments of t0 go:
TEST_F(RemoveDeadStmtsTest, RemovesOnlyUnreadPureAssignments) {
    struct Row { const char* name; std::function<ExprBase*(SUBPROG*)> source; bool removed; };
    const Row rows[] = {
        {"constant", [](SUBPROG*) { return new CONST(1); }, true},
        {"sum", [](SUBPROG*) { return plus(new CONST(1), new CONST(2)); }, true},
        {"call", [](SUBPROG*) { return new CALL(INT_S, "g"); }, false},
        {"call inside", [](SUBPROG*) { return plus(new CALL(INT_S, "g"), new CONST(1)); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SUBPROG* s = unit.createSubprog(VOID, r.name, true);
        TEMP* t0 = temp(s);
        SEQ* seq = new SEQ(new MOVE(t0, r.source(s)), new EXP(new CALL(VOID, "f")));
        s->getStartLabel()->addStmt(seq);
        run(s);
        EXPECT_EQ(seq->getLeft() == nullptr, r.removed);
    }
}

TEST_F(RemoveDeadStmtsTest, KeepsStoresReturnValuesAndTopLevelStatements) {
    SUBPROG* s = unit.createSubprog(INT_S, "f", true);
    TEMP* p = temp(s, POINTER);
    TEMP* t1 = temp(s);
    TEMP* t2 = temp(s);
    LABEL* next = s->createNewLabel(REGULAR_LABEL);
    SEQ* kept = new SEQ(new MOVE(new MEM(INT_S, p), new CONST(3)),
                        new SEQ(new MOVE(s->getReturnTemp(), new CONST(4)), new JUMP(next)));
    LABEL* start = s->getStartLabel();
    start->addStmt(kept);
    start->addStmt(new MOVE(t1, new CONST(5)));  // dead, but in the label's own list
    SEQ* live = new SEQ(new MOVE(t2, new CONST(6)), new EXP(new CALL(VOID, "g", {t2})));
    SEQ* bothDead = new SEQ(new MOVE(t1, new CONST(7)), new MOVE(t1, new CONST(8)));
    next->addStmt(chain({live, bothDead, new JUMP(s->getReturnLabel())}));
    run(s);
    EXPECT_EQ(text(kept), "SEQ(MEM(t1) := 3; SEQ(t0 := 4; JUMP L2))");
    EXPECT_EQ(start->getStmts().size(), 2u);
    EXPECT_EQ(text(live), "SEQ(t3 := 6; EXP g(t3))");
    EXPECT_EQ(text(bothDead), "SEQ(-; -)");
}

TEST_F(RemoveDeadStmtsTest, WithoutLivenessFactsNothingGoes) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    SEQ* seq = new SEQ(new MOVE(temp(s), new CONST(1)), new NOP());
    s->getStartLabel()->addStmt(seq);
    RemoveDeadStmts pass(s);
    EXPECT_NE(seq->getLeft(), nullptr);
}

} // namespace

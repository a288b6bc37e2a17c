/*
 * Checks the order in which the default tree walk reaches nodes and which references it leaves
 * alone. Recorder turns a walk into one string, so a single comparison covers both order and
 * omissions. The visitors start the walk in their own constructors, so results can be read as soon
 * as the object exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "ir/Visitor.h"

namespace ICR {
namespace {

// Records the kinds of the nodes the default walk reaches, in order.
class Recorder : public AllVisitor {
public:
    // Starting the walk here still reaches the overrides below, because trace is already
    // constructed and the object is a Recorder by the time the body runs.
    explicit Recorder(TreeBase* root) : AllVisitor(root) { root->accept(this); }
    using AllVisitor::visit;
    // Calls the base version to go on into the label's statements; without that the trace would
    // hold labels and the return temporary only.
    void visit(LABEL* n) override { trace += "L" + std::to_string(n->getId()) + " "; AllVisitor::visit(n); }
    void visit(TEMP* n) override { trace += "t" + std::to_string(n->getId()) + " "; }
    void visit(CONST* n) override { trace += "c" + std::to_string(n->getIValue()) + " "; }
    void visit(BUF_TEMP* n) override { trace += "b" + std::to_string(n->getId()) + " "; }
    std::string trace;
};

class Visitors : public ::testing::Test {
protected:
    void SetUp() override { MemMgr::init(); }
};

TEST_F(Visitors, SubprogWalkVisitsLabelsInIdOrderThenReturnTemp) {
    SUBPROG* s = new SUBPROG(INT_S, "f");
    for (int i = 2; i <= 5; ++i) s->createNewLabel(REGULAR_LABEL);
    // Leaves a gap in the ids, so the walk must go from L1 to L5.
    for (unsigned id : {2u, 3u, 4u}) s->freeDeadLabel(s->getAllLabels().at(id));
    EXPECT_EQ(Recorder(s).trace, "L0 L1 L5 t0 ");
    SUBPROG* v = new SUBPROG(VOID, "g");
    EXPECT_EQ(Recorder(v).trace, "L0 L1 ");
}

TEST_F(Visitors, ChildrenInOrderAndWhatIsNotFollowed) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    LABEL* l = s->getStartLabel();
    TEMP* fp = s->getTemp(POINTER, 0, IN_USE_TEMP);   // t0
    TEMP* t = s->getTemp(INT_S, 0, IN_USE_TEMP);      // t1
    l->addStmt(new EXP(new CALL(INT_S, fp, {new CONST(1), new CONST(2)})));
    l->addStmt(new SEQ(new MOVE(t, new CONST(3)), nullptr));
    // Naming a label does not visit it, nor does jumping to it: L1 appears once in the trace, from
    // the subprogram's own list.
    l->addStmt(new EXP(s->getName(s->getReturnLabel())));
    l->addStmt(new JUMP(static_cast<ExprBase*>(new MEM(POINTER, t))));
    l->addStmt(new CJUMP(EQ, new CONST(4), new CONST(5), l, l));
    l->addStmt(new JUMP(s->getReturnLabel()));
    EXPECT_EQ(Recorder(s).trace, "L0 t0 c1 c2 t1 c3 t1 c4 c5 L1 ");
}

TEST_F(Visitors, LabelsAddedDuringTheWalkAreNotVisited) {
    class Adder : public AllVisitor {
    public:
        Adder(SUBPROG* s) : AllVisitor(s), sub(s) { s->accept(this); }
        using AllVisitor::visit;
        // Adds L2 while the labels are being walked; seen stays at 2 although three labels exist
        // afterwards.
        void visit(LABEL* n) override { ++seen; if (n->getId() == 0) sub->createNewLabel(REGULAR_LABEL); }
        SUBPROG* sub;
        int seen = 0;
    };
    SUBPROG* s = new SUBPROG(VOID, "f");
    EXPECT_EQ(Adder(s).seen, 2);
    EXPECT_EQ(s->getAllLabels().size(), 3u);
}

} // namespace
} // namespace ICR

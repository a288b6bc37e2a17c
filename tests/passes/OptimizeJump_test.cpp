#include "passes/OptimizeJump.h"

#include <limits>
#include <sstream>

#include "PassFixture.h"

using namespace ICR;

namespace {

class OptimizeJumpTest : public PassFixture {};

TEST_F(OptimizeJumpTest, ConstantConditionBecomesAJumpAndItsDeadLabelGoes) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    LABEL* yes = s->createNewLabel(REGULAR_LABEL);
    LABEL* no = s->createNewLabel(REGULAR_LABEL);
    LABEL* byName = s->createNewLabel(REGULAR_LABEL);
    LABEL* nobody = s->createNewLabel(REGULAR_LABEL);
    TEMP* p = temp(s, POINTER);
    CJUMP* decided = new CJUMP(LT, new CONST(1), new CONST(2), yes, no);
    s->getStartLabel()->addStmt(chain({new MOVE(p, s->getName(byName)), decided}));
    yes->addStmt(new JUMP(s->getReturnLabel()));
    no->addStmt(new JUMP(s->getReturnLabel()));
    OptimizeJump pass(s);

    EXPECT_EQ(text(s->getStartLabel()), "SEQ(t0 := n4; JUMP L2)");
    const auto& labels = s->getAllLabels();
    for (LABEL* kept : {s->getStartLabel(), s->getReturnLabel(), yes, byName})
        EXPECT_EQ(labels.count(kept->getId()), 1u) << kept->getId();
    for (LABEL* gone : {no, nobody}) EXPECT_EQ(labels.count(gone->getId()), 0u) << gone->getId();
    auto* decision = annotationOf<OptimizeJump::CJUMPAnnotation>(decided);
    ASSERT_NE(decision, nullptr);
    EXPECT_EQ(decision->direction, 1);
    EXPECT_EQ(annotationOf<OptimizeJump::LABELAnnotation>(yes)->count, 1);

    std::ostringstream report;
    pass.reportOptimizedOut(report);
    EXPECT_EQ(report.str(),
              "OptimizeJump: SUBPROG f LABEL 3 optimized out\nOptimizeJump: SUBPROG f LABEL 5 optimized out\n");
}

struct Condition {
    const char* name;
    BinopKind rel;
    CONST* a;
    CONST* b;
    const char* expected;  // the statement that stands afterwards
};

TEST_F(OptimizeJumpTest, EvaluatesConditions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Condition rows[] = {
        {"double equals int", EQ, new CONST(2.0), new CONST(2), "JUMP L2"},
        {"signed 64-bit", GT, new CONST(-1ll), new CONST(1ll), "JUMP L3"},
        {"unsigned", GT, new CONST(0xFFFFFFFFu), new CONST(1u), "JUMP L2"},
        {"nan ne", NE, new CONST(nan), new CONST(nan), "JUMP L2"},
        {"nan ge", GE, new CONST(nan), new CONST(0.0), "JUMP L3"},
        {"pointer stays", EQ, new CONST(static_cast<void*>(nullptr)), new CONST(0), "CJUMP EQ(0, 0) L2 L3"},
    };
    for (const Condition& r : rows) {
        SCOPED_TRACE(r.name);
        SUBPROG* s = unit.createSubprog(VOID, r.name, true);
        LABEL* yes = s->createNewLabel(REGULAR_LABEL);
        LABEL* no = s->createNewLabel(REGULAR_LABEL);
        SEQ* seq = new SEQ(new NOP(), new CJUMP(r.rel, r.a, r.b, yes, no));
        s->getStartLabel()->addStmt(seq);
        OptimizeJump pass(s);
        EXPECT_EQ(text(seq->getRight()), r.expected);
    }
}

// Without constant conditions the walk frees exactly the unreferenced
// regular labels; start and return labels stay even when unreferenced. A
// decided CJUMP in the label's own list keeps its place.
TEST_F(OptimizeJumpTest, FreesOnlyUnreferencedRegularLabels) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    LABEL* a = s->createNewLabel(REGULAR_LABEL);
    LABEL* b = s->createNewLabel(REGULAR_LABEL);
    LABEL* c = s->createNewLabel(REGULAR_LABEL);
    CJUMP* topLevel = new CJUMP(EQ, new CONST(1), new CONST(1), a, b);
    s->getStartLabel()->addStmt(topLevel);
    a->addStmt(new CJUMP(LT, t, new CONST(0), a, a));
    c->addStmt(new JUMP(a));
    OptimizeJump pass(s);
    EXPECT_EQ(s->getStartLabel()->getStmts().front(), topLevel);
    EXPECT_NE(annotationOf<OptimizeJump::CJUMPAnnotation>(topLevel), nullptr);
    std::vector<unsigned> ids;
    for (const auto& entry : s->getAllLabels()) ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 1, 2, 3}));
}

} // namespace

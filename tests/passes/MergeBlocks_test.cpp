/*
 * Builds one subprogram whose labels are referenced in different ways, runs the pass over it and
 * compares the annotation left on each label with a table. The tree's text is taken before the run
 * and compared afterwards, because the pass may only record facts here and must leave the
 * statements as they were.
 */
#include "passes/MergeBlocks.h"

#include "PassFixture.h"

using namespace ICR;

namespace {

class MergeBlocksTest : public PassFixture {};

TEST_F(MergeBlocksTest, RecordsReferencesOfEachLabel) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    TEMP* p = temp(s, POINTER);
    LABEL* twice = s->createNewLabel(REGULAR_LABEL);
    LABEL* mixed = s->createNewLabel(REGULAR_LABEL);
    LABEL* both = s->createNewLabel(REGULAR_LABEL);
    LABEL* named = s->createNewLabel(REGULAR_LABEL);
    LABEL* unused = s->createNewLabel(REGULAR_LABEL);
    JUMP* first = new JUMP(twice);
    // The name is taken before the jump, so named comes ahead of twice in the expected order of
    // getReferenced().
    s->getStartLabel()->addStmt(chain({new MOVE(p, s->getName(named)), first}));
    twice->addStmt(new JUMP(mixed));
    mixed->addStmt(new CJUMP(LT, t, new CONST(1), mixed, both));
    // Both targets of this CJUMP count: with the one from mixed that makes 3.
    both->addStmt(chain({new CJUMP(EQ, t, new CONST(2), both, both)}));
    named->addStmt(new JUMP(twice));
    const std::string before = text(s->getStartLabel()) + text(mixed);

    MergeBlocks pass(s);
    struct Row { LABEL* label; LABEL* referrer; JUMP* jump; bool onlyJumps; int count; };
    // Referrer and jump belong to the first reference: twice is also jumped to from named, yet its
    // row keeps the start label and first.
    const Row rows[] = {
        {twice, s->getStartLabel(), first, true, 2},
        {mixed, twice, static_cast<JUMP*>(twice->getStmts().front()), false, 2},
        {both, mixed, nullptr, false, 3},
        {named, s->getStartLabel(), nullptr, false, 1},
    };
    for (const Row& r : rows) {
        auto* facts = annotationOf<MergeBlocks::LABELAnnotation>(r.label);
        ASSERT_NE(facts, nullptr) << r.label->getId();
        EXPECT_EQ(facts->referrer, r.referrer) << r.label->getId();
        EXPECT_EQ(facts->jump, r.jump) << r.label->getId();
        EXPECT_EQ(facts->onlyJumps, r.onlyJumps) << r.label->getId();
        EXPECT_EQ(facts->count, r.count) << r.label->getId();
    }
    EXPECT_EQ(annotationOf<MergeBlocks::LABELAnnotation>(unused), nullptr);
    EXPECT_EQ(std::vector<LABEL*>(pass.getReferenced().begin(), pass.getReferenced().end()),
              (std::vector<LABEL*>{named, twice, mixed, both}));
    EXPECT_EQ(text(s->getStartLabel()) + text(mixed), before);

    // A second run counts afresh.
    MergeBlocks again(s);
    // Adding to the first run's annotation would give 4.
    EXPECT_EQ(annotationOf<MergeBlocks::LABELAnnotation>(twice)->count, 2);
}

} // namespace

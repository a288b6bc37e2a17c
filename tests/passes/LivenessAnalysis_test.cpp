/*
 * Runs the liveness pass on small hand-built subprograms and compares the facts it attaches to
 * statements and labels. Constructing LivenessAnalysis does the whole run, so each test finishes
 * its labels first and reads the annotations through facts() afterwards. The expected sets follow
 * the backward rule: what is live before a statement is what it reads, plus what is live after it
 * minus what it assigns. A label's out set joins the in sets of its successors.
 */
#include "passes/LivenessAnalysis.h"

#include <sstream>
#include <string>

#include "PassFixture.h"
#include "TestSupport.h"

using namespace ICR;

namespace {

using TempSet = std::set<TreeBase*>;

// The two facts() overloads pick the annotation type by node: statements and labels carry
// different ones.
class LivenessTest : public PassFixture {
protected:
    static LivenessAnnotation* facts(StmtBase* s) { return annotationOf<LivenessAnnotation>(s); }
    static LabelLivenessAnnotation* facts(LABEL* l) { return annotationOf<LabelLivenessAnnotation>(l); }
};

// The worked example: three statements in one label that jumps nowhere.
TEST_F(LivenessTest, StraightLineLabel) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t1 = temp(s);
    TEMP* t2 = temp(s);
    MOVE* m1 = new MOVE(t1, new CONST(1));
    MOVE* m2 = new MOVE(t2, plus(t1, t1));
    EXP* call = new EXP(new CALL(VOID, "f", {t2}));
    s->getStartLabel()->addStmt(chain({m1, m2, call}));
    LivenessAnalysis pass(s);

    // The rows run from the last statement to the first, the way liveness flows. The call reads
    // t2, so t2 is live after m2; m2 assigns t2 and reads t1, which leaves {t1} before it; m1
    // assigns t1, which leaves nothing.
    struct Row { StmtBase* stmt; TEMP* def; TempSet use, in, out; };
    const Row rows[] = {
        {call, nullptr, {t2}, {t2}, {}},
        {m2, t2, {t1}, {t1}, {t2}},
        {m1, t1, {}, {}, {t1}},
    };
    for (const Row& r : rows) {
        LivenessAnnotation* a = facts(r.stmt);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->defTemp, r.def);
        EXPECT_EQ(elems(a->useSet), r.use);
        EXPECT_EQ(elems(a->inSet), r.in);
        EXPECT_EQ(elems(a->outSet), r.out);
        EXPECT_FALSE(a->removable);
    }
    LabelLivenessAnnotation* label = facts(s->getStartLabel());
    EXPECT_TRUE(elems(label->inSet).empty());
    // The label's defSet collects the temporaries assigned anywhere in it, whether or not they are
    // live at its end.
    EXPECT_EQ(elems(label->defSet), (TempSet{t1, t2}));
    EXPECT_TRUE(label->successors.empty());
    EXPECT_EQ(label->lastJump, nullptr);
}

TEST_F(LivenessTest, EmptyLabelGetsEmptyFacts) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    LABEL* empty = s->createNewLabel(REGULAR_LABEL);
    LivenessAnalysis pass(s);
    LabelLivenessAnnotation* a = facts(empty);
    // Labels without statements must still be annotated, and so must the return label, which
    // nothing jumps to here.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->inSet.size() + a->defSet.size() + a->outSet.size(), 0u);
    EXPECT_TRUE(a->successors.empty());
    EXPECT_NE(facts(s->getReturnLabel()), nullptr);
}

// A: t := 1; u := 2; CJUMP(LT, u, 3, B, C). B reads t, C reads nothing.
// Also: an increment keeps its temporary live before it; a value that is
// never read is not live after its assignment.
TEST_F(LivenessTest, LivenessCrossesLabels) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    TEMP* u = temp(s);
    TEMP* unused = temp(s);
    LABEL* a = s->getStartLabel();
    LABEL* b = s->createNewLabel(REGULAR_LABEL);
    LABEL* c = s->createNewLabel(REGULAR_LABEL);
    MOVE* defT = new MOVE(t, new CONST(1));
    // Sits between other assignments, so that its absence from the out set comes from never being
    // read and not from its place in the label.
    MOVE* defUnused = new MOVE(unused, new CONST(5));
    MOVE* defU = new MOVE(u, new CONST(2));
    CJUMP* branch = new CJUMP(LT, u, new CONST(3), b, c);
    a->addStmt(chain({defT, defUnused, defU, branch}));
    MOVE* inc = new MOVE(t, plus(t, new CONST(1)));
    b->addStmt(chain({inc, new EXP(new CALL(VOID, "g", {t})), new JUMP(s->getReturnLabel())}));
    c->addStmt(chain({new NOP(), new JUMP(s->getReturnLabel())}));
    LivenessAnalysis pass(s);

    // The in set of b is {t} and that of c is empty, so their union is {t}. u is read by the
    // branch itself and is not needed afterwards.
    EXPECT_EQ(elems(facts(a)->outSet), TempSet{t});
    EXPECT_EQ(elems(facts(branch)->outSet), TempSet{t});
    EXPECT_EQ(elems(facts(branch)->inSet), (TempSet{t, u}));
    EXPECT_TRUE(elems(facts(defUnused)->outSet).count(unused) == 0);
    EXPECT_EQ(elems(facts(b)->inSet), TempSet{t});
    // The assignment removes t from the live set, but the read on the right side puts it back.
    // Applying the two in the opposite order would lose it.
    EXPECT_TRUE(facts(inc)->inSet.contains(t));
    EXPECT_EQ(facts(a)->lastJump, branch);
    // Successors keep the order of the CJUMP's targets.
    EXPECT_EQ(std::vector<LABEL*>(facts(a)->successors.begin(), facts(a)->successors.end()),
              (std::vector<LABEL*>{b, c}));
    EXPECT_TRUE(elems(facts(a)->inSet).empty());
}

// Two labels that jump to each other around a loop reach a fixed point; the
// loop-carried temporary is live all around.
TEST_F(LivenessTest, LoopReachesFixedPoint) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* i = temp(s);
    LABEL* head = s->createNewLabel(REGULAR_LABEL);
    LABEL* body = s->createNewLabel(REGULAR_LABEL);
    s->getStartLabel()->addStmt(chain({new MOVE(i, new CONST(0)), new JUMP(head)}));
    // The exit label reads nothing, so i stays live after this jump only because of body.
    head->addStmt(new CJUMP(LT, i, new CONST(10), body, s->getReturnLabel()));
    MOVE* step = new MOVE(i, plus(i, new CONST(1)));
    body->addStmt(chain({step, new JUMP(head)}));
    LivenessAnalysis pass(s);
    for (LABEL* l : {head, body}) {
        EXPECT_EQ(elems(facts(l)->inSet), TempSet{i}) << l->getId();
        EXPECT_EQ(elems(facts(l)->outSet), TempSet{i}) << l->getId();
    }
    // Nothing in body reads i after the increment. It is live there because the jump back leads to
    // head, which compares it, so the fact has to travel along the back edge.
    EXPECT_EQ(elems(facts(step)->outSet), TempSet{i});
    EXPECT_EQ(elems(facts(s->getStartLabel())->outSet), TempSet{i});
}

// Several top-level statements in one label read as a right-nested chain:
// every one of them is annotated and liveness flows across them.
TEST_F(LivenessTest, SeveralTopLevelStatementsFormAChain) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    TEMP* u = temp(s);
    MOVE* first = new MOVE(t, new CONST(1));
    MOVE* second = new MOVE(u, plus(t, new CONST(2)));
    EXP* third = new EXP(new CALL(VOID, "g", {u}));
    LABEL* l = s->getStartLabel();
    l->addStmt(first);
    // The middle addition is a chain itself, which mixes both ways of building a label. The out
    // set of first shows liveness passing from one top-level statement to the next, and that of
    // second shows it inside the chain.
    l->addStmt(chain({second, third}));
    l->addStmt(new JUMP(s->getReturnLabel()));
    LivenessAnalysis pass(s);
    EXPECT_EQ(elems(facts(first)->outSet), TempSet{t});
    EXPECT_EQ(elems(facts(second)->outSet), TempSet{u});
    EXPECT_EQ(elems(facts(third)->inSet), TempSet{u});
}

// A jump to a computed address may land on any label whose address is
// taken, so what such a label reads is live before the jump.
TEST_F(LivenessTest, ComputedJumpReachesAddressTakenLabels) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    TEMP* target = temp(s, POINTER);
    LABEL* from = s->createNewLabel(REGULAR_LABEL);
    LABEL* to = s->createNewLabel(REGULAR_LABEL);
    // Taking the address of to makes it a possible target of the computed jump; no jump names it
    // directly.
    s->getStartLabel()->addStmt(chain({new MOVE(target, s->getName(to)), new JUMP(from)}));
    MOVE* def = new MOVE(t, new CONST(4));
    // The cast selects the constructor that takes an address expression.
    JUMP* computed = new JUMP(static_cast<ExprBase*>(target));
    from->addStmt(chain({def, computed}));
    to->addStmt(chain({new EXP(new CALL(VOID, "g", {t})), new JUMP(s->getReturnLabel())}));
    LivenessAnalysis pass(s);
    // t is read only in to. If the computed jump had no successors, this assignment would look
    // dead and a pass relying on these facts could drop it.
    EXPECT_TRUE(facts(def)->outSet.contains(t));
    EXPECT_TRUE(facts(computed)->outSet.contains(t));
    EXPECT_TRUE(facts(computed)->inSet.contains(target));
}

// Buffers are neither uses nor definitions; a memory store reads its
// address temporary, also through a pointer conversion that designates the
// location.
TEST_F(LivenessTest, BuffersAreIgnoredAndStoresReadTheirAddress) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    // A temporary with a size, here 16 bytes, is a buffer. It must stay out of the sets both as
    // the source of fromBuf and as an argument of the call.
    TEMP* buf = s->getTemp(POINTER, 16, IN_USE_TEMP);
    TEMP* p = temp(s, POINTER);
    TEMP* v = temp(s);
    TEMP* q = temp(s, POINTER);
    MOVE* store = new MOVE(new MEM(INT_S, p), v);
    MOVE* fromBuf = new MOVE(p, buf);
    // The destination is a conversion around a MEM, so q is read for the address and p for the
    // value; neither is assigned.
    MOVE* converted = new MOVE(new UNOP(POINTER, CONV23_PINT, new MEM(POINTER, q)), p);
    s->getStartLabel()->addStmt(chain({fromBuf, store, converted, new EXP(new CALL(VOID, "g", {buf}))}));
    LivenessAnalysis pass(s);
    EXPECT_EQ(elems(facts(converted)->useSet), (TempSet{p, q}));
    EXPECT_EQ(elems(facts(store)->useSet), (TempSet{p, v}));
    EXPECT_TRUE(elems(facts(fromBuf)->useSet).empty());
    // A store writes memory and not a temporary, so p must not count as assigned.
    EXPECT_EQ(facts(store)->defTemp, nullptr);
}

// Running again replaces the label facts and keeps the statement facts.
TEST_F(LivenessTest, SecondRunReusesStatementFacts) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    MOVE* m = new MOVE(t, new CONST(1));
    s->getStartLabel()->addStmt(chain({m, new EXP(new CALL(VOID, "g", {t}))}));
    LivenessAnalysis first(s);
    LivenessAnnotation* before = facts(m);
    LabelLivenessAnnotation* labelBefore = facts(s->getStartLabel());
    LivenessAnalysis second(s);
    // Pointer equality shows that the statement's annotation object is kept, so a pointer fetched
    // before the second run still serves. A label's annotation has to be fetched again after each
    // run.
    EXPECT_EQ(facts(m), before);
    EXPECT_NE(facts(s->getStartLabel()), labelBefore);
    EXPECT_EQ(elems(facts(m)->outSet), TempSet{t});
}

// A label as long as a whole large function, in one SEQ chain.
TEST_F(LivenessTest, DeepSeqChainDoesNotExhaustTheStack) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    StmtBase* tail = new EXP(new CALL(VOID, "g", {t}));
    // Builds from the end towards the front, giving 100000 SEQs nested on the right; a recursive
    // walk would need a stack frame for each.
    for (int i = 0; i < 100000; ++i) tail = new SEQ(new MOVE(t, plus(t, new CONST(1))), tail);
    s->getStartLabel()->addStmt(new SEQ(new MOVE(t, new CONST(0)), tail));
    LivenessAnalysis pass(s);
    // The leading assignment of 0 comes before every read of t, so nothing is live on entry
    // despite the long run of increments.
    EXPECT_TRUE(elems(facts(s->getStartLabel())->inSet).empty());
    EXPECT_EQ(elems(facts(s->getStartLabel())->defSet), TempSet{t});
}

TEST_F(LivenessTest, PrintWritesTheDebugListing) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    TEMP* t = temp(s);
    MOVE* m = new MOVE(t, new CONST(1));
    s->getStartLabel()->addStmt(m);
    LivenessAnalysis pass(s);
    LivenessAnnotation* a = facts(m);
    const std::string emptySet = TestSupport::captureStdout([] { Set().print(); });
    // Keeps the part from the closing parenthesis on, which is the same for any empty set. The USE
    // SET of m is empty, since it reads just a constant, so its line must end with this text.
    const std::string setText = emptySet.substr(emptySet.find(')'));  // address differs per set
    const std::string text = TestSupport::captureStdout([&] { a->print(); });
    // A find result of 0 means that the listing starts with this text.
    EXPECT_EQ(text.find("DEF TEMP: " + std::to_string(t->getId()) + "\nUSE SET: "), 0u);
    EXPECT_NE(text.find(setText + "\nIN SET: "), std::string::npos);
    // The closing rule is ten dashes between two newlines, 12 characters in all.
    EXPECT_EQ(text.substr(text.size() - 12), "\n----------\n");

    // Clears the field by hand to reach the branch for statements that assign no temporary,
    // without building another unit.
    a->defTemp = nullptr;
    EXPECT_EQ(TestSupport::captureStdout([&] { a->print(); }).find("DEF TEMP: none\n"), 0u);
}

} // namespace

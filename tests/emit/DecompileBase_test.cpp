// The label layout and the fall-through rule, observed through a minimal
// emitter that writes only labels and the jumps it does not leave out.
#include "emit/DecompileBase.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ir/ICR_file.h"

using namespace ICR;

namespace {

// "L<id>:" per label; "goto<id>" for a jump it keeps; "if<true>" and, unless
// the false branch falls through, "else<false>" for a conditional jump.
class LayoutEmitter : public DecompileBase {
public:
    using DecompileBase::DecompileBase;
    using DecompileBase::indentLevel;
    using DecompileBase::labelOrder;
    using DecompileBase::curLabel;

    // Orders the labels first, then visits them in that order, so the text shows the layout as the
    // base class chose it.
    void visit(SUBPROG*) override {
        orderLabels();
        for (LABEL* l : labelOrder) l->accept(this);
        indentLevel = 5;
    }
    void visit(LABEL* n) override {
        // Set before the statements are visited: whether a jump can be left out depends on the
        // label it is being written under, as the test with one JUMP under two labels shows.
        curLabel = n;
        indent(0) << " L" << n->getId() << ":";
        if (n->containsStmts())
            for (StmtBase* s : n->getStmts()) s->accept(this);
    }
    void visit(SEQ* n) override {
        // Either side may be null; one test builds a SEQ without a right part.
        if (n->getLeft()) n->getLeft()->accept(this);
        if (n->getRight()) n->getRight()->accept(this);
    }
    void visit(JUMP* n) override {
        // A jump through an expression has no label id to print, so its kind is tested before the
        // target is asked for.
        if (n->getKind() == DIRECT_EXPR) indent(0) << " goto*";
        else if (!fallsThrough(n)) indent(0) << " goto" << n->getTarget()->getId();
    }
    void visit(CJUMP* n) override {
        indent(0) << " if" << n->getIfTrue()->getId();
        // Just the false branch can be left out; the true one is written whatever comes next.
        if (!fallsThrough(n)) indent(0) << " else" << n->getIfFalse()->getId();
    }
    // The remaining visitors write nothing, so the expected strings hold labels and jumps alone.
    void visit(UNOP*) override {}
    void visit(TEMP*) override {}
    void visit(NAME*) override {}
    void visit(NOP*) override {}
    void visit(MOVE*) override {}
    void visit(MEM*) override {}
    void visit(EXP*) override {}
    void visit(CONST*) override {}
    void visit(CALL*) override {}
    void visit(BUF_TEMP*) override {}
    void visit(BINOP*) override {}
    void emitData(NAME*) override {}
    void emitNamePrototype(NAME*) override {}
    void emitSubprogPrototype(SUBPROG*) override {}
    void emitCallPrototype(CALL*) override {}
};

// An annotation of neither kind the layout uses itself, for the test with a foreign one.
class AnyAnnotation : public TreeAnnotation {};

// The members are initialised in declaration order, and each needs the ones above it: the
// subprogram comes from the unit, the labels from the subprogram. The start label prints as L0 and
// the return label as L1.
struct Layout : ::testing::Test {
    ICR_file unit{true, false, true};
    SUBPROG* s = unit.createSubprog(VOID, "f", false);
    LABEL* l0 = s->getStartLabel();
    LABEL* l1 = s->getReturnLabel();

    // Labels 2 .. n-1, so that ids match indexes.
    std::vector<LABEL*> labels(unsigned n) {
        // Call it once per test: a second call would create further labels, whose ids no longer
        // match their indexes.
        std::vector<LABEL*> v{l0, l1};
        while (v.size() < n) v.push_back(s->createNewLabel(REGULAR_LABEL));
        return v;
    }
    std::string emit() {
        std::ostringstream out;
        LayoutEmitter e(out, true);
        EXPECT_TRUE(e.decompileSubprog(s));
        EXPECT_EQ(e.indentLevel, 0u);
        EXPECT_TRUE(e.labelOrder.empty());
        EXPECT_EQ(e.curLabel, nullptr);
        // The text is buffered, so the string is complete only after this.
        e.flushText();
        return out.str();
    }
    CJUMP* cjump(LABEL* t, LABEL* f) { return new CJUMP(LT, new CONST(1), new CONST(2), t, f); }
};

TEST(Indent, WritesFourBlanksPerStepAndTheTextReachesTheStreamWhenFlushed) {
    std::ostringstream out;
    LayoutEmitter e(out, false);
    e.indent(0);
    e.flushText();
    EXPECT_EQ(out.str(), "");
    e.indent(3) << "x";
    EXPECT_EQ(out.str(), "");
    e.flushText();
    // Three steps of four blanks give twelve blanks before the x.
    EXPECT_EQ(out.str(), "            x");
}

TEST_F(Layout, JumpToReturnLabelFallsThroughAndOthersKeepIdOrder) {
    auto L = labels(5);
    l0->addStmt(new JUMP(l1));
    // The return label moves up because L0 jumps to it; without such a jump it comes last, as in
    // the tests below.
    EXPECT_EQ(emit(), " L0: L1: L2: L3: L4:");
    // The annotations outlast the run: the jump remembers the label it was traced from, and even
    // L3, which no jump names, has one.
    auto* trace = dynamic_cast<DecompileBase::TraceAnnotation*>(l0->getStmts().front()->getAnnotation());
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->fromLabel, l0);
    EXPECT_NE(dynamic_cast<DecompileBase::LABELAnnotation*>(L[3]->getAnnotation()), nullptr);
}

TEST_F(Layout, ConditionalJumpPlacesItsFalseTargetNext) {
    auto L = labels(5);
    l0->addStmt(cjump(L[2], L[4]));   // 4 comes next, 2 by the worklist
    L[4]->addStmt(cjump(L[3], L[2])); // 2 comes next, 3 stays in id order
    L[2]->addStmt(cjump(L[3], L[4])); // 4 is placed already: else is kept
    EXPECT_EQ(emit(), " L0: if2 L4: if3 L2: if3 else4 L3: L1:");
}

TEST_F(Layout, ChainsRunThroughSeqsLeftBeforeRight) {
    auto L = labels(6);
    // The left jump is traced first, and its chain from 3 goes on to 4;
    // a SEQ without a right part ends there.
    l0->addStmt(new SEQ(new SEQ(new JUMP(L[3]), nullptr), new JUMP(L[5])));
    L[3]->addStmt(new JUMP(L[4]));
    // L3 follows L0 and L4 follows L3, so those jumps vanish; goto5 stays because L3 stands in
    // between. L5 still precedes L2, which nothing jumps to.
    EXPECT_EQ(emit(), " L0: goto5 L3: L4: L5: L2: L1:");
}

TEST_F(Layout, AJumpAfterOtherStatementsLeadsTheLayoutOn) {
    auto L = labels(5);
    l0->addStmt(new NOP);
    l0->addStmt(new NOP);
    l0->addStmt(new JUMP(L[4]));
    L[4]->addStmt(new NOP);
    L[4]->addStmt(new SEQ(new NOP, cjump(L[2], L[3])));
    // L4 is pulled up by the last statement of L0, then its false target 3 follows it, and the
    // true target 2 comes after that.
    EXPECT_EQ(emit(), " L0: L4: if2 L3: L2: L1:");
}

TEST_F(Layout, ComputedJumpPlacesNothingAndEmptyLabelsAreKept) {
    auto L = labels(5);
    l0->addStmt(new JUMP(new CONST(0)));
    L[2]->addStmt(new JUMP(L[4]));
    // The computed jump names no label, so the layout goes on in id order with L2, whose own jump
    // brings L4 ahead of L3.
    EXPECT_EQ(emit(), " L0: goto* L2: L4: L3: L1:");
}

TEST_F(Layout, JumpBackToAPlacedLabelIsKept) {
    auto L = labels(3);
    l0->addStmt(new JUMP(L[2]));
    L[2]->addStmt(cjump(L[2], l1));
    EXPECT_EQ(emit(), " L0: L2: if2 L1:");
}

TEST_F(Layout, ForeignAnnotationsCountAsAbsent) {
    auto L = labels(3);
    L[2]->setAnnotation(new AnyAnnotation, true);
    l0->addStmt(new JUMP(L[2]));
    EXPECT_EQ(emit(), " L0: L2: L1:");
}

TEST_F(Layout, ASharedJumpIsOnlyLeftOutAfterItsOwnLabel) {
    auto L = labels(4);
    JUMP* j = new JUMP(L[3]);
    l0->addStmt(j);
    L[2]->addStmt(j);
    // Under L0 the next label is L3 and the jump is left out; under L2 the next one is L1, so the
    // same object has to be written.
    EXPECT_EQ(emit(), " L0: L3: L2: goto3 L1:");
}

TEST_F(Layout, LongChainDoesNotExhaustTheStack) {
    const unsigned n = 200000;
    auto L = labels(n);
    std::ostringstream want;
    want << " L0:";
    l0->addStmt(new JUMP(L[n - 1]));
    // Label i jumps to i - 1 down to label 2, which has no jump and ends the chain. Tracing by
    // recursion would need a level per label.
    for (unsigned i = n - 1; i > 2; --i) L[i]->addStmt(new SEQ(new NOP, new JUMP(L[i - 1])));
    for (unsigned i = n - 1; i >= 2; --i) want << " L" << i << ":";
    want << " L1:";
    EXPECT_EQ(emit(), want.str());
}

} // namespace

/*
 * Handles each label on its own in two steps: generate numbers the statements and annotates them,
 * then rewrite asks those annotations whether a conditional jump can test a comparison directly.
 * The annotations of a label share one list of its MOVEs to temporaries. That list is sorted only
 * once it is complete, and the searches rely on the order, so queries are valid only after
 * generate has finished.
 */
#include "LocalReachingDefs.h"

#include "../ir/TreeSurgery.h"
#include "../ir/TypeFacts.h"

#include <algorithm>
#include <cstdint>

namespace ICR {

namespace {

using StmtAnnotation = LocalReachingDefs::StmtAnnotation;
using MoveAnnotation = LocalReachingDefs::MoveAnnotation;
using LabelDefs = LocalReachingDefs::LabelDefs;
using Def = LabelDefs::Def;

template <class A>
A* annotationOf(TreeBase* n) { return dynamic_cast<A*>(n->getAnnotation()); }

bool isOperandLeaf(ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_TEMP: case NODE_BUF_TEMP: case NODE_CONST: case NODE_NAME: return true;
    default: return false;
    }
}

TEMP* assignedTemp(MOVE* m) {
    return m->getDst()->getNodeType() == NODE_TEMP ? static_cast<TEMP*>(m->getDst()) : nullptr;
}

// By temporary (as an unsigned address, like Set), then by position.
bool defBefore(const Def& a, const Def& b) {
    const uintptr_t ta = reinterpret_cast<uintptr_t>(a.temp), tb = reinterpret_cast<uintptr_t>(b.temp);
    return ta != tb ? ta < tb : a.position < b.position;
}

} // namespace

// Binary search for the first entry not before (t, position); the entry just ahead of it is the
// answer if it belongs to the same temporary. With MOVEs to t at positions 2 and 5, a query at 5
// gives the one at 2, because a MOVE at the queried position itself does not count.
MOVE* LabelDefs::lastBefore(TEMP* t, unsigned position) const {
    auto it = std::lower_bound(defs.begin(), defs.end(), Def{t, position, nullptr}, defBefore);
    if (it == defs.begin() || (it - 1)->temp != t) return nullptr;
    return (it - 1)->move;
}

Set LabelDefs::allBefore(unsigned position) const {
    Set reaching;
    for (size_t i = 0; i < defs.size(); ++i) {
        const Def& d = defs[i];
        // Neighbours in the sorted list decide this: an entry is overtaken only if the next one
        // has the same temporary and also lies before the position. With MOVEs at 2 and 5,
        // position 4 selects the first and position 6 the second.
        const bool lastOfItsTemp = i + 1 == defs.size() || defs[i + 1].temp != d.temp ||
                                   defs[i + 1].position >= position;
        if (d.position < position && lastOfItsTemp) reaching.insert(d.move);
    }
    return reaching;
}

Set LabelDefs::othersTo(TEMP* t, MOVE* except) const {
    Set others;
    for (const Def& d : defs)
        if (d.temp == t && d.move != except) others.insert(d.move);
    return others;
}

Set MoveAnnotation::genSet() const {
    Set gen;
    if (assignedTemp(move)) gen.insert(move);
    return gen;
}

// A MOVE whose destination is not a TEMP kills nothing, hence the empty set.
Set MoveAnnotation::killSet() const {
    TEMP* t = assignedTemp(move);
    return t ? labelDefs->othersTo(t, move) : Set();
}

LocalReachingDefs::LocalReachingDefs(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    subprog->accept(this);
}

void LocalReachingDefs::visit(LABEL* n) {
    collectLeaves(n, leaves);
    if (leaves.empty()) return;
    generate();
    rewrite();
}

// Every statement starts from fresh facts, so that a second run never sees
// definitions that are no longer in the tree.
void LocalReachingDefs::generate() {
    auto* labelDefs = new LabelDefs;
    unsigned position = 0;
    for (const StmtSlot& slot : leaves) {
        StmtBase* s = slot.stmt;
        // Skipped statements get neither a number nor fresh facts, so positions stay consecutive
        // over the rest.
        if (!takesPartInDataFlow(s)) continue;
        StmtAnnotation* facts;
        if (s->getNodeType() == NODE_MOVE) {
            auto* move = static_cast<MOVE*>(s);
            auto* moveFacts = new MoveAnnotation;
            moveFacts->move = move;
            if (TEMP* t = assignedTemp(move)) labelDefs->defs.push_back({t, position, move});
            facts = moveFacts;
        } else {
            facts = new StmtAnnotation;
        }
        facts->labelDefs = labelDefs;
        // The number is the one already stored in the MOVE's list entry. So a MOVE is absent from
        // its own inSet, which asks for entries before position, but present in its outSet, which
        // asks before position + 1.
        facts->position = position++;
        s->setAnnotation(facts, true);
    }
    std::sort(labelDefs->defs.begin(), labelDefs->defs.end(), defBefore);
}

// Only a jump that is a child of a SEQ can be put in place.
void LocalReachingDefs::rewrite() {
    for (const StmtSlot& slot : leaves) {
        if (slot.stmt->getNodeType() != NODE_CJUMP) continue;
        StmtAnnotation* facts = annotationOf<StmtAnnotation>(slot.stmt);
        facts->replacement = replacementFor(static_cast<CJUMP*>(slot.stmt));
        if (!facts->replacement || !slot.parent) continue;
        if (slot.isLeft)
            TreeSurgery::replaceLeft(slot.parent, facts->replacement);
        else
            TreeSurgery::replaceRight(slot.parent, facts->replacement);
    }
}

// CJUMP(EQ/NE, t, CONST 0/1) after t := BINOP(rel, a, b), with a and b
// unchanged since, tests the relation itself. The negated forms are used
// only for integer operands: with a NaN both a relation and its negation
// are false.
StmtBase* LocalReachingDefs::replacementFor(CJUMP* jump) {
    ExprBase* left = jump->getLeft();
    ExprBase* right = jump->getRight();
    const BinopKind rel = jump->getRelOp();
    if (left->getNodeType() != NODE_TEMP || right->getNodeType() != NODE_CONST) return nullptr;
    if (rel != EQ && rel != NE) return nullptr;
    StmtAnnotation* facts = annotationOf<StmtAnnotation>(jump);
    // Null when the temporary was not assigned earlier in this label; its value then comes from
    // elsewhere and the jump stays.
    MOVE* def = facts->reachingDef(static_cast<TEMP*>(left));
    if (!def || def->getSrc()->getNodeType() != NODE_BINOP) return nullptr;
    BINOP* test = static_cast<BINOP*>(def->getSrc());
    const BinopKind op = test->getOp();
    if (!binopFacts(op).isRelation || !isOperandLeaf(test->getLeft()) || !isOperandLeaf(test->getRight()))
        return nullptr;
    const StmtAnnotation* defFacts = annotationOf<StmtAnnotation>(def);
    for (ExprBase* operand : {test->getLeft(), test->getRight()}) {
        if (operand->getNodeType() != NODE_TEMP) continue;
        TEMP* t = static_cast<TEMP*>(operand);
        // Comparing the MOVEs that reach both places shows whether the operand was reassigned; two
        // nulls mean it still holds its value from label entry. For t := t < 5 the jump sees this
        // very MOVE while the MOVE sees an earlier one or null, so the rewrite is refused.
        if (defFacts->reachingDef(t) != facts->reachingDef(t)) return nullptr;
    }
    const long long value = static_cast<CONST*>(right)->getIValue();
    if (value != 0 && value != 1) return nullptr;
    // EQ 0 and NE 1 ask whether the relation failed, so they negate; EQ 1 and NE 0 keep it. For NE
    // 1 both comparisons are false, which makes them equal and negate true.
    const bool negate = (rel == EQ) == (value == 0);
    if (negate && (test->getLeft()->isFloatType() || test->getRight()->isFloatType())) return nullptr;
    return new CJUMP(negate ? CJUMP::notRel(op) : op, test->getLeft(), test->getRight(),
                     jump->getIfTrue(), jump->getIfFalse());
}

} // namespace ICR

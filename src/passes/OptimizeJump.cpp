/*
 * Sweeps one subprogram until a sweep changes nothing, then frees the regular labels whose
 * reference count ended at zero. A sweep counts label references, follows redirections and puts
 * JUMPs in place of decided CJUMPs. Such an edit sets `changed`, because the counts of that sweep
 * no longer match the tree; only the last, quiet sweep gives counts that freeing can rely on.
 */
#include "OptimizeJump.h"

#include "../ir/TreeSurgery.h"

#include "ConstArith.h"

namespace ICR {

namespace {

using LABELAnnotation = OptimizeJump::LABELAnnotation;
using CJUMPAnnotation = OptimizeJump::CJUMPAnnotation;

LABELAnnotation* countOf(LABEL* l) { return dynamic_cast<LABELAnnotation*>(l->getAnnotation()); }
CJUMPAnnotation* decisionOf(StmtBase* s) { return dynamic_cast<CJUMPAnnotation*>(s->getAnnotation()); }

} // namespace

OptimizeJump::OptimizeJump(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    phase = REWRITE;
    for (const auto& entry : subprog->getAllLabels()) entry.second->setAnnotation(new LABELAnnotation, true);
    changed = true;
    // Say regular label 5 is named only as the false target of a CJUMP in a SEQ that tests 1 = 1.
    // Sweep one counts 1, then puts in a JUMP to the true label; sweep two counts 0 and changes
    // nothing, so label 5 is freed.
    while (changed) {
        for (const auto& entry : subprog->getAllLabels())
            if (entry.second->getKind() == REGULAR_LABEL) countOf(entry.second)->count = 0;
        changed = false;
        subprog->accept(this);
    }
    phase = FINAL;
    freeDeadLabels();
}

// A constant jump is put in place of its CJUMP as soon as the CJUMP has been
// decided; a CJUMP that stands directly in a label's list keeps its place.
void OptimizeJump::visit(LABEL* n) {
    collectLeaves(n, leaves);
    for (const StmtSlot& slot : leaves) {
        slot.stmt->accept(this);
        if (!slot.parent || slot.stmt->getNodeType() != NODE_CJUMP) continue;
        CJUMPAnnotation* decision = decisionOf(slot.stmt);
        if (!decision) continue;
        if (slot.isLeft)
            TreeSurgery::replaceLeft(slot.parent, decision->jump);
        else
            TreeSurgery::replaceRight(slot.parent, decision->jump);
        // The leaves were collected before this replacement, so the new JUMP is first visited, and
        // its target counted, in the next sweep.
        changed = true;
    }
}

// Counts one reference to `l`, or answers the label it is redirected to.
LABEL* OptimizeJump::reference(LABEL* l) {
    LABELAnnotation* facts = countOf(l);
    if (!facts) return nullptr;
    // A redirected reference is not counted here: the caller swaps the target, and the next sweep
    // counts it on the new label.
    if (facts->replacement) {
        changed = true;
        return facts->replacement;
    }
    ++facts->count;
    return nullptr;
}

void OptimizeJump::visit(JUMP* n) {
    AllVisitor::visit(n);
    if (n->getKind() != DIRECT_LABEL) return;
    if (LABEL* to = reference(n->getTarget())) TreeSurgery::replaceTarget(n, to);
}

void OptimizeJump::visit(CJUMP* n) {
    AllVisitor::visit(n);
    if (LABEL* to = reference(n->getIfTrue())) TreeSurgery::replaceIfTrue(n, to);
    if (LABEL* to = reference(n->getIfFalse())) TreeSurgery::replaceIfFalse(n, to);
    // Comes after the redirections, so that the new JUMP gets the current targets. A CJUMP that
    // keeps its place is met again in each sweep; deciding it anew would set `changed` every time
    // and the loop would not end.
    if (!decisionOf(n)) evaluate(n);
}

void OptimizeJump::visit(NAME* n) {
    AllVisitor::visit(n);
    if (!n->isLabelRef()) return;
    if (LABEL* to = reference(n->getLabelRef())) TreeSurgery::replaceLabelRef(n, to);
}

// A comparison involving a POINTER or VOID constant is not decided here.
void OptimizeJump::evaluate(CJUMP* n) {
    if (n->getLeft()->getNodeType() != NODE_CONST || n->getRight()->getNodeType() != NODE_CONST) return;
    const int holds = compareConsts(n->getRelOp(), static_cast<CONST*>(n->getLeft()),
                                    static_cast<CONST*>(n->getRight()));
    if (holds < 0) return;
    CJUMPAnnotation* decision = new CJUMPAnnotation;
    decision->jump = new JUMP(holds ? n->getIfTrue() : n->getIfFalse());
    decision->direction = holds ? 1 : -1;
    n->setAnnotation(decision, true);
    changed = true;
}

void OptimizeJump::freeDeadLabels() {
    // Counts are not lowered as labels go, so a label referenced only from one freed here stays.
    // The copy keeps the loop independent of the table while labels are freed.
    const SUBPROG::LabelTable labels(subprog->getAllLabels());
    for (const auto& entry : labels) {
        LABEL* l = entry.second;
        LABELAnnotation* facts = countOf(l);
        if (l->getKind() != REGULAR_LABEL || !facts || facts->count != 0) continue;
        optimizedOut.push_back(l->getId());
        subprog->freeDeadLabel(l);
    }
}

void OptimizeJump::reportOptimizedOut(std::ostream& out) const {
    for (unsigned id : optimizedOut)
        out << "OptimizeJump: SUBPROG " << subprog->getName() << " LABEL " << id << " optimized out"
            << std::endl;
}

} // namespace ICR

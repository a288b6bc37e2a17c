/*
 * Walks the leaf statements of each label and tallies label references as annotations on the
 * labels referred to. The visits for jumps and names all report to record, which relies on
 * currentLabel being set before the statements are visited. An annotation also marks a label as
 * already listed, so a stale one would keep it out of the referenced list.
 */
#include "MergeBlocks.h"

namespace ICR {

namespace {

MergeBlocks::LABELAnnotation* factsOf(LABEL* l) {
    return dynamic_cast<MergeBlocks::LABELAnnotation*>(l->getAnnotation());
}

} // namespace

// Counts left by an earlier run would be added to, so they go first.
MergeBlocks::MergeBlocks(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    for (const auto& entry : subprog->getAllLabels())
        if (factsOf(entry.second)) entry.second->setAnnotation(nullptr, true);
    subprog->accept(this);
}

void MergeBlocks::visit(LABEL* n) {
    currentLabel = n;
    collectLeaves(n, leaves);
    for (const StmtSlot& slot : leaves) slot.stmt->accept(this);
}

void MergeBlocks::visit(JUMP* n) {
    AllVisitor::visit(n);
    if (n->getKind() == DIRECT_LABEL) record(n->getTarget(), true, n);
}

void MergeBlocks::visit(CJUMP* n) {
    AllVisitor::visit(n);
    // A jump with the same label on both sides counts as two references.
    record(n->getIfTrue(), false, nullptr);
    record(n->getIfFalse(), false, nullptr);
}

void MergeBlocks::visit(NAME* n) {
    AllVisitor::visit(n);
    if (n->isLabelRef()) record(n->getLabelRef(), false, nullptr);
}

void MergeBlocks::record(LABEL* l, bool byJump, JUMP* jump) {
    if (LABELAnnotation* facts = factsOf(l)) {
        // The referrer and jump stay those of the first reference, so jump can be set even when
        // onlyJumps has turned false.
        ++facts->count;
        if (!byJump) facts->onlyJumps = false;
        return;
    }
    LABELAnnotation* facts = new LABELAnnotation;
    facts->referrer = currentLabel;
    facts->jump = jump;
    facts->onlyJumps = byJump;
    facts->count = 1;
    l->setAnnotation(facts, true);
    referenced.push_back(l);
}

} // namespace ICR

#include "RemoveDeadStmts.h"

#include "../ir/TreeSurgery.h"

#include "ExprQueries.h"
#include "LivenessAnalysis.h"

namespace ICR {

RemoveDeadStmts::RemoveDeadStmts(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    subprog->accept(this);
}

// Only a child of a SEQ can be dropped; a dead MOVE that stands in the
// label's own list stays, and its mark goes no further.
void RemoveDeadStmts::visit(LABEL* n) {
    collectLeaves(n, leaves);
    for (const StmtSlot& slot : leaves) {
        dead = false;
        slot.stmt->accept(this);
        if (!dead || !slot.parent) continue;
        if (slot.isLeft)
            TreeSurgery::replaceLeft(slot.parent, nullptr);
        else
            TreeSurgery::replaceRight(slot.parent, nullptr);
    }
    dead = false;
}

void RemoveDeadStmts::visit(MOVE* n) { dead = isDead(n); }

// A source that calls a function keeps its MOVE, wherever the call sits in
// it: the call's effect is part of the program.
bool RemoveDeadStmts::isDead(MOVE* n) const {
    ExprBase* dst = n->getDst();
    if (dst->getNodeType() != NODE_TEMP && dst->getNodeType() != NODE_BUF_TEMP) return false;
    LivenessAnnotation* facts = dynamic_cast<LivenessAnnotation*>(n->getAnnotation());
    if (!facts || facts->outSet.contains(dst)) return false;
    if (dst == subprog->getReturnTemp()) return false;
    return !containsCall(n->getSrc());
}

} // namespace ICR

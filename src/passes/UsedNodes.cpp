#include "UsedNodes.h"

#include <iterator>
#include <vector>

namespace ICR {

// The base is given no root: its default-only walk would find nothing.
UsedNodes::UsedNodes(TreeBase* root, NodeMap* used)
    : AllVisitor(nullptr), used(used), nextHint(used->end()) {
    if (root) root->accept(this);
}

// Argument temporaries count as used even when no statement mentions them:
// they are part of the subprogram's signature.
void UsedNodes::visit(SUBPROG* n) {
    AllVisitor::visit(n);
    const std::vector<TEMP*> temps(n->getAllTemps().begin(), n->getAllTemps().end());
    for (TEMP* t : temps)
        if (t->getType() == ARGUMENT_TEMP) t->accept(this);
}

// A node always enters with the value of its own kind, so keeping an entry
// that is already there is the same as writing it again. Nodes come from a
// bump arena and the walk meets most new ones in creation order, that is in
// ascending address order: hinting right after the previous new entry makes
// those insertions cost constant time instead of a search of the whole map.
void UsedNodes::enter(TreeBase* n, NodeType role) {
    if (!entered.insert(n)) return;
    size_t before = used->size();
    NodeMap::iterator at = used->emplace_hint(nextHint, n, role);
    if (used->size() != before) nextHint = std::next(at);
}

void UsedNodes::visit(LABEL* n) {
    AllVisitor::visit(n);
    enter(n, NODE_LABEL);
}

void UsedNodes::visit(CALL* n) {
    AllVisitor::visit(n);
    enter(n, NODE_CALL);
}

void UsedNodes::visit(TEMP* n) { enter(n, NODE_TEMP); }

// A buffer is recorded in the role of a temporary; readers ask the node
// itself for its kind.
void UsedNodes::visit(BUF_TEMP* n) { enter(n, NODE_TEMP); }

} // namespace ICR

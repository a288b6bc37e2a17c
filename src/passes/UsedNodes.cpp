#include "UsedNodes.h"

#include <vector>

namespace ICR {

// The base is given no root: its default-only walk would find nothing.
UsedNodes::UsedNodes(TreeBase* root, NodeMap* used) : AllVisitor(nullptr), used(used) {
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

void UsedNodes::visit(LABEL* n) {
    AllVisitor::visit(n);
    used->emplace(n, NODE_LABEL);
}

void UsedNodes::visit(CALL* n) {
    AllVisitor::visit(n);
    (*used)[n] = NODE_CALL;
}

void UsedNodes::visit(TEMP* n) { (*used)[n] = NODE_TEMP; }

// A buffer is recorded in the role of a temporary; readers ask the node
// itself for its kind.
void UsedNodes::visit(BUF_TEMP* n) { (*used)[n] = NODE_TEMP; }

} // namespace ICR

#include "StmtLeaves.h"

namespace ICR {

bool holdsStmts(LABEL* label) {
    return label->containsStmts() && !label->getStmts().empty();
}

bool takesPartInDataFlow(StmtBase* s) {
    switch (s->getNodeType()) {
    case NODE_MOVE: case NODE_EXP: case NODE_JUMP: case NODE_CJUMP: return true;
    default: return false;
    }
}

namespace {

// Depth-first, left before right, with an explicit stack of pending right
// children so the depth of the SEQ tree does not matter.
void collectTree(StmtBase* root, std::vector<StmtSlot>& out, std::vector<StmtSlot>& pending) {
    pending.push_back({root, nullptr, false});
    while (!pending.empty()) {
        StmtSlot slot = pending.back();
        pending.pop_back();
        while (slot.stmt && slot.stmt->getNodeType() == NODE_SEQ) {
            SEQ* seq = static_cast<SEQ*>(slot.stmt);
            if (seq->getRight()) pending.push_back({seq->getRight(), seq, false});
            slot = {seq->getLeft(), seq, true};
        }
        if (slot.stmt) out.push_back(slot);
    }
}

} // namespace

void collectLeaves(LABEL* label, std::vector<StmtSlot>& out) {
    out.clear();
    if (!holdsStmts(label)) return;
    std::vector<StmtSlot> pending;
    for (StmtBase* s : label->getStmts()) collectTree(s, out, pending);
}

} // namespace ICR

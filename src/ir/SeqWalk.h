// The walk every consumer of statements shares: the parts of a SEQ tree in
// execution order, without recursion. Front ends build a label as one SEQ
// chain of any length (and nothing bounds a left-nested tree either), so a
// recursion per SEQ link could exhaust the stack; an explicit stack cannot.
#pragma once

#include <vector>

#include "Stmt.h"

namespace ICR {

// Calls `leaf(s)` for every statement of the tree `root` that is not a SEQ,
// left part before right part, and `seqDone(q)` for every SEQ once both its
// parts are done (so the root's comes last). Absent parts are skipped. A
// part is read only when the walk reaches it, so `leaf` may rewrite the
// parts still to come.
template <class Leaf, class SeqDone>
void walkSeqTree(StmtBase* root, Leaf&& leaf, SeqDone&& seqDone) {
    struct Frame {
        SEQ* seq;
        int partsDone;
    };
    std::vector<Frame> open;
    auto enter = [&](StmtBase* s) {
        if (!s) return;
        if (s->getNodeType() == NODE_SEQ)
            open.push_back({static_cast<SEQ*>(s), 0});
        else
            leaf(s);
    };
    enter(root);
    while (!open.empty()) {
        Frame& top = open.back();
        SEQ* seq = top.seq;
        if (top.partsDone == 2) {
            open.pop_back();
            seqDone(seq);
            continue;
        }
        StmtBase* part = top.partsDone++ == 0 ? seq->getLeft() : seq->getRight();
        enter(part);
    }
}

template <class Leaf>
void walkSeqTree(StmtBase* root, Leaf&& leaf) {
    walkSeqTree(root, leaf, [](SEQ*) {});
}

} // namespace ICR

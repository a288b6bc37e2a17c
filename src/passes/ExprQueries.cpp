/*
 * Answers yes-or-no questions about an expression tree through one shared search that stops at the
 * first node a predicate accepts; the root itself is tested, and a null root gives false.
 */
#include "ExprQueries.h"

#include <vector>

namespace ICR {

namespace {

// Whether any node of the tree below `root` satisfies `hit`; an explicit
// stack keeps deep operand chains off the call stack.
template <class Hit>
bool anyNode(ExprBase* root, Hit hit) {
    std::vector<ExprBase*> pending{root};
    while (!pending.empty()) {
        ExprBase* e = pending.back();
        pending.pop_back();
        // Children are pushed unchecked, so this one test covers absent ones such as a missing
        // function pointer.
        if (!e) continue;
        if (hit(e)) return true;
        switch (e->getNodeType()) {
        case NODE_BINOP:
            pending.push_back(static_cast<BINOP*>(e)->getLeft());
            pending.push_back(static_cast<BINOP*>(e)->getRight());
            break;
        case NODE_UNOP: pending.push_back(static_cast<UNOP*>(e)->getExpr()); break;
        case NODE_MEM: pending.push_back(static_cast<MEM*>(e)->getExpr()); break;
        case NODE_CALL: {
            CALL* call = static_cast<CALL*>(e);
            pending.push_back(call->getFunctionPointer());
            pending.insert(pending.end(), call->getArgs().begin(), call->getArgs().end());
            break;
        }
        case NODE_NAME: {
            const auto& elems = static_cast<NAME*>(e)->getList();
            pending.insert(pending.end(), elems.begin(), elems.end());
            break;
        }
        // Treated as leaves. An expression kind with operands needs its own case, or they go
        // unsearched.
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool containsCall(ExprBase* e) {
    return anyNode(e, [](ExprBase* n) { return n->getNodeType() == NODE_CALL; });
}

// Matches by node identity, so a different TEMP object never counts.
bool readsTemp(ExprBase* e, TEMP* t) {
    return anyNode(e, [t](ExprBase* n) { return n == t; });
}

} // namespace ICR

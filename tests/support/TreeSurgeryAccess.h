// The tests' own grant of the private tree-surgery operations (the node
// classes befriend this struct). Defined once here, so that every test file
// that needs it shares one definition.
#pragma once

#include <vector>

#include "ir/SUBPROG.h"

namespace ICR {

struct TreeSurgeryAccess {
    static void replaceArgs(CALL* c, const std::vector<ExprBase*>& v) { c->replaceArgs(v); }
    static void replaceExpr(MEM* m, ExprBase* e) { m->replaceExpr(e); }
    // Rewrites a label's list into a single right-nested SEQ chain, the
    // shape the optimization passes rewrite; the label's flags stay.
    static void chainStatements(LABEL* l) {
        if (l->stmts.size() < 2) return;
        StmtBase* tail = nullptr;
        for (auto it = l->stmts.rbegin(); it != l->stmts.rend(); ++it) tail = tail ? new SEQ(*it, tail) : *it;
        l->stmts.clear();
        l->stmts.push_back(tail);
    }
};

} // namespace ICR

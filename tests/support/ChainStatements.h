// Tree rewrites that only the library's own tests do.
#pragma once

#include "ir/TreeSurgery.h"

namespace ICR {

// Rewrites a label's list into a single right-nested SEQ chain, the shape
// the optimization passes rewrite; the label's flags stay.
inline void chainStatements(LABEL* l) {
    const LABEL::StmtList& stmts = l->getStmts();
    if (stmts.size() < 2) return;
    StmtBase* tail = nullptr;
    for (auto it = stmts.rbegin(); it != stmts.rend(); ++it) tail = tail ? new SEQ(*it, tail) : *it;
    TreeSurgery::replaceStmts(l, tail);
}

} // namespace ICR

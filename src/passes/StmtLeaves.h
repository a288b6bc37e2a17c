// The leaf statements of a basic block in execution order, each with the
// place it occupies. The passes work on labels whose statements are trees of
// SEQs; a label whose list holds several top-level statements is read as if
// they formed a right-nested SEQ chain. The walk keeps its own stack, so a
// SEQ chain as long as the label's whole code cannot exhaust the call stack.
#pragma once

#include <vector>

#include "../ir/Export.h"
#include "../ir/Stmt.h"

namespace ICR {

struct StmtSlot {
    StmtBase* stmt;  // never a SEQ, never null
    SEQ* parent;     // null for a statement that stands in the label's list
    bool isLeft;     // which child of `parent` it is
};

// Whether the label's statements are part of the program (the default walk
// and the emitters look at them only then).
VORNICR_API bool holdsStmts(LABEL* label);

// Whether a leaf statement takes part in the data-flow analyses: a MOVE,
// EXP, JUMP or CJUMP (a NOP does not).
VORNICR_API bool takesPartInDataFlow(StmtBase* s);

// Replaces `out` with the leaves of `label`: top-level statements in list
// order, each SEQ left child before right child; null children are skipped.
VORNICR_API void collectLeaves(LABEL* label, std::vector<StmtSlot>& out);

} // namespace ICR

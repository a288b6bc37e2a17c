// Questions the passes ask about an expression tree before they move,
// merge or drop it.
#pragma once

#include "../ir/Expr.h"

namespace ICR {

// Whether evaluating `e` calls a function (whose effect must not be lost).
bool containsCall(ExprBase* e);

// Whether evaluating `e` reads temporary `t`.
bool readsTemp(ExprBase* e, TEMP* t);

} // namespace ICR

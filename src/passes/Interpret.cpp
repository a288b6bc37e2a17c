/*
 * Hands one label to a constant folder and keeps the expression queried.
 */
#include "Interpret.h"

namespace ICR {

Interpret::Interpret(SUBPROG* subprog, LABEL* const& label, ExprBase* queriedExpr)
    : subprog(subprog), queriedExpr(queriedExpr), folder(new OptimizeConst(subprog, label)) {}

} // namespace ICR

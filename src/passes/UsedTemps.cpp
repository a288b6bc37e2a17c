#include "UsedTemps.h"

namespace ICR {

// The base is given no root: its default-only walk would find nothing.
UsedTemps::UsedTemps(SUBPROG* s) : AllVisitor(nullptr) { s->accept(this); }

void UsedTemps::visit(CALL* n) {
    AllVisitor::visit(n);
    if (seenCalls.insert(n)) calls.push_back(n);
}

void UsedTemps::visit(TEMP* n) { temps.insert(n); }

void UsedTemps::visit(BUF_TEMP* n) { temps.insert(n); }

} // namespace ICR

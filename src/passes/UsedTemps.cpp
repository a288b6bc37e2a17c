#include "UsedTemps.h"

namespace ICR {

// The base is given no root: its default-only walk would find nothing.
UsedTemps::UsedTemps(SUBPROG* s) : AllVisitor(nullptr) {
    size_t members = s->getAllTemps().size();
    for (TEMP* t : s->getAllTemps()) own.add(t, members);
    used.assign(own.size(), 0);
    s->accept(this);
}

void UsedTemps::note(TEMP* t) {
    if (own.holds(t))
        used[t->getId()] = 1;
    else
        others.insert(t);
}

void UsedTemps::visit(CALL* n) {
    AllVisitor::visit(n);
    if (seenCalls.insert(n)) calls.push_back(n);
}

void UsedTemps::visit(TEMP* n) { note(n); }

void UsedTemps::visit(BUF_TEMP* n) { note(n); }

} // namespace ICR

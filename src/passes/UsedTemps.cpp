#include "UsedTemps.h"

namespace ICR {

// The base is given no root: its default-only walk would find nothing.
UsedTemps::UsedTemps(SUBPROG* s) : AllVisitor(nullptr) {
    size_t members = s->getAllTemps().size();
    for (TEMP* t : s->getAllTemps()) own.add(t, members);
    used.assign(own.size(), 0);
    s->accept(this);
}

// Another subprogram's temporary is the rare case, kept out of the way so
// that noting one of its own saves no registers.
void UsedTemps::note(TEMP* t) {
    if (own.holds(t))
        used[t->getId()] = 1;
    else
        noteOther(t);
}

[[gnu::noinline]] void UsedTemps::noteOther(TEMP* t) { others.insert(t); }

void UsedTemps::visit(CALL* n) {
    AllVisitor::visit(n);
    calls.push_back(n);
}

void UsedTemps::visit(TEMP* n) { note(n); }

void UsedTemps::visit(BUF_TEMP* n) { note(n); }

} // namespace ICR

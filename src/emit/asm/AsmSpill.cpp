// Spilling: when a statement needs more registers than there are, values
// that wait for a sibling operand go to spill slots below the locals and
// come back when the operator that combines them is written.
#include "AsmModel.h"

#include <algorithm>

namespace ICR {

namespace {

std::string spillOperand(bool byte, int offset) {
    return std::string(byte ? "BYTE PTR " : "DWORD PTR ") + std::to_string(offset) + "[ebp]";
}

} // namespace

// A family can be given up when every node it holds is a waiting value
// (saved before the register goes) or a temporary cached there and not in
// use by the statement (its slot is up to date).
bool DecompileASM::spillable(unsigned family) const {
    bool waiting = false;
    for (uint32_t slots = takenSlots; slots != 0; slots &= slots - 1) {
        ExprAnnotation* a = holderAnn[__builtin_ctz(slots)];
        if (dwordView(a->reg) != family) continue;
        if (isWaiting(a))
            waiting = true;
        else if (!a->temp || a->pinned)
            return false;
    }
    return waiting;
}

// Drops one holding; a waiting value that exists only in its register is
// first stored in the spill slot of its depth.
void DecompileASM::spillHolder(unsigned slot) {
    ExprAnnotation* a = holderAnn[slot];
    NodeType kind = a->kind;
    if (isWaiting(a) && kind != NODE_TEMP && kind != NODE_CONST) {
        unsigned depth = a->parkedAt - 1;
        spillSlots = std::max(spillSlots, depth + 1);
        int offset = -static_cast<int>(spillBase + 4 * (depth + 1));
        bool byte = inClass(a->reg, BYTE_CLASS) && !a->indirect;
        unsigned view = byte ? a->reg : regOfWidth(a->reg, DWORD_CLASS);
        line("mov ", spillOperand(byte, offset), ", ", regName(view, false));
        a->spillOffset = offset;
        a->spilledFrom = a->reg;
        a->spilledIndirect = a->indirect;
    }
    evictSlot(slot);
}

// Frees a register of class w by spilling the outermost waiting value that
// can give its register up; false when none can.
bool DecompileASM::spillParked(WidthClass w) {
    while (spillCursor < parked.size() && annotationOf(parked[spillCursor])->reg == NO_REGISTER) ++spillCursor;
    for (size_t k = spillCursor; k < parked.size(); ++k) {
        ExprAnnotation* a = annotationOf(parked[k]);
        if (a->reg == NO_REGISTER) continue;
        unsigned family = regOfWidth(a->reg, DWORD_CLASS);
        if (regOfWidth(family, w) == NO_REGISTER || !spillable(family)) continue;
        forEachSlot(takenSlots, [&](unsigned i) {
            if (dwordView(holderAnn[i]->reg) == family) spillHolder(i);
        });
        setRegBusy(family, false);
        return true;
    }
    return false;
}

// Visits next while the waiting value is parked; returns next's annotation.
DecompileASM::ExprAnnotation* DecompileASM::acceptParked(ExprBase* next, ExprBase* waiting) {
    WaitingValue wait(*this, waiting);
    return visitedOperand(next);
}

void DecompileASM::reload(ExprBase* e) {
    ExprAnnotation* a = annotationOf(e);
    bool byte = inClass(a->spilledFrom, BYTE_CLASS) && !a->spilledIndirect;
    unsigned r = byte ? allocByteRegister() : allocDwordRegister();
    line("mov ", regName(r, false), ", ", spillOperand(byte, a->spillOffset));
    a->spillOffset = 0;
    a->spilledFrom = NO_REGISTER;
    bindRegister(e, r, a->spilledIndirect);
}

// An operand consumed by its operator gives its register back, unless the
// register holds another value of the statement. When the register now
// holds the result, the result is its only value (a temporary may stay
// cached there until the result overwrites it).
void DecompileASM::releaseHeld(ExprBase* e, ExprAnnotation* a, unsigned keep) {
    unsigned family = regOfWidth(a->reg, DWORD_CLASS);
    if (family == regOfWidth(keep, DWORD_CLASS)) {
        if (a->kind != NODE_TEMP) forget(e);
        return;
    }
    if (!sharedWithOtherValues(family, e)) releaseScratch(family);
}

} // namespace ICR

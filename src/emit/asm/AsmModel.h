// The assembly emitter's register model and what it records on each
// expression node. Internal to the emitter (and its tests): the installed
// DecompileASM.h declares these types without defining them.
#pragma once

#include <string>
#include <typeinfo>

#include "DecompileASM.h"

namespace ICR {

// Register codes: eight byte registers (high and low byte of the a, b, c
// and d families), the 16-bit registers (busy flags only), the 32-bit and
// the 64-bit registers, each group in family order a, b, c, d, di, si, bp,
// sp.
enum DecompileASM::RegCode : unsigned {
    AH = 0, AL, BH, BL, CH, CL, DH, DL,
    AX16 = 16, BX16, CX16, DX16, DI16, SI16, BP16, SP16,
    EAX = 32, EBX, ECX, EDX, EDI, ESI, EBP, ESP,
    RAX = 48, RBX, RCX, RDX, RDI, RSI, RBP, RSP,
    NO_REGISTER = 64
};
static_assert(DecompileASM::NO_REGISTER == DecompileASM::REG_CODES, "one busy flag per register code");

// Width classes of a register view.
enum DecompileASM::WidthClass : unsigned { BYTE_CLASS = 0, HIGH_BYTE_CLASS, DWORD_CLASS, QWORD_CLASS, WIDTH_CLASSES };

// What the emitter knows about one expression node: its stack slot, the
// register that holds it (its address when `indirect`) and its operand
// text when it is not in a register.
class DecompileASM::ExprAnnotation final : public TreeAnnotation {
public:
    explicit ExprAnnotation(int offset) : offset(offset) {}
    ~ExprAnnotation() override = default;

    int offset;
    RegCode reg = NO_REGISTER;
    bool indirect = false;
    bool live = false;
    bool addressBase = false;
    bool pinned = false;
    // Where a spilled value waits: its ebp offset (0: not spilled), the
    // register it came from and whether that held its address.
    int spillOffset = 0;
    RegCode spilledFrom = NO_REGISTER;
    bool spilledIndirect = false;
    // 1 + its depth among the waiting values; 0: not waiting.
    unsigned parkedAt = 0;
    ArenaString text;
};

// ExprAnnotation is final, so comparing the exact type answers what a
// dynamic_cast would, without its walk of the class tree.
inline DecompileASM::ExprAnnotation* DecompileASM::annotationOf(TreeBase* n) {
    TreeAnnotation* a = n->getAnnotation();
    return a && typeid(*a) == typeid(ExprAnnotation) ? static_cast<ExprAnnotation*>(a) : nullptr;
}

inline bool DecompileASM::isWaiting(ExprAnnotation* a) { return a->parkedAt != 0; }

// An indexed memory operand being formed.
struct DecompileASM::IndexedAddress {
    std::string text; // what goes between the brackets
    unsigned left = NO_REGISTER;
    unsigned right = NO_REGISTER;
    unsigned last = NO_REGISTER; // the part register loaded last
};

} // namespace ICR

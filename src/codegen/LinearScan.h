// Linear-scan register allocation over a whole machine function (Poletto
// and Sarkar's, on the intervals of MachineLiveness). A register is given
// only when no physical use of it falls inside the interval, so a value
// that lives across a call lands in a callee-saved register (the call
// clobbers all others) or, when none is left, in a frame slot. When the
// registers run out, the interval that ends last is spilled: whole, to a
// slot of its own, for its whole life.
#pragma once

#include <vector>

#include "MachineIR.h"

namespace ICR {

class MachineLiveness;
class TargetDesc;

struct RegisterAssignment {
    std::vector<int> physOf;    // per virtual register: its register, or -1
    std::vector<int> spillSlot; // per virtual register: its frame slot, or -1
    std::vector<int> usedCalleeSaved; // in register order
};

// Allocates the registers of `f`; spill slots are added to `f`.
RegisterAssignment allocateRegisters(MachineFunction& f, const TargetDesc& target, const MachineLiveness& live);

// Rewrites one instruction at a time to physical registers: a spilled value
// is loaded into one of the target's scratch registers before the
// instruction and stored back after it.
class SpillRewriter {
public:
    SpillRewriter(const MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a)
        : f(f), target(target), a(a) {}

    // Rewrites `m` in place; `before` and `after` receive the spill code
    // (they are cleared first).
    void rewrite(MachineInstr& m, std::vector<MachineInstr>& before, std::vector<MachineInstr>& after) const;

private:
    bool inRegisters(MachineInstr& m) const;
    void addressPart(int& reg, int* nextScratch, std::vector<MachineInstr>& before) const;
    bool hasSpilledRegOperand(const MachineInstr& m, RegClass c) const;

    const MachineFunction& f;
    const TargetDesc& target;
    const RegisterAssignment& a;
};

// Rewrites all of `f` in place with the spill code in its lists (the
// printer rewrites as it writes instead; this is for looking at the result).
void rewriteWithAssignment(MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a);

} // namespace ICR

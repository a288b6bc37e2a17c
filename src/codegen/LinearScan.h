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
    std::vector<int> physOf; // per virtual register: its register, or -1
    // Per virtual register, once some value is spilled (empty before): its
    // frame slot, or -1. Only a spilled value's entry is ever read.
    std::vector<int> spillSlot;
    std::vector<int> usedCalleeSaved; // in register order
    // Per virtual register, its widest read in bytes (MachineLiveness's),
    // kept only when some value is spilled: a narrower write of a spilled
    // value goes to its slot through a whole register.
    std::vector<uint8_t> widestRead;
};

// Allocates the registers of `f`; spill slots are added to `f`.
RegisterAssignment allocateRegisters(MachineFunction& f, const TargetDesc& target, const MachineLiveness& live);

// The spill code of one instruction: loads before it (the parts of a
// memory address, an operand's value, an address folded with `lea`), stores
// after it.
struct SpillCode {
    static constexpr int MAX_BEFORE = 3 * MAX_OPERANDS;
    static constexpr int MAX_AFTER = MAX_OPERANDS;
    MachineInstr before[MAX_BEFORE];
    MachineInstr after[MAX_AFTER];
    int beforeCount = 0;
    int afterCount = 0;
};

// Rewrites one instruction at a time to physical registers. A spilled value
// is read or written in its slot where the instruction's template allows a
// memory operand there (one per instruction); otherwise it is loaded into
// one of the target's scratch registers before the instruction and stored
// back after it.
class SpillRewriter {
public:
    SpillRewriter(const MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a);

    // Rewrites `m` in place; `spill` receives its spill code. Most
    // instructions have each of their virtual registers in a register and
    // are rewritten in one step here; a register that was given one stays
    // rewritten when a spilled one sends `m` on to the spill code.
    void rewrite(MachineInstr& m, SpillCode& spill) const {
        spill.beforeCount = 0;
        spill.afterCount = 0;
        bool spilled = false;
        for (int k = 0; k < m.count; ++k) {
            MachineOperand& o = m.ops[k];
            if (o.kind == MachineOperand::REG) {
                spilled |= !toRegister(o.reg);
            } else if (o.kind == MachineOperand::MEM) {
                spilled |= !toRegister(o.reg);
                spilled |= !toRegister(o.index);
            }
        }
        if (spilled) rewriteSpilled(m, spill);
    }

private:
    // False for a spilled virtual register, which stays as it is.
    bool toRegister(int& reg) const {
        if (reg < FIRST_VIRTUAL) return true;
        int phys = physOf[reg - FIRST_VIRTUAL];
        if (phys < 0) return false;
        reg = phys;
        return true;
    }
    // The target has two per class.
    int scratchReg(RegClass c, int k) const { return scratchRegs[c][k == 0 ? 0 : 1]; }
    void rewriteSpilled(MachineInstr& m, SpillCode& spill) const;
    void foldIntoSlot(MachineInstr& m) const;
    void addressPart(int& reg, int* nextScratch, SpillCode& spill) const;
    bool hasSpilledRegOperand(const MachineInstr& m, RegClass c) const;

    const MachineFunction& f;
    const TargetDesc& target;
    const RegisterAssignment& a;
    const int* physOf;
    int scratchRegs[REG_CLASS_COUNT][2]; // the target's, asked once
};

// Rewrites all of `f` in place with the spill code in its lists (the
// printer rewrites as it writes instead; this is for looking at the result).
void rewriteWithAssignment(MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a);

} // namespace ICR

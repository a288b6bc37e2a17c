// Spill code: each instruction rewritten to the registers the allocator
// gave its virtual registers, a spilled value read or written in its frame
// slot or through one of the target's scratch registers.
#pragma once

#include "LinearScan.h"
#include "MachineIR.h"

namespace ICR {

class TargetDesc;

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

    // Rewrites `m` in place. Most instructions have each of their virtual
    // registers in a register and are rewritten in one step here, and
    // false is returned with `spill` left as it was. Otherwise `spill`
    // receives `m`'s spill code (perhaps none, a value read or written in
    // its slot) and true is returned: a register that was given one stays
    // rewritten when a spilled one sends `m` on to the spill code, told
    // which operands are spilled registers and which are memory.
    bool rewrite(MachineInstr& m, SpillCode& spill) const {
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
        if (!spilled) return false;
        spill.beforeCount = 0;
        spill.afterCount = 0;
        unsigned spilledRegs = 0; // bit k: operand k
        unsigned memoryOps = 0;
        for (int k = 0; k < m.count; ++k) {
            spilledRegs |= unsigned(m.ops[k].isVirtual()) << k;
            memoryOps |= unsigned(m.ops[k].kind == MachineOperand::MEM) << k;
        }
        rewriteSpilled(m, spill, spilledRegs, memoryOps);
        return true;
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
    void rewriteSpilled(MachineInstr& m, SpillCode& spill, unsigned spilledRegs, unsigned memoryOps) const;
    unsigned foldIntoSlot(MachineInstr& m, const InstrTemplate*& t, unsigned spilledRegs) const;
    void throughScratch(MachineInstr& m, const InstrTemplate& t, SpillCode& spill, unsigned spilledRegs,
                        unsigned memoryOps) const;
    void addressParts(MachineInstr& m, unsigned spilledRegs, unsigned memoryOps, int* nextScratch,
                      SpillCode& spill) const;
    void addressPart(int& reg, int* nextScratch, SpillCode& spill) const;

    const MachineFunction& f;
    const TargetDesc& target;
    const int* physOf;
    const int* spillSlot;
    const uint8_t* widestRead;
    size_t widestKnown; // registers widestRead covers
    int scratchRegs[REG_CLASS_COUNT][2]; // the target's, asked once
};

// Rewrites all of `f` in place with the spill code in its lists (the
// printer rewrites as it writes instead; this is for looking at the result).
void rewriteWithAssignment(MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a);

} // namespace ICR

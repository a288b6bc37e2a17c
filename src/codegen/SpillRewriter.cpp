#include "SpillRewriter.h"

#include <vector>

#include "TargetDesc.h"

namespace ICR {

namespace {

// A frame slot as a memory operand; the width is the instruction's, set
// where it is used.
MachineOperand slotOperand(int slot) {
    MachineOperand o;
    o.kind = MachineOperand::MEM;
    o.setSlot(slot);
    return o;
}

} // namespace

SpillRewriter::SpillRewriter(const MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a)
    : f(f), target(target), physOf(a.physOf.data()), spillSlot(a.spillSlot.data()),
      widestRead(a.widestRead.data()), widestKnown(a.widestRead.size()) {
    for (int c = 0; c < REG_CLASS_COUNT; ++c)
        for (int k = 0; k < 2; ++k) scratchRegs[c][k] = target.scratch(static_cast<RegClass>(c), k);
}

// The first spilled register operand that may be memory becomes its slot,
// at the operand's width; the caller sees that nothing of the instruction
// is memory. A register write of 4 bytes clears the upper half, one of 1
// or 2 keeps it; a slot written at that width alone keeps its old upper
// bytes. So a write goes to the slot in place only when no read of the
// value is wider. A copy whose template takes no memory (a whole-register
// copy of the floating class) becomes the target's spill move, which does.
// Returns the spilled register operands left; `t` is `m`'s row.
inline unsigned SpillRewriter::foldIntoSlot(MachineInstr& m, const InstrTemplate*& t, unsigned spilledRegs) const {
    if (t->memory == 0 && (t->flags & FLAG_MOVE) && m.ops[0].isReg() && m.ops[1].isReg()) {
        m = target.spillMove(f.classOf(m.ops[0].isVirtual() ? m.ops[0].reg : m.ops[1].reg), m.ops[0], m.ops[1]);
        t = &target.instrTemplate(m.op);
    }
    for (unsigned candidates = spilledRegs & t->memory; candidates != 0; candidates &= candidates - 1) {
        int k = __builtin_ctz(candidates);
        MachineOperand& o = m.ops[k];
        int v = o.reg - FIRST_VIRTUAL;
        // An assignment made without the widest reads: every write of a
        // spilled value goes through a whole register.
        if ((t->roles[k] & ROLE_DEF) && (static_cast<size_t>(v) >= widestKnown || widestRead[v] > o.width)) continue;
        o = slotOperand(spillSlot[v]).withWidth(o.width);
        return spilledRegs & ~(1u << k);
    }
    return spilledRegs;
}

// The registers given one are rewritten already: what is left are the
// spilled ones (`spilledRegs`, the register operands; or parts of the
// memory operands `memoryOps`), read or written in place where they may
// be, as nearly all are.
void SpillRewriter::rewriteSpilled(MachineInstr& m, SpillCode& spill, unsigned spilledRegs,
                                   unsigned memoryOps) const {
    const InstrTemplate* t = &target.instrTemplate(m.op);
    if (memoryOps == 0) {
        spilledRegs = foldIntoSlot(m, t, spilledRegs);
        if (spilledRegs == 0) return;
    }
    throughScratch(m, *t, spill, spilledRegs, memoryOps);
}

// The spilled values not read or written in place, each loaded into a
// scratch register of its class (`t` is `m`'s row).
[[gnu::noinline]] void SpillRewriter::throughScratch(MachineInstr& m, const InstrTemplate& t, SpillCode& spill,
                                                     unsigned spilledRegs, unsigned memoryOps) const {
    int nextScratch[REG_CLASS_COUNT] = {0, 0};
    if (memoryOps != 0) addressParts(m, spilledRegs, memoryOps, nextScratch, spill);
    for (; spilledRegs != 0; spilledRegs &= spilledRegs - 1) {
        MachineOperand& o = m.ops[__builtin_ctz(spilledRegs)];
        uint8_t roles = t.roles[__builtin_ctz(spilledRegs)];
        int v = o.reg - FIRST_VIRTUAL;
        RegClass c = f.classOf(o.reg);
        MachineOperand reg = MachineOperand::regOp(scratchReg(c, nextScratch[c]++), o.width);
        if (roles & ROLE_USE)
            spill.before[spill.beforeCount++] = target.spillMove(c, reg, slotOperand(spillSlot[v]));
        if (roles & ROLE_DEF) spill.after[spill.afterCount++] = target.spillMove(c, slotOperand(spillSlot[v]), reg);
        o.reg = reg.reg;
    }
}

// The spilled parts of the memory operands, each loaded into a scratch
// register. When both scratch registers hold parts of an address and a
// spilled register operand needs one too, the address is folded into the
// first one.
void SpillRewriter::addressParts(MachineInstr& m, unsigned spilledRegs, unsigned memoryOps, int* nextScratch,
                                 SpillCode& spill) const {
    bool gprOperand = false; // a spilled register operand of the class
    for (unsigned k = spilledRegs; k != 0; k &= k - 1)
        gprOperand |= f.classOf(m.ops[__builtin_ctz(k)].reg) == GPR_CLASS;
    for (; memoryOps != 0; memoryOps &= memoryOps - 1) {
        MachineOperand& o = m.ops[__builtin_ctz(memoryOps)];
        addressPart(o.reg, nextScratch, spill);
        addressPart(o.index, nextScratch, spill);
        if (nextScratch[GPR_CLASS] == 2 && gprOperand) {
            MachineOperand reg = MachineOperand::regOp(scratchReg(GPR_CLASS, 0), 8);
            spill.before[spill.beforeCount++] = target.addressOf(reg, o);
            o.reg = reg.reg;
            o.index = -1;
            o.value = 0;
            o.symbol = -1;
            o.frame = NO_FRAME_BASE;
            nextScratch[GPR_CLASS] = 1;
        }
    }
}

void SpillRewriter::addressPart(int& reg, int* nextScratch, SpillCode& spill) const {
    if (reg < FIRST_VIRTUAL) return;
    int v = reg - FIRST_VIRTUAL;
    MachineOperand scratch = MachineOperand::regOp(scratchReg(GPR_CLASS, nextScratch[GPR_CLASS]++), 8);
    spill.before[spill.beforeCount++] = target.spillMove(GPR_CLASS, scratch, slotOperand(spillSlot[v]));
    reg = scratch.reg;
}

void rewriteWithAssignment(MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a) {
    SpillRewriter rewriter(f, target, a);
    SpillCode spill;
    std::vector<MachineInstr> out;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        out.clear();
        for (MachineInstr m : f.blocks[b].instrs) {
            if (!rewriter.rewrite(m, spill)) {
                out.push_back(m);
                continue;
            }
            out.insert(out.end(), spill.before, spill.before + spill.beforeCount);
            out.push_back(m);
            out.insert(out.end(), spill.after, spill.after + spill.afterCount);
        }
        f.setInstrs(b, out.data(), out.size());
    }
}

} // namespace ICR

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
    : f(f), target(target), a(a), physOf(a.physOf.data()) {
    for (int c = 0; c < REG_CLASS_COUNT; ++c)
        for (int k = 0; k < 2; ++k) scratchRegs[c][k] = target.scratch(static_cast<RegClass>(c), k);
}

// The first spilled register operand that may be memory becomes its slot,
// at the operand's width, when nothing else of the instruction is memory.
// A register write of 4 bytes clears the upper half, one of 1 or 2 keeps
// it; a slot written at that width alone keeps its old upper bytes. So a
// write goes to the slot in place only when no read of the value is wider.
// A copy whose template takes no memory (a whole-register copy of the
// floating class) becomes the target's spill move, which does.
void SpillRewriter::foldIntoSlot(MachineInstr& m) const {
    for (int k = 0; k < m.count; ++k)
        if (m.ops[k].kind == MachineOperand::MEM) return;
    const InstrTemplate* t = &target.instrTemplate(m.op);
    if (t->memory == 0 && (t->flags & FLAG_MOVE) && m.ops[0].isReg() && m.ops[1].isReg()) {
        m = target.spillMove(f.classOf(m.ops[0].isVirtual() ? m.ops[0].reg : m.ops[1].reg), m.ops[0], m.ops[1]);
        t = &target.instrTemplate(m.op);
    }
    for (int k = 0; k < m.count; ++k) {
        MachineOperand& o = m.ops[k];
        if (!((t->memory >> k) & 1) || !o.isVirtual()) continue;
        int v = o.reg - FIRST_VIRTUAL;
        if ((t->roles[k] & ROLE_DEF) && a.widestRead[v] > o.width) continue;
        unsigned width = o.width;
        o = slotOperand(a.spillSlot[v]);
        o.width = static_cast<uint8_t>(width);
        return;
    }
}

// The registers given one are rewritten already: what is left are the
// spilled ones, read or written in place where they may be, the rest
// each loaded into a scratch register of its class.
void SpillRewriter::rewriteSpilled(MachineInstr& m, SpillCode& spill) const {
    int nextScratch[REG_CLASS_COUNT] = {0, 0};
    foldIntoSlot(m);
    const InstrTemplate& t = target.instrTemplate(m.op);
    for (int k = 0; k < m.count; ++k) {
        MachineOperand& o = m.ops[k];
        if (o.kind != MachineOperand::MEM) continue;
        addressPart(o.reg, nextScratch, spill);
        addressPart(o.index, nextScratch, spill);
        // Both scratch registers hold parts of the address, and a spilled
        // register operand needs one too: the address is folded into the
        // first one.
        if (nextScratch[GPR_CLASS] == 2 && hasSpilledRegOperand(m, GPR_CLASS)) {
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
    for (int k = 0; k < m.count; ++k) {
        MachineOperand& o = m.ops[k];
        if (!o.isVirtual()) continue;
        int v = o.reg - FIRST_VIRTUAL;
        RegClass c = f.classOf(o.reg);
        MachineOperand reg = MachineOperand::regOp(scratchReg(c, nextScratch[c]++), o.width);
        if (t.roles[k] & ROLE_USE)
            spill.before[spill.beforeCount++] = target.spillMove(c, reg, slotOperand(a.spillSlot[v]));
        if (t.roles[k] & ROLE_DEF)
            spill.after[spill.afterCount++] = target.spillMove(c, slotOperand(a.spillSlot[v]), reg);
        o.reg = reg.reg;
    }
}

void SpillRewriter::addressPart(int& reg, int* nextScratch, SpillCode& spill) const {
    if (reg < FIRST_VIRTUAL) return;
    int v = reg - FIRST_VIRTUAL;
    MachineOperand scratch = MachineOperand::regOp(scratchReg(GPR_CLASS, nextScratch[GPR_CLASS]++), 8);
    spill.before[spill.beforeCount++] = target.spillMove(GPR_CLASS, scratch, slotOperand(a.spillSlot[v]));
    reg = scratch.reg;
}

bool SpillRewriter::hasSpilledRegOperand(const MachineInstr& m, RegClass c) const {
    for (int k = 0; k < m.count; ++k) {
        const MachineOperand& o = m.ops[k];
        if (o.isVirtual() && f.classOf(o.reg) == c && a.physOf[o.reg - FIRST_VIRTUAL] < 0) return true;
    }
    return false;
}

void rewriteWithAssignment(MachineFunction& f, const TargetDesc& target, const RegisterAssignment& a) {
    SpillRewriter rewriter(f, target, a);
    SpillCode spill;
    std::vector<MachineInstr> out;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        out.clear();
        for (MachineInstr m : f.blocks[b].instrs) {
            rewriter.rewrite(m, spill);
            out.insert(out.end(), spill.before, spill.before + spill.beforeCount);
            out.push_back(m);
            out.insert(out.end(), spill.after, spill.after + spill.afterCount);
        }
        f.setInstrs(b, out.data(), out.size());
    }
}

} // namespace ICR

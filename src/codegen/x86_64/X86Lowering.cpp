// The lowering's frame: blocks in layout order, instructions, registers.
#include "X86Lowering.h"

#include <cstdint>
#include <utility>

#include "../../ir/TypeFacts.h"

namespace ICR {

X86Lowering::X86Lowering(MachineFunction& f, X86LoweringHost& host, unsigned subprogIndex)
    : f(f), host(host), subprogIndex(subprogIndex), pending(f) {}

// The blocks come out in the order the labels are laid out, each IR label
// followed by the blocks its own statements needed, so that a jump to the
// next label can be left out.
void X86Lowering::lowerSubprog(SUBPROG* s, const std::vector<LABEL*>& order) {
    subprog = s;
    f.name = s->getName().c_str();
    layout.assign(order.begin(), order.end());
    labelBlocks.reserve(layout.size());
    layoutBlocks.clear();
    layoutBlocks.reserve(layout.size());
    // A block per label and the entry; those made inside statements add
    // to it.
    f.blocks.reserve(layout.size() + 1);
    startBlock(newBlock(""));
    lowerEntry(s);
    for (layoutIndex = 0; layoutIndex < layout.size(); ++layoutIndex) lowerLabel(layout[layoutIndex], layoutIndex);
    finishBlock();
    patchLabelJumps();
}

void X86Lowering::startBlock(int b) {
    pending.open(static_cast<size_t>(b));
    cur = b;
}

void X86Lowering::finishBlock() { pending.close(); }

const MachineInstr* X86Lowering::lastInstr() const {
    if (!pending.empty()) return &pending.back();
    const auto& instrs = f.blocks[cur].instrs;
    return instrs.empty() ? nullptr : &instrs.back();
}

int X86Lowering::newBlock(std::string label) {
    f.blocks.push_back(MachineBlock{std::move(label), InstrList()});
    return static_cast<int>(f.blocks.size()) - 1;
}

// A block inside one statement's code (a short-circuit operand, a wide
// conversion); its symbol cannot be mistaken for any other.
int X86Lowering::internalBlock() {
    return newBlock(".Lb" + std::to_string(subprogIndex) + "_" + std::to_string(internalCount++));
}

void X86Lowering::jumpToLabel(int op, LABEL* l) {
    emit(op, {MachineOperand::block(-1)});
    fixups.push_back({cur, f.blocks[cur].instrs.size() + pending.size() - 1, l});
}

void X86Lowering::jumpToBlock(int op, int block) { emit(op, {MachineOperand::block(block)}); }

void X86Lowering::patchLabelJumps() {
    for (const LabelFixup& x : fixups) {
        int found = labelBlocks.find(x.label);
        // A label that is not laid out (absent from the subprogram) is
        // refused before lowering; the entry block is a safe target.
        f.blocks[x.block].instrs[x.instr].ops[0].symbol = found < 0 ? 0 : found;
    }
    // A label's address may come from the code or from a table in the
    // unit's data: a computed jump may reach any label. Its blocks were
    // made in layout order, so they come out in order with no sort; a label
    // laid out twice keeps the block made last, as its jumps do.
    f.addressTaken.reserve(layout.size());
    for (size_t k = 0; k < layout.size(); ++k)
        if (labelBlocks.find(layout[k]) == layoutBlocks[k]) f.addressTaken.push_back(layoutBlocks[k]);
}

void X86Lowering::LabelBlocks::reserve(size_t labels) {
    size_t size = 16;
    while (size < 2 * labels) size *= 2;
    if (size > slots.size()) slots.assign(size, Slot());
}

void X86Lowering::LabelBlocks::grow() {
    std::vector<Slot> old(slots.empty() ? 16 : 2 * slots.size());
    old.swap(slots);
    for (const Slot& s : old)
        if (s.label) slots[slotOf(s.label)] = s;
}

int X86Lowering::tempRegMissed(TEMP* t, TempCacheEntry& cached) {
    auto found = tempRegs.find(t);
    int r = found != tempRegs.end() ? found->second : tempRegs.emplace(t, newReg(t->getDataType())).first->second;
    cached = {t, r};
    return r;
}

} // namespace ICR

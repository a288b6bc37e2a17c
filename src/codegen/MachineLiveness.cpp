#include "MachineLiveness.h"

#include <algorithm>

#include "TargetDesc.h"

namespace ICR {

namespace {

using Bits = std::vector<uint64_t>;

void setBit(Bits& b, int i) { b[i >> 6] |= uint64_t(1) << (i & 63); }
bool testBit(const Bits& b, int i) { return (b[i >> 6] >> (i & 63)) & 1; }

} // namespace

MachineLiveness::MachineLiveness(MachineFunction& f, const TargetDesc& target) : f(f), target(target) {
    linkBlocks();
    numberBlocks();
    collectOccurrences();
    solveGlobal();
    buildRanges();
    collectFixedRanges();
}

// A block goes on to the target of its jumps and, unless it ends in an
// unconditional jump or a return, to the next block. A computed jump may
// reach any block whose address the function takes.
void MachineLiveness::linkBlocks() {
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        MachineBlock& block = f.blocks[b];
        block.successors.clear();
        bool fallsOn = true;
        for (const MachineInstr& m : block.instrs) {
            const InstrTemplate& t = target.instrTemplate(m.op);
            if (t.flags & FLAG_COMPUTED)
                block.successors.insert(block.successors.end(), f.addressTaken.begin(), f.addressTaken.end());
            else if (t.flags & (FLAG_JUMP | FLAG_BRANCH))
                block.successors.push_back(m.ops[0].symbol);
            if (t.flags & (FLAG_JUMP | FLAG_RETURN)) fallsOn = false;
        }
        if (fallsOn && b + 1 < f.blocks.size()) block.successors.push_back(static_cast<int>(b + 1));
    }
}

void MachineLiveness::numberBlocks() {
    int pos = 0;
    blockStart.resize(f.blocks.size());
    blockEnd.resize(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        blockStart[b] = pos;
        pos += 2 * static_cast<int>(f.blocks[b].instrs.size());
        blockEnd[b] = std::max(pos - 1, blockStart[b]);
    }
}

// Every register an instruction reads or writes, with its role: the
// operands by their template roles, the registers of a memory operand's
// address (always read), then the implicit ones.
template <class Visit>
void MachineLiveness::forEachReg(const MachineInstr& m, Visit&& visit) const {
    const InstrTemplate& t = target.instrTemplate(m.op);
    for (int k = 0; k < m.count; ++k) {
        const MachineOperand& o = m.ops[k];
        if (o.kind == MachineOperand::REG) visit(o.reg, t.roles[k]);
        if (o.kind == MachineOperand::MEM) {
            if (o.reg >= 0) visit(o.reg, ROLE_USE);
            if (o.index >= 0) visit(o.index, ROLE_USE);
        }
    }
    RegMask uses = t.implicitUses | m.implicitUses;
    RegMask defs = t.implicitDefs | m.implicitDefs;
    for (RegMask left = uses | defs; left != 0; left &= left - 1) {
        int r = __builtin_ctzll(left);
        visit(r, ((uses >> r) & 1 ? ROLE_USE : 0) | ((defs >> r) & 1 ? ROLE_DEF : 0));
    }
}

// Each register's occurrence in the block being walked is kept in place;
// when it turns up in a later block, the earlier one goes to the list of
// global occurrences (and the register becomes global). Registers that
// live in one block, most of them, cost no list of their own.
void MachineLiveness::collectOccurrences() {
    int n = f.vregCount();
    intervals.assign(n, LiveInterval{0, -1, -1, {}});
    globalIndex.assign(n, -1);
    current.assign(n, Occurrence{-1, 0, 0});
    globalOccurrences.clear();
    for (int v = 0; v < n; ++v) intervals[v].vreg = v + FIRST_VIRTUAL;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        int block = static_cast<int>(b);
        int pos = blockStart[b];
        for (const MachineInstr& m : f.blocks[b].instrs) {
            forEachReg(m, [&](int reg, int role) {
                if (reg < FIRST_VIRTUAL) return;
                int v = reg - FIRST_VIRTUAL;
                int first = role & ROLE_USE ? pos : pos + 1;
                int last = role & ROLE_DEF ? pos + 1 : pos;
                Occurrence& occ = current[v];
                if (occ.block == block) {
                    occ.first = std::min(occ.first, first);
                    occ.last = std::max(occ.last, last);
                    return;
                }
                if (occ.block >= 0) {
                    if (globalIndex[v] < 0) globalIndex[v] = globalCount++;
                    globalOccurrences.push_back({v, occ});
                }
                occ = {block, first, last};
            });
            pos += 2;
        }
    }
    for (int v = 0; v < n; ++v)
        if (globalIndex[v] >= 0) globalOccurrences.push_back({v, current[v]});
}

// The classic backward data-flow problem over the global registers:
// live-in = used before written, plus live-out minus written.
void MachineLiveness::solveGlobal() {
    size_t nb = f.blocks.size();
    size_t words = (static_cast<size_t>(globalCount) + 63) / 64;
    if (words == 0) return;
    std::vector<Bits> use(nb, Bits(words)), def(nb, Bits(words));
    liveIn.assign(nb, Bits(words));
    liveOut.assign(nb, Bits(words));
    for (size_t b = 0; b < nb; ++b) {
        for (const MachineInstr& m : f.blocks[b].instrs) {
            // Reads of an instruction come before its writes.
            forEachReg(m, [&](int reg, int role) {
                if (reg < FIRST_VIRTUAL || !(role & ROLE_USE)) return;
                int g = globalIndex[reg - FIRST_VIRTUAL];
                if (g >= 0 && !testBit(def[b], g)) setBit(use[b], g);
            });
            forEachReg(m, [&](int reg, int role) {
                if (reg < FIRST_VIRTUAL || !(role & ROLE_DEF)) return;
                int g = globalIndex[reg - FIRST_VIRTUAL];
                if (g >= 0) setBit(def[b], g);
            });
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t b = nb; b-- > 0;) {
            Bits& out = liveOut[b];
            for (int s : f.blocks[b].successors)
                for (size_t w = 0; w < words; ++w) out[w] |= liveIn[s][w];
            for (size_t w = 0; w < words; ++w) {
                uint64_t in = use[b][w] | (out[w] & ~def[b][w]);
                if (in != liveIn[b][w]) {
                    liveIn[b][w] = in;
                    changed = true;
                }
            }
        }
    }
}

namespace {

void addRange(LiveInterval& iv, int start, int end) {
    if (!iv.ranges.empty() && start <= iv.ranges.back().end + 1) {
        iv.ranges.back().end = std::max(iv.ranges.back().end, end);
        return;
    }
    iv.ranges.push_back({start, end});
}

} // namespace

// A register that lives in one block is live from its first to its last
// position there. A global one, in each block: from the block's start when
// live on entry (else its first position), to the block's end when live on
// exit (else its last position); through the blocks it only passes.
void MachineLiveness::buildRanges() {
    std::vector<int> byGlobal(globalCount);
    for (int v = 0; v < f.vregCount(); ++v) {
        if (globalIndex[v] >= 0) byGlobal[globalIndex[v]] = v;
        else if (current[v].block >= 0) addRange(intervals[v], current[v].first, current[v].last);
    }
    // The occurrences of global registers, block by block (a counting
    // sort: inBlock[blockFirst[b]..blockFirst[b + 1]) are block b's).
    size_t nb = f.blocks.size();
    std::vector<size_t> blockFirst(nb + 1, 0);
    for (const auto& entry : globalOccurrences) ++blockFirst[entry.second.block + 1];
    for (size_t b = 0; b < nb; ++b) blockFirst[b + 1] += blockFirst[b];
    std::vector<std::pair<int, Occurrence>> inBlock(globalOccurrences.size());
    {
        std::vector<size_t> fill(blockFirst.begin(), blockFirst.end() - 1);
        for (const auto& entry : globalOccurrences) inBlock[fill[entry.second.block]++] = entry;
    }
    std::vector<int> seenIn(globalCount, -1);
    size_t words = liveIn.empty() ? 0 : liveIn[0].size();
    for (size_t b = 0; b < nb; ++b) {
        int block = static_cast<int>(b);
        for (size_t k = blockFirst[b]; k < blockFirst[b + 1]; ++k) {
            int g = globalIndex[inBlock[k].first];
            const Occurrence& o = inBlock[k].second;
            seenIn[g] = block;
            bool in = testBit(liveIn[b], g), out = testBit(liveOut[b], g);
            addRange(intervals[byGlobal[g]], in ? blockStart[b] : o.first, out ? blockEnd[b] : o.last);
        }
        // Registers that only pass through the block.
        for (size_t w = 0; w < words; ++w) {
            for (uint64_t bits = liveIn[b][w] | liveOut[b][w]; bits != 0; bits &= bits - 1) {
                int g = static_cast<int>(w * 64) + __builtin_ctzll(bits);
                if (seenIn[g] != block) addRange(intervals[byGlobal[g]], blockStart[b], blockEnd[b]);
            }
        }
    }
    for (LiveInterval& iv : intervals) {
        if (iv.ranges.empty()) continue;
        iv.start = iv.ranges.front().start;
        iv.end = iv.ranges.back().end;
    }
}

// The physical registers an instruction reads and writes: its register
// operands by their template roles, the registers of a memory operand's
// address, the implicit ones.
void MachineLiveness::physicalRegs(const MachineInstr& m, RegMask& uses, RegMask& defs) const {
    const InstrTemplate& t = target.instrTemplate(m.op);
    uses = t.implicitUses | m.implicitUses;
    defs = t.implicitDefs | m.implicitDefs;
    for (int k = 0; k < m.count; ++k) {
        const MachineOperand& o = m.ops[k];
        if (o.kind == MachineOperand::REG && o.reg >= 0 && o.reg < FIRST_VIRTUAL) {
            if (t.roles[k] & ROLE_USE) uses |= regBit(o.reg);
            if (t.roles[k] & ROLE_DEF) defs |= regBit(o.reg);
        } else if (o.kind == MachineOperand::MEM) {
            if (o.reg >= 0 && o.reg < FIRST_VIRTUAL) uses |= regBit(o.reg);
            if (o.index >= 0 && o.index < FIRST_VIRTUAL) uses |= regBit(o.index);
        }
    }
}

// Physical registers never carry a value from one block to the next (the
// lowering copies them into virtual registers at once), so their ranges are
// found block by block, walking backwards from each read to its write. The
// walk finds a block's ranges last first: they are turned round when the
// block is done, so that each register's list comes out sorted.
void MachineLiveness::collectFixedRanges() {
    int count = target.physRegCount();
    fixed.assign(count, {});
    std::vector<int> liveUntil(count, -1);
    std::vector<size_t> blockFirst(count);
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const auto& instrs = f.blocks[b].instrs;
        for (int r = 0; r < count; ++r) blockFirst[r] = fixed[r].size();
        RegMask touched = 0, live = 0;
        int pos = blockStart[b] + 2 * static_cast<int>(instrs.size());
        for (size_t i = instrs.size(); i-- > 0;) {
            pos -= 2;
            RegMask uses, defs;
            physicalRegs(instrs[i], uses, defs);
            for (RegMask left = defs; left != 0; left &= left - 1) {
                int r = __builtin_ctzll(left);
                fixed[r].push_back({pos + 1, (live >> r) & 1 ? liveUntil[r] : pos + 1});
            }
            live &= ~defs;
            for (RegMask left = uses & ~live; left != 0; left &= left - 1) liveUntil[__builtin_ctzll(left)] = pos;
            live |= uses;
            touched |= defs | uses;
        }
        for (RegMask left = live; left != 0; left &= left - 1) {
            int r = __builtin_ctzll(left);
            fixed[r].push_back({blockStart[b], liveUntil[r]});
        }
        for (RegMask left = touched; left != 0; left &= left - 1) {
            int r = __builtin_ctzll(left);
            std::reverse(fixed[r].begin() + static_cast<long>(blockFirst[r]), fixed[r].end());
        }
    }
}

bool MachineLiveness::fixedConflict(int reg, const LiveInterval& iv) const {
    for (const LiveRange& r : iv.ranges)
        if (fixedConflict(reg, r.start, r.end)) return true;
    return false;
}

// Ranges of one register never overlap each other, so sorted by start they
// are sorted by end too.
bool MachineLiveness::fixedConflict(int reg, int start, int end) const {
    const auto& ranges = fixed[reg];
    auto it = std::lower_bound(ranges.begin(), ranges.end(), start,
                               [](const FixedRange& r, int s) { return r.end < s; });
    return it != ranges.end() && it->start <= end;
}

} // namespace ICR

#include "MachineLiveness.h"

#include <algorithm>

#include "TargetDesc.h"

namespace ICR {

size_t MachineLiveness::Storage::heldBytes() const {
    using reused::heldBytes;
    return heldBytes(blockStart) + heldBytes(blockEnd) + heldBytes(intervals) + heldBytes(rangeList) +
           heldBytes(partner) + heldBytes(widest) + heldBytes(fixed) + heldBytes(globalIndex) + heldBytes(current) + heldBytes(globalOccurrences) +
           heldBytes(predecessors) + heldBytes(successorFirst) + heldBytes(successorList) + heldBytes(predecessorFirst) + heldBytes(occurrenceFirst) + heldBytes(fill) +
           heldBytes(marks) + heldBytes(byRegister) + heldBytes(vregOf) + heldBytes(work) + heldBytes(through) + heldBytes(rows);
}

// Only the lists that are added to rather than assigned need emptying,
// and the fixed ranges of the registers that may have some.
void MachineLiveness::Storage::clear() {
    rangeList.clear();
    successorList.clear();
    for (RegMask left = fixedUsed; left != 0; left &= left - 1) fixed[__builtin_ctzll(left)].clear();
    fixedUsed = 0;
    globalOccurrences.clear();
    vregOf.clear();
}

// One walk over the blocks in layout order, one step forward over each
// block's instructions: its successors, the occurrences of its virtual
// registers, its copies and the ranges of its physical registers.
MachineLiveness::MachineLiveness(MachineFunction& f, const TargetDesc& target) : f(f), target(target) {
    int n = f.vregCount();
    intervals.resize(n); // written whole by buildRanges
    globalIndex.assign(n, -1);
    partner.assign(n, -1);
    widest.resize(n); // written whole by buildRanges
    // Not seen yet: block -1 (the rest of an occurrence but its widest
    // read is set with it).
    current.resize(FIRST_VIRTUAL + n);
    Occurrence* occurrences = current.data() + FIRST_VIRTUAL;
    for (int v = 0; v < n; ++v) {
        occurrences[v].block = -1;
        occurrences[v].widest = 0;
    }
    for (int c = 0; c < REG_CLASS_COUNT; ++c)
        if ((f.classesUsed >> c) & 1)
            for (int r : target.allocatable(static_cast<RegClass>(c))) tracked |= regBit(r);
    int count = target.physRegCount();
    fixed.resize(count); // each list was emptied when the storage was given back
    storage->fixedUsed = tracked;
    size_t nb = f.blocks.size();
    blockStart.resize(nb);
    blockEnd.resize(nb);
    successorFirst.resize(nb + 1);
    const Row* rows = rowTable();
    int pos = 0;
    for (size_t b = 0; b < nb; ++b) {
        walkBlock(b, pos, rows);
        pos = blockEnd[b] + 1;
    }
    buildRanges();
}

// What the walk needs of each template row: its operands' roles and what
// it does besides noting them, which most rows need none of, so that one
// small load per instruction tells it all. Worked out once per template
// table and kept with the storage, as a thread emits subprogram after
// subprogram for one target.
const MachineLiveness::Row* MachineLiveness::rowTable() {
    const InstrTemplate* table = &target.instrTemplate(0);
    Storage& s = *storage;
    if (s.rowsOf == table) return s.rows.data();
    s.rowsOf = table;
    s.rows.resize(static_cast<size_t>(target.templateCount()));
    for (size_t op = 0; op < s.rows.size(); ++op) {
        const InstrTemplate& t = table[op];
        uint8_t step = 0;
        if (t.flags & (FLAG_COMPUTED | FLAG_JUMP | FLAG_BRANCH | FLAG_RETURN)) step |= STEP_LINK;
        if (t.flags & FLAG_MOVE) step |= STEP_MOVE;
        if ((t.implicitUses | t.implicitDefs) != 0) step |= STEP_PHYSICAL;
        s.rows[op] = {{t.roles[0], t.roles[1]}, step};
    }
    return s.rows.data();
}

// Block `b`, whose first instruction is at position `pos`: its place, its
// successors, and each instruction's registers.
void MachineLiveness::walkBlock(size_t b, int pos, const Row* rows) {
    const InstrList& instrs = f.blocks[b].instrs;
    blockStart[b] = pos;
    blockEnd[b] = std::max(pos + 2 * static_cast<int>(instrs.size()) - 1, pos);
    successorFirst[b] = successorList.size();
    bool fallsOn = true;
    openFixed = 0;
    // Kept in a local: the loop's stores would otherwise make the compiler
    // fetch it again through the storage at every operand.
    Occurrence* occurrences = current.data();
    const int block = static_cast<int>(b);
    int at = pos;
    for (const MachineInstr& m : instrs) {
        const Row row = rows[m.op];
        unsigned step = row.step;
        // The virtual registers here; that a physical one is named (rare,
        // and told so to the compiler), by an operand or by the
        // instruction's own list, is all the walk notes of those, as one
        // more step. Two operands at most: the steps are written out,
        // which spares the loop its counters.
        auto note = [&](auto laterOperand, int reg, int role, unsigned width) {
            if (__builtin_expect(reg >= FIRST_VIRTUAL, 1))
                noteVirtual<laterOperand>(occurrences[reg], reg, block, at, role, width);
            else if (reg >= 0)
                step |= STEP_PHYSICAL;
        };
        auto noteOperand = [&](auto laterOperand, const MachineOperand& o, int role) {
            if (o.kind == MachineOperand::REG) {
                note(laterOperand, o.reg, role, o.width);
            } else if (o.kind == MachineOperand::MEM) {
                note(laterOperand, o.reg, ROLE_USE, 8);
                note(laterOperand, o.index, ROLE_USE, 8);
            }
        };
        static_assert(MAX_OPERANDS == 2, "the walk notes two operands");
        if (m.count > 0) noteOperand(std::false_type(), m.ops[0], row.roles[0]);
        if (m.count > 1) noteOperand(std::true_type(), m.ops[1], row.roles[1]);
        step |= m.implicit >= 0 ? STEP_PHYSICAL : 0;
        if (step != 0) otherSteps(m, step, at, pos, fallsOn);
        at += 2;
    }
    if (fallsOn && b + 1 < f.blocks.size()) successorList.push_back(static_cast<int>(b + 1));
    successorFirst[b + 1] = successorList.size();
}

// An instruction's steps besides its virtual operands: the block's
// successors, its copy partners, its physical registers.
inline void MachineLiveness::otherSteps(const MachineInstr& m, unsigned step, int pos, int blockFirst, bool& fallsOn) {
    // Most often a copy between virtual registers, which takes no other
    // step: tested for first, it costs one test.
    if (step == STEP_MOVE) {
        if (m.ops[0].isReg() && m.ops[1].isReg()) notePartners(m);
        return;
    }
    if ((step & STEP_MOVE) && m.ops[0].isReg() && m.ops[1].isReg()) notePartners(m);
    // Next most often a copy to or from a physical register (an argument
    // set up, a result taken), which needs no test for the successors.
    if (step == (STEP_MOVE | STEP_PHYSICAL)) {
        notePhysical(m, target.instrTemplate(m.op), pos, blockFirst);
        return;
    }
    if (step & STEP_LINK) linkBlock(m, target.instrTemplate(m.op), fallsOn);
    if (step & STEP_PHYSICAL) notePhysical(m, target.instrTemplate(m.op), pos, blockFirst);
}

// The tracked physical registers an instruction reads and writes (its
// operands by their roles, a memory operand's address registers, the
// template's implicit ones and its own), and their ranges. Physical
// registers never carry a value from one block to the next (the lowering
// copies them into virtual registers at once), so a range runs from a
// write to the last read before the next write, or from the block's start
// to the last read before the first write; the reads come first, as an
// instruction reads before it writes. Found in order, each register's list
// comes out sorted.
void MachineLiveness::notePhysical(const MachineInstr& m, const InstrTemplate& t, int pos, int blockFirst) {
    ImplicitRegs own = f.implicitOf(m);
    RegMask uses = t.implicitUses | own.uses, defs = t.implicitDefs | own.defs;
    auto note = [&](int reg, int role) {
        if (reg < 0 || reg >= FIRST_VIRTUAL) return;
        if (role & ROLE_USE) uses |= regBit(reg);
        if (role & ROLE_DEF) defs |= regBit(reg);
    };
    for (int k = 0; k < m.count; ++k) {
        const MachineOperand& o = m.ops[k];
        if (o.kind == MachineOperand::REG) {
            note(o.reg, t.roles[k]);
        } else if (o.kind == MachineOperand::MEM) {
            note(o.reg, ROLE_USE);
            note(o.index, ROLE_USE);
        }
    }
    uses &= tracked;
    defs &= tracked;
    for (RegMask left = uses; left != 0; left &= left - 1) {
        int r = __builtin_ctzll(left);
        if ((openFixed >> r) & 1)
            fixed[r].back().end = pos;
        else
            fixed[r].push_back({blockFirst, pos});
    }
    for (RegMask left = defs; left != 0; left &= left - 1) {
        int r = __builtin_ctzll(left);
        fixed[r].push_back({pos + 1, pos + 1});
    }
    openFixed |= uses | defs;
}

// A block goes on to the target of its jumps and, unless it ends in an
// unconditional jump or a return, to the next block. A computed jump may
// reach any block whose address the function takes.
void MachineLiveness::linkBlock(const MachineInstr& m, const InstrTemplate& t, bool& fallsOn) {
    if (t.flags & FLAG_COMPUTED)
        successorList.insert(successorList.end(), f.addressTaken.begin(), f.addressTaken.end());
    else if (t.flags & (FLAG_JUMP | FLAG_BRANCH))
        successorList.push_back(m.ops[0].symbol);
    if (t.flags & (FLAG_JUMP | FLAG_RETURN)) fallsOn = false;
}

inline void MachineLiveness::notePartners(const MachineInstr& m) {
    int* partners = partner.data();
    int dst = m.ops[0].reg, src = m.ops[1].reg;
    if (dst >= FIRST_VIRTUAL && partners[dst - FIRST_VIRTUAL] < 0) partners[dst - FIRST_VIRTUAL] = src;
    if (src >= FIRST_VIRTUAL && dst < FIRST_VIRTUAL && partners[src - FIRST_VIRTUAL] < 0) partners[src - FIRST_VIRTUAL] = dst;
}

// Each register's occurrence in the block being walked is kept in place
// (`occ`, its entry of `current`); when it turns up in a later block, the
// earlier one goes to the list of global occurrences (and the register
// becomes global). Registers that live in one block, most of them, cost no
// list of their own. Positions only grow along a block: a later
// instruction moves the occurrence's end, and only a second operand of the
// same instruction (a read after a write of the register) moves its start
// or may leave its end where it is. The first operand (`laterOperand`
// false) has no operand before it, so it only moves the end; its memory
// address's two registers are both read at `pos`.
template <bool laterOperand>
inline void MachineLiveness::noteVirtual(Occurrence& occ, int reg, int block, int pos, int role, unsigned width) {
    int first = pos + 1; // the write at pos + 1, unless read at pos
    if (role & ROLE_USE) {
        first = pos;
        if (occ.widest < width) occ.widest = static_cast<uint16_t>(width);
    }
    int writes = role >> 1; // roles go up to ROLE_USE_DEF
    int last = pos + writes; // a write at pos + 1, else the read at pos
    // Told likely: then the compiler builds a new occurrence only on the
    // way that needs it, not before the test on every operand.
    if (__builtin_expect(occ.block == block, 1)) {
        if (!laterOperand || last > occ.last) occ.last = last;
        if (laterOperand && first < occ.first) occ.first = first;
        occ.writes = static_cast<uint16_t>(occ.writes | writes);
        return;
    }
    if (occ.block >= 0) leaveBlock(reg, occ);
    occ.block = block;
    occ.first = first;
    occ.last = last;
    occ.writes = static_cast<uint16_t>(writes);
}

// Register `reg` turns up in a later block: its occurrence in the one
// before goes to the global list.
inline void MachineLiveness::leaveBlock(int reg, const Occurrence& occ) {
    int v = reg - FIRST_VIRTUAL;
    int g = globalIndex[v];
    if (g < 0) g = becomeGlobal(v);
    globalOccurrences.push_back({g, occ});
}

// Virtual register `v` turns up in a second block: its dense number.
int MachineLiveness::becomeGlobal(int v) {
    storage->vregOf.push_back(v);
    globalIndex[v] = globalCount;
    return globalCount++;
}

// A register that lives in one block is live from its first to its last
// position there. A global one, in each block: from the block's start when
// live on entry (else its first position), to the block's end when live on
// exit (else its last position); through the blocks it only passes. One
// pass over the registers gives a local one its interval and range at once
// and puts a global one's last occurrence on the list the global ranges are
// found from.
void MachineLiveness::buildRanges() {
    int n = f.vregCount();
    // Room for a range per register, written in place and cut to the
    // local ones; the global ones' are added after them.
    rangeList.reserve(static_cast<size_t>(n) + globalOccurrences.size());
    rangeList.resize(static_cast<size_t>(n));
    LiveRange* local = rangeList.data();
    unsigned used = 0;
    const Occurrence* occurrences = current.data() + FIRST_VIRTUAL;
    const int* global = globalIndex.data();
    LiveInterval* out = intervals.data();
    uint8_t* widestOut = widest.data();
    for (int v = 0; v < n; ++v) {
        const Occurrence& o = occurrences[v];
        widestOut[v] = static_cast<uint8_t>(o.widest);
        if (global[v] < 0 && o.block >= 0) {
            out[v] = {v + FIRST_VIRTUAL, o.first, o.last, used, 1};
            local[used++] = {o.first, o.last};
            continue;
        }
        out[v] = {v + FIRST_VIRTUAL, -1, -1, 0, 0};
        if (global[v] >= 0) globalOccurrences.push_back({global[v], o});
    }
    rangeList.resize(used);
    if (globalCount > 0) buildGlobalRanges();
}

void MachineLiveness::linkPredecessors() {
    size_t nb = f.blocks.size();
    predecessorFirst.assign(nb + 1, 0);
    for (int s : successorList) ++predecessorFirst[s + 1];
    for (size_t b = 0; b < nb; ++b) predecessorFirst[b + 1] += predecessorFirst[b];
    predecessors.resize(predecessorFirst[nb]);
    std::vector<size_t>& fill = storage->fill;
    fill.assign(predecessorFirst.begin(), predecessorFirst.end() - 1);
    for (size_t b = 0; b < nb; ++b)
        for (size_t k = successorFirst[b]; k < successorFirst[b + 1]; ++k)
            predecessors[fill[successorList[k]]++] = static_cast<int>(b);
}

// The backward data-flow problem (live on entry: read before written, or
// live on exit and not written), solved one global register at a time:
// from each block that reads the value it was given, back through
// predecessors until blocks that write it. The work is proportional to the
// blocks where each register is live, not to blocks times registers. Marks
// carry the register's number, so nothing is cleared between registers.
void MachineLiveness::buildGlobalRanges() {
    linkPredecessors();
    groupOccurrences();
    Storage& s = *storage;
    size_t nb = f.blocks.size();
    s.marks.assign(nb, BlockMarks{});
    // Each block goes on the work list and the list of blocks passed
    // through at most once per register, so both fit in a list as long as
    // the blocks.
    s.work.resize(nb);
    s.through.resize(nb);
    for (int g = 0; g < globalCount; ++g) {
        size_t throughCount = markLiveBlocks(g);
        orderThrough(g, throughCount);
        addGlobalRanges(g, throughCount);
    }
}

// The occurrences grouped by register, each register's in block order (a
// counting sort that keeps the order they were found in).
void MachineLiveness::groupOccurrences() {
    Storage& s = *storage;
    std::vector<size_t>& first = s.occurrenceFirst;
    first.assign(static_cast<size_t>(globalCount) + 1, 0);
    for (const auto& entry : globalOccurrences) ++first[entry.first + 1];
    for (int g = 0; g < globalCount; ++g) first[g + 1] += first[g];
    std::vector<Occurrence>& byRegister = s.byRegister;
    byRegister.resize(globalOccurrences.size());
    std::vector<size_t>& fill = s.fill;
    fill.assign(first.begin(), first.end() - 1);
    for (const auto& entry : globalOccurrences) byRegister[fill[entry.first]++] = entry.second;
}

// Marks the blocks where global register `g` is live on entry and on exit,
// and lists those it only passes through (live on exit, no occurrence);
// returns how many.
size_t MachineLiveness::markLiveBlocks(int g) {
    Storage& s = *storage;
    BlockMarks* marks = s.marks.data();
    int* work = s.work.data();
    int* through = s.through.data();
    const size_t* predecessorsFrom = predecessorFirst.data();
    const int* predecessorList = predecessors.data();
    size_t working = 0, throughCount = 0;
    for (size_t k = s.occurrenceFirst[g]; k < s.occurrenceFirst[g + 1]; ++k) {
        const Occurrence& o = s.byRegister[k];
        BlockMarks& m = marks[o.block];
        m.occurs = g;
        if (o.writes) m.writes = g;
        if ((o.first & 1) == 0) {
            m.liveIn = g;
            work[working++] = o.block;
        }
    }
    while (working > 0) {
        int b = work[--working];
        for (size_t k = predecessorsFrom[b]; k < predecessorsFrom[b + 1]; ++k) {
            int p = predecessorList[k];
            BlockMarks& m = marks[p];
            if (m.liveOut == g) continue;
            m.liveOut = g;
            if (m.occurs != g) through[throughCount++] = p;
            if (m.writes == g || m.liveIn == g) continue;
            m.liveIn = g;
            work[working++] = p;
        }
    }
    return throughCount;
}

// The blocks register `g` passes through, in layout order: when they are
// a good share of the blocks, picking them out by their marks is cheaper
// than a sort and still proportional to them.
void MachineLiveness::orderThrough(int g, size_t count) {
    Storage& s = *storage;
    int* through = s.through.data();
    size_t nb = f.blocks.size();
    if (count * 8 < nb) {
        std::sort(through, through + count);
        return;
    }
    const BlockMarks* marks = s.marks.data();
    size_t k = 0;
    for (size_t b = 0; b < nb; ++b)
        if (marks[b].liveOut == g && marks[b].occurs != g) through[k++] = static_cast<int>(b);
}

// Register `g`'s ranges, block by block in layout order: its occurrences
// (in that order already) merged with the blocks it passes through. Each
// block's range joins the one before when it overlaps or touches it; the
// range being grown is kept in locals and written out when a gap ends it.
void MachineLiveness::addGlobalRanges(int g, size_t throughCount) {
    Storage& s = *storage;
    const BlockMarks* marks = s.marks.data();
    const int* through = s.through.data();
    const Occurrence* occurrence = s.byRegister.data() + s.occurrenceFirst[g];
    const Occurrence* occurrencesEnd = s.byRegister.data() + s.occurrenceFirst[g + 1];
    const int* starts = blockStart.data();
    const int* ends = blockEnd.data();
    const size_t firstRange = rangeList.size();
    // None open at first: no position touches it. A global register
    // occurs in two blocks at least, so one is open at the end.
    LiveRange open = {-1, -2};
    auto add = [&](int start, int end) {
        if (start <= open.end + 1) {
            open.end = std::max(open.end, end);
            return;
        }
        if (open.start >= 0) rangeList.push_back(open);
        open = {start, end};
    };
    size_t t = 0;
    while (occurrence != occurrencesEnd) {
        int b = occurrence->block;
        for (; t < throughCount && through[t] < b; ++t) add(starts[through[t]], ends[through[t]]);
        bool in = marks[b].liveIn == g, out = marks[b].liveOut == g;
        add(in ? starts[b] : occurrence->first, out ? ends[b] : occurrence->last);
        ++occurrence;
    }
    for (; t < throughCount; ++t) add(starts[through[t]], ends[through[t]]);
    rangeList.push_back(open);
    LiveInterval& iv = intervals[s.vregOf[g]];
    iv.firstRange = static_cast<unsigned>(firstRange);
    iv.rangeCount = static_cast<unsigned>(rangeList.size() - firstRange);
    iv.start = rangeList[firstRange].start;
    iv.end = open.end;
}

} // namespace ICR

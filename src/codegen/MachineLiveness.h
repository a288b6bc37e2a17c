// Liveness over a machine function, as the linear-scan allocator wants it:
// one interval per virtual register (from its first to its last live
// position, across blocks and around loops, as the ranges in which it is
// live: a value is not live in the blocks between its last use on one path
// and a block laid out later that it reaches), and for each physical register
// the ranges in which an instruction needs it (an argument being set up, a
// division's rax and rdx, a call's clobbers). Positions: instruction i
// (counting through the blocks in layout order) reads at 2i and writes at
// 2i+1, so a value read by an instruction may share its register with the
// value that instruction writes.
#pragma once

#include <vector>

#include "MachineIR.h"
#include "ReusedStorage.h"

namespace ICR {

class TargetDesc;

struct LiveRange {
    int start;
    int end;
};
using FixedRange = LiveRange;

// An interval's ranges: sorted, disjoint, not adjacent. They sit in one
// array for the whole function (most intervals have a single range; a
// list of its own for each would cost an allocation per value).
class LiveRanges {
public:
    LiveRanges(const LiveRange* first, size_t count) : first(first), count(count) {}
    const LiveRange* begin() const { return first; }
    const LiveRange* end() const { return first + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const LiveRange& operator[](size_t k) const { return first[k]; }
    const LiveRange& front() const { return first[0]; }
    const LiveRange& back() const { return first[count - 1]; }

private:
    const LiveRange* first;
    size_t count;
};

struct LiveInterval {
    int vreg;
    int start; // of the first range
    int end;   // of the last range
    unsigned firstRange; // in MachineLiveness's array of ranges
    unsigned rangeCount;
};

class MachineLiveness {
public:
    // Finds the successors of every block of `f`, then computes.
    MachineLiveness(MachineFunction& f, const TargetDesc& target);

    const std::vector<LiveInterval>& getIntervals() const { return intervals; }
    LiveRanges ranges(const LiveInterval& iv) const { return {rangeList.data() + iv.firstRange, iv.rangeCount}; }
    // Where physical register `reg` (one the allocator may hand out) is
    // needed: sorted, disjoint ranges.
    LiveRanges fixedRanges(int reg) const { return {fixed[reg].data(), fixed[reg].size()}; }

    // The register a virtual register is first copied from or, when it is
    // the source, to a physical one (a template flagged as a move), or -1:
    // found on the walk liveness makes anyway, for the allocator, which
    // prefers a register that makes the copy cost nothing.
    int copyPartner(int vreg) const { return partner[vreg - FIRST_VIRTUAL]; }
    // The widest read of each virtual register, in bytes (a memory address
    // reads all eight), indexed by vreg - FIRST_VIRTUAL: spill code writes
    // a value narrower than that through a whole register.
    const std::vector<uint8_t>& widestReads() const { return widest; }

private:
    // What the walk needs of a template row (rowTable()): its operands'
    // roles and the steps it takes besides noting them.
    enum RowStep : uint8_t {
        STEP_LINK = 1,     // a jump, branch or return: the block's successors
        STEP_MOVE = 2,     // a copy: its registers may be partners
        STEP_PHYSICAL = 4, // names physical registers (the row, or an operand)
    };
    struct alignas(4) Row { // read in one load
        uint8_t roles[MAX_OPERANDS];
        uint8_t step;
    };
    const Row* rowTable();
    void walkBlock(size_t b, int pos, const Row* rows);
    void otherSteps(const MachineInstr& m, unsigned step, int pos, int blockFirst, bool& fallsOn);
    void linkBlock(const MachineInstr& m, const InstrTemplate& t, bool& fallsOn);
    void notePartners(const MachineInstr& m);
    void notePhysical(const MachineInstr& m, const InstrTemplate& t, int pos, int blockFirst);
    void buildRanges();
    void linkPredecessors();
    void buildGlobalRanges();
    void groupOccurrences();
    size_t markLiveBlocks(int g);
    void orderThrough(int g, size_t count);
    void addGlobalRanges(int g, size_t throughCount);

    // Where a virtual register occurs in a block: its first and last
    // position there, and whether it is written there. A first position
    // that is a read (even) means the block reads the value it was given.
    // In `current`, also the register's widest read so far, in bytes (over
    // every block: it is not reset with the rest).
    struct Occurrence {
        int block;
        int first;
        int last;
        // 0 or 1, and bytes: neither a bool nor a byte, whose stores the
        // compiler takes to touch any memory
        uint16_t writes;
        uint16_t widest;
    };
    template <bool laterOperand>
    void noteVirtual(Occurrence& occ, int reg, int block, int pos, int role, unsigned width);
    void leaveBlock(int reg, const Occurrence& occ);
    int becomeGlobal(int v);
    // What the walk for one global register knows of each block, the
    // register's number in each mark (so nothing is cleared between
    // registers): it is live on entry, live on exit, occurs there, is
    // written there.
    struct BlockMarks {
        int liveIn = -1;
        int liveOut = -1;
        int occurs = -1;
        int writes = -1;
    };
    // Every list of the computation, kept from one subprogram to the next
    // (ReusedStorage.h).
    struct Storage {
        std::vector<int> blockStart, blockEnd;
        std::vector<LiveInterval> intervals;
        std::vector<LiveRange> rangeList;
        std::vector<int> partner;
        std::vector<uint8_t> widest;
        std::vector<std::vector<FixedRange>> fixed;
        RegMask fixedUsed = 0; // the registers whose lists may hold ranges
        std::vector<int> globalIndex;
        std::vector<Occurrence> current;
        std::vector<std::pair<int, Occurrence>> globalOccurrences;
        std::vector<int> predecessors, successorList;
        std::vector<size_t> predecessorFirst, successorFirst;
        // of buildGlobalRanges
        std::vector<size_t> occurrenceFirst, fill;
        std::vector<Occurrence> byRegister;
        std::vector<int> vregOf; // of each global register, by its dense number
        std::vector<int> work, through;
        std::vector<BlockMarks> marks;
        // of rowTable: each row of the template table `rowsOf`
        const InstrTemplate* rowsOf = nullptr;
        std::vector<Row> rows;

        size_t heldBytes() const;
        void clear();
    };

    MachineFunction& f;
    const TargetDesc& target;
    Reused<Storage> storage;
    std::vector<int>& blockStart = storage->blockStart; // position of each block's first instruction
    std::vector<int>& blockEnd = storage->blockEnd;     // last position of each block
    // indexed by vreg - FIRST_VIRTUAL; start < 0: never seen
    std::vector<LiveInterval>& intervals = storage->intervals;
    // every interval's ranges, each interval's together
    std::vector<LiveRange>& rangeList = storage->rangeList;
    std::vector<int>& partner = storage->partner; // indexed by vreg - FIRST_VIRTUAL
    std::vector<uint8_t>& widest = storage->widest; // indexed by vreg - FIRST_VIRTUAL
    std::vector<std::vector<FixedRange>>& fixed = storage->fixed;
    // The physical registers whose ranges matter: those the allocator may
    // hand to a class that has virtual registers. A call clobbers every
    // xmm register, which a function without floating values never asks
    // about.
    RegMask tracked = 0;
    // The tracked physical registers with a range in the block being
    // walked: a read extends the last one.
    RegMask openFixed = 0;
    // Registers seen in more than one block get global liveness (found
    // register by register, over the blocks where each is live); the rest
    // live inside one block. Their dense numbers.
    std::vector<int>& globalIndex = storage->globalIndex;
    // Per virtual register, by its number (the entries below
    // FIRST_VIRTUAL are neither set nor read: the walk's index needs no
    // subtraction), its occurrence in the last block it occurs in (block
    // -1: none); for global registers every occurrence, with the
    // register's dense number, each register's in block order.
    std::vector<Occurrence>& current = storage->current;
    std::vector<std::pair<int, Occurrence>>& globalOccurrences = storage->globalOccurrences;
    int globalCount = 0;
    // Each block's predecessors: predecessors[predecessorFirst[b] ..
    // predecessorFirst[b + 1]), and its successors the same way.
    std::vector<int>& predecessors = storage->predecessors;
    std::vector<size_t>& predecessorFirst = storage->predecessorFirst;
    std::vector<int>& successorList = storage->successorList;
    std::vector<size_t>& successorFirst = storage->successorFirst;
};

} // namespace ICR

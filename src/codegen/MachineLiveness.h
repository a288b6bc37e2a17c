// Liveness over a machine function, as the linear-scan allocator wants it:
// one interval per virtual register (from its first to its last live
// position, across blocks and around loops), and for each physical register
// the ranges in which an instruction needs it (an argument being set up, a
// division's rax and rdx, a call's clobbers). Positions: instruction i
// (counting through the blocks in layout order) reads at 2i and writes at
// 2i+1, so a value read by an instruction may share its register with the
// value that instruction writes.
#pragma once

#include <vector>

#include "MachineIR.h"

namespace ICR {

class TargetDesc;

struct LiveInterval {
    int vreg;
    int start;
    int end;
};

struct FixedRange {
    int start;
    int end;
};

class MachineLiveness {
public:
    // Fills the successors of every block of `f`, then computes.
    MachineLiveness(MachineFunction& f, const TargetDesc& target);

    const std::vector<LiveInterval>& getIntervals() const { return intervals; }
    // Whether physical register `reg` is needed anywhere in [start, end].
    bool fixedConflict(int reg, int start, int end) const;

private:
    void linkBlocks();
    void numberBlocks();
    void collectOccurrences();
    void solveGlobal();
    void extendGlobal();
    void collectFixedRanges();
    template <class Visit>
    void forEachReg(const MachineInstr& m, Visit&& visit) const;

    MachineFunction& f;
    const TargetDesc& target;
    std::vector<int> blockStart; // position of each block's first instruction
    std::vector<int> blockEnd;   // last position of each block
    std::vector<LiveInterval> intervals; // indexed by vreg - FIRST_VIRTUAL; start < 0: never seen
    std::vector<std::vector<FixedRange>> fixed;
    // Registers seen in more than one block get global liveness (bit sets
    // over their dense numbers); the rest live inside one block.
    std::vector<int> globalIndex;
    std::vector<int> firstBlock;
    std::vector<std::vector<uint64_t>> liveIn, liveOut;
    int globalCount = 0;
};

} // namespace ICR

// The allocator on small machine functions written by hand with the x86-64
// tables: values that live at once get different registers, a value that
// lives across a call gets a callee-saved one, one that lives around a loop
// keeps its register for the whole loop, physical uses (a division's rax
// and rdx) are kept clear and found from each write to its last read, and
// values beyond the register count go to frame slots, reloaded through the
// scratch registers.
#include <gtest/gtest.h>

#include <set>

#include "codegen/LinearScan.h"
#include "codegen/MachineLiveness.h"
#include "codegen/x86_64/X86Target.h"

using namespace ICR;

namespace {

class Builder {
public:
    MachineFunction f;
    X86Target target;

    Builder() { block(); }
    int block() {
        f.blocks.push_back(MachineBlock{".B" + std::to_string(f.blocks.size()), InstrList()});
        return static_cast<int>(f.blocks.size()) - 1;
    }
    int vreg() { return f.newVreg(GPR_CLASS); }
    MachineInstr& add(int op, std::initializer_list<MachineOperand> ops) {
        MachineInstr m;
        m.op = op;
        for (const MachineOperand& o : ops) m.ops[m.count++] = o;
        return f.append(f.blocks.size() - 1, m);
    }
    static MachineOperand r(int reg) { return MachineOperand::regOp(reg, 8); }
    void set(int v, long long value) { add(X_MOV, {r(v), MachineOperand::imm(value)}); }
    void call() {
        MachineInstr& m = add(X_CALL, {MachineOperand::symbolOp(f.symbol("g@PLT"))});
        RegMask clobbers = 0;
        for (int reg : {RAX, RCX, RDX, RSI, RDI, R8, R9, R10, R11}) clobbers |= regBit(reg);
        f.setImplicit(m, 0, clobbers);
    }
    RegisterAssignment allocate() {
        MachineLiveness live(f, target);
        return allocateRegisters(f, target, live);
    }
};

int physOf(const RegisterAssignment& a, int vreg) { return a.physOf[vreg - FIRST_VIRTUAL]; }

TEST(LinearScan, ValuesLiveAtOnceGetDifferentRegisters) {
    Builder b;
    int x = b.vreg(), y = b.vreg(), z = b.vreg();
    b.set(x, 1);
    b.set(y, 2);
    b.add(X_ADD, {Builder::r(x), Builder::r(y)});
    b.set(z, 3); // y is dead here: z may take its register
    b.add(X_ADD, {Builder::r(x), Builder::r(z)});
    RegisterAssignment a = b.allocate();
    EXPECT_NE(physOf(a, x), physOf(a, y));
    EXPECT_NE(physOf(a, x), physOf(a, z));
    EXPECT_EQ(physOf(a, y), physOf(a, z));
    EXPECT_TRUE(a.usedCalleeSaved.empty()) << "no call: no callee-saved register needed";
}

TEST(LinearScan, ValueAcrossACallIsCalleeSavedAndOthersAreNot) {
    Builder b;
    int across = b.vreg(), before = b.vreg(), after = b.vreg();
    b.set(across, 1);
    b.set(before, 2);
    b.add(X_MOV, {Builder::r(RDI), Builder::r(before)});
    b.call();
    b.add(X_MOV, {Builder::r(after), Builder::r(RAX)});
    b.add(X_ADD, {Builder::r(after), Builder::r(across)});
    RegisterAssignment a = b.allocate();
    EXPECT_TRUE(b.target.calleeSaved(physOf(a, across))) << physOf(a, across);
    EXPECT_FALSE(b.target.calleeSaved(physOf(a, before)));
    EXPECT_FALSE(b.target.calleeSaved(physOf(a, after)));
    EXPECT_EQ(a.usedCalleeSaved, std::vector<int>{physOf(a, across)});
}

// B0: k = 0; B1 (loop): call; k += 1; cmp; jl B1; B2: use k. k lives
// around the back edge, across the call in the loop.
TEST(LinearScan, ValueAroundALoopKeepsOneRegister) {
    Builder b;
    int k = b.vreg(), t = b.vreg();
    b.set(k, 0);
    int loop = b.block();
    b.call();
    b.set(t, 7);
    b.add(X_ADD, {Builder::r(k), Builder::r(t)});
    b.add(X_CMP, {Builder::r(k), MachineOperand::imm(70)});
    b.add(X_JCC + CC_L, {MachineOperand::block(loop)});
    b.block();
    b.add(X_MOV, {Builder::r(RAX), Builder::r(k)});
    RegisterAssignment a = b.allocate();
    ASSERT_GE(physOf(a, k), 0);
    EXPECT_TRUE(b.target.calleeSaved(physOf(a, k)));
    MachineLiveness live(b.f, b.target);
    const LiveInterval& iv = live.getIntervals()[k - FIRST_VIRTUAL];
    int loopEnd = 2 * (1 + 5) - 1; // the loop block's last position
    EXPECT_GE(iv.end, loopEnd) << "the interval covers the back edge";
}

// Two branches that meet again: a value read on one branch only is not
// live on the other (a hole its register can serve there), one read after
// they meet is live through both.
TEST(LinearScan, ValueIsLiveOnlyOnTheBranchesThatReachItsReads) {
    Builder b;
    int x = b.vreg(), w = b.vreg(), z = b.vreg();
    b.set(x, 1);                                                     // 0
    b.set(w, 2);                                                     // 2
    b.add(X_CMP, {Builder::r(x), MachineOperand::imm(0)});          // 4
    b.add(X_JCC + CC_E, {MachineOperand::block(2)});                // 6
    b.block();
    b.add(X_ADD, {Builder::r(w), Builder::r(x)});                   // 8
    b.add(X_JMP, {MachineOperand::block(3)});                       // 10
    b.block();
    b.set(z, 3);                                                     // 12
    b.add(X_ADD, {Builder::r(w), Builder::r(z)});                   // 14
    b.block();
    b.add(X_MOV, {Builder::r(RAX), Builder::r(w)});                 // 16
    MachineLiveness live(b.f, b.target);
    LiveRanges xs = live.ranges(live.getIntervals()[x - FIRST_VIRTUAL]);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_EQ(xs[0].start, 1);
    EXPECT_EQ(xs[0].end, 8) << "x ends at its read in the first branch, not live in the second";
    LiveRanges ws = live.ranges(live.getIntervals()[w - FIRST_VIRTUAL]);
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_EQ(ws[0].start, 3);
    EXPECT_EQ(ws[0].end, 16) << "w lives through both branches to its read after them";
    RegisterAssignment a = b.allocate();
    EXPECT_NE(physOf(a, w), physOf(a, x));
    EXPECT_NE(physOf(a, w), physOf(a, z));
}

TEST(LinearScan, DivisionKeepsItsRegistersClear) {
    Builder b;
    int dividend = b.vreg(), divisor = b.vreg(), kept = b.vreg(), q = b.vreg();
    b.set(kept, 5);
    b.set(dividend, 100);
    b.set(divisor, 7);
    b.add(X_MOV, {Builder::r(RAX), Builder::r(dividend)});
    b.add(X_CQO, {});
    b.add(X_IDIV, {Builder::r(divisor)});
    b.add(X_MOV, {Builder::r(q), Builder::r(RAX)});
    b.add(X_ADD, {Builder::r(q), Builder::r(kept)});
    RegisterAssignment a = b.allocate();
    for (int v : {divisor, kept}) {
        EXPECT_NE(physOf(a, v), RAX) << v;
        EXPECT_NE(physOf(a, v), RDX) << v;
    }
}

// A physical register is needed from a write to the last read before the
// next write; an instruction reads before it writes, so the division ends
// one range of rax and rdx and starts the next. In a later block a read
// with no write before it needs the register from the block's start, not
// from a write in the block before.
TEST(LinearScan, PhysicalRegisterRangesRunFromAWriteToItsLastRead) {
    Builder b;
    int x = b.vreg(), y = b.vreg();
    b.set(x, 9);                                            // 0
    b.add(X_MOV, {Builder::r(RAX), Builder::r(x)});         // 2
    b.add(X_ADD, {Builder::r(x), Builder::r(RAX)});         // 4
    b.add(X_CQO, {});                                       // 6
    b.add(X_IDIV, {Builder::r(x)});                         // 8
    b.add(X_MOV, {Builder::r(y), Builder::r(RAX)});         // 10
    b.block();
    b.add(X_ADD, {Builder::r(y), Builder::r(RSI)});         // 12
    b.add(X_ADD, {Builder::r(y), Builder::r(RAX)});         // 14
    b.add(X_MOV, {Builder::r(RAX), Builder::r(y)});         // 16
    MachineLiveness live(b.f, b.target);
    using Ranges = std::vector<std::pair<int, int>>;
    auto rangesOf = [&](int reg) {
        Ranges out;
        for (const LiveRange& r : live.fixedRanges(reg)) out.push_back({r.start, r.end});
        return out;
    };
    EXPECT_EQ(rangesOf(RAX), (Ranges{{3, 8}, {9, 10}, {12, 14}, {17, 17}}));
    EXPECT_EQ(rangesOf(RDX), (Ranges{{7, 8}, {9, 9}}));
    EXPECT_EQ(rangesOf(RSI), (Ranges{{12, 12}}));
}

TEST(LinearScan, BeyondTheRegistersValuesSpillAndReloadThroughScratch) {
    Builder b;
    std::vector<int> values;
    for (int i = 0; i < 20; ++i) {
        values.push_back(b.vreg());
        b.set(values.back(), i);
    }
    int sum = b.vreg();
    b.set(sum, 0);
    for (int v : values) b.add(X_ADD, {Builder::r(sum), Builder::r(v)});
    RegisterAssignment a = b.allocate();
    int spilled = 0;
    std::set<int> slots;
    values.push_back(sum);
    for (int v : values) {
        if (physOf(a, v) < 0) {
            ++spilled;
            slots.insert(a.spillSlot[v - FIRST_VIRTUAL]);
        }
    }
    EXPECT_EQ(spilled, 21 - static_cast<int>(b.target.allocatable(GPR_CLASS).size()));
    EXPECT_EQ(slots.size(), static_cast<size_t>(spilled)) << "each spilled value has a slot of its own";
    rewriteWithAssignment(b.f, b.target, a);
    int reloads = 0;
    for (const MachineInstr& m : b.f.blocks[0].instrs) {
        for (int k = 0; k < m.count; ++k) EXPECT_FALSE(m.ops[k].isVirtual());
        bool fromSlot = m.op == X_MOV && m.ops[1].kind == MachineOperand::MEM && m.ops[1].frame == FRAME_SLOT;
        if (fromSlot) {
            ++reloads;
            EXPECT_TRUE(m.ops[0].reg == b.target.scratch(GPR_CLASS, 0) || m.ops[0].reg == b.target.scratch(GPR_CLASS, 1));
        }
    }
    EXPECT_GE(reloads, spilled) << "each spilled value is read from its slot";
}

} // namespace

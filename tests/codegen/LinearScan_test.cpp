// The allocator on small machine functions written by hand with the x86-64
// tables: values that live at once get different registers, a value that
// lives across a call gets a callee-saved one, one that lives around a loop
// keeps its register for the whole loop, a value's hole serves another
// value, physical uses (a division's rax and rdx) are kept clear and found
// from each write to its last read, and values beyond the register count
// go to frame slots, used in place or reloaded through the scratch
// registers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "codegen/LinearScan.h"
#include "codegen/MachineLiveness.h"
#include "codegen/SpillRewriter.h"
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
    // `count` new values, value i set to i.
    std::vector<int> values(int count) {
        std::vector<int> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(vreg());
            set(made.back(), i);
        }
        return made;
    }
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

// x is live in B0, not in B1 (which returns), and again in B2: z, made
// in the hole, may share x's register; y and w, made where x is live
// again (its register is asked about once past the hole and once more),
// may not.
TEST(LinearScan, ValueInAHoleSharesItsRegisterAndNotPastIt) {
    Builder b;
    int x = b.vreg(), z = b.vreg(), y = b.vreg(), w = b.vreg();
    b.set(x, 1);
    b.add(X_CMP, {Builder::r(x), MachineOperand::imm(0)});
    b.add(X_JCC + CC_E, {MachineOperand::block(2)});
    b.block();
    b.set(z, 2);
    b.add(X_MOV, {Builder::r(RAX), Builder::r(z)});
    b.add(X_RET, {});
    b.block();
    b.set(y, 3);
    b.set(w, 4);
    b.add(X_ADD, {Builder::r(y), Builder::r(x)});
    b.add(X_ADD, {Builder::r(w), Builder::r(x)});
    b.add(X_ADD, {Builder::r(x), Builder::r(y)});
    b.add(X_ADD, {Builder::r(x), Builder::r(w)});
    b.add(X_MOV, {Builder::r(RAX), Builder::r(x)});
    b.add(X_RET, {});
    {
        MachineLiveness live(b.f, b.target);
        ASSERT_EQ(live.ranges(live.getIntervals()[x - FIRST_VIRTUAL]).size(), 2u) << "x has a hole in B1";
    }
    RegisterAssignment a = b.allocate();
    ASSERT_GE(physOf(a, x), 0);
    EXPECT_EQ(physOf(a, z), physOf(a, x));
    EXPECT_NE(physOf(a, y), physOf(a, x));
    EXPECT_NE(physOf(a, w), physOf(a, x));
    EXPECT_NE(physOf(a, y), physOf(a, w));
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

TEST(LinearScan, BeyondTheRegistersValuesSpillToSlotsOfTheirOwn) {
    Builder b;
    std::vector<int> values = b.values(20);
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
    std::set<int> named; // slots the rewritten code reads or writes
    for (const MachineInstr& m : b.f.blocks[0].instrs) {
        int memory = 0;
        for (int k = 0; k < m.count; ++k) {
            EXPECT_FALSE(m.ops[k].isVirtual());
            if (m.ops[k].kind != MachineOperand::MEM) continue;
            ++memory;
            named.insert(m.ops[k].slot());
        }
        EXPECT_LE(memory, 1) << "x86 takes one memory operand";
    }
    for (int slot : slots) EXPECT_TRUE(named.count(slot)) << "each spilled value lives in its slot";
}

// Every value spilled: how one instruction comes out of the rewriter, as
// (operation, operand kinds and widths) lines, with its spill code.
std::vector<std::string> rewritten(Builder& b, const MachineInstr& m) {
    RegisterAssignment a;
    a.physOf.assign(b.f.vregCount(), -1);
    for (int v = 0; v < b.f.vregCount(); ++v) a.spillSlot.push_back(b.f.newSlot(8, 8));
    a.widestRead = MachineLiveness(b.f, b.target).widestReads();
    SpillRewriter rewriter(b.f, b.target, a);
    SpillCode spill;
    MachineInstr copy = m;
    rewriter.rewrite(copy, spill);
    auto line = [](const MachineInstr& i) {
        std::string text = std::to_string(i.op);
        for (int k = 0; k < i.count; ++k) {
            const MachineOperand& o = i.ops[k];
            text += o.kind == MachineOperand::MEM ? " m" : o.kind == MachineOperand::REG ? " r" : " i";
            if (o.kind != MachineOperand::IMM) text += std::to_string(o.width);
        }
        return text;
    };
    std::vector<std::string> lines;
    for (int k = 0; k < spill.beforeCount; ++k) lines.push_back("before " + line(spill.before[k]));
    lines.push_back(line(copy));
    for (int k = 0; k < spill.afterCount; ++k) lines.push_back("after " + line(spill.after[k]));
    return lines;
}

std::string op(int x) { return std::to_string(x); }

TEST(SpillRewriter, SpilledValuesAreUsedInTheirSlotsWhereTheInstructionTakesMemory) {
    Builder b;
    int v = b.vreg(), w = b.vreg(), wide = b.vreg();
    int x = b.f.newVreg(FPR_CLASS), y = b.f.newVreg(FPR_CLASS);
    auto r4 = [](int reg) { return MachineOperand::regOp(reg, 4); };
    // `wide` is written at 4 bytes (the upper half cleared) and read at 8.
    b.add(X_ZEXT32, {r4(wide), r4(v)});
    b.add(X_ADD, {Builder::r(w), Builder::r(wide)});
    struct Case {
        MachineInstr m;
        std::vector<std::string> expected;
        const char* why;
    };
    auto instr = [](int opcode, MachineOperand a, MachineOperand c) {
        MachineInstr m;
        m.op = static_cast<uint16_t>(opcode);
        m.count = 2;
        m.ops[0] = a;
        m.ops[1] = c;
        return m;
    };
    const Case cases[] = {
        {instr(X_MOV, r4(v), MachineOperand::imm(7)), {op(X_MOV) + " m4 i"}, "a 4-byte write read at 4 bytes"},
        {instr(X_ADD, r4(v), r4(w)), {"before " + op(X_MOV) + " r8 m8", op(X_ADD) + " m4 r4"},
         "one memory operand: the other through scratch"},
        {instr(X_IMUL, r4(v), r4(w)), {"before " + op(X_MOV) + " r8 m8", op(X_IMUL) + " r4 m4", "after " + op(X_MOV) + " m8 r8"},
         "imul writes a register only"},
        {instr(X_ZEXT32, r4(wide), r4(v)), {op(X_ZEXT32) + " r4 m4", "after " + op(X_MOV) + " m8 r8"},
         "a 4-byte write of a value read at 8 bytes stores the whole register"},
        {instr(X_MOVAPS, MachineOperand::regOp(x, 4), MachineOperand::regOp(y, 4)),
         {"before " + op(X_MOVSD) + " r8 m8", op(X_MOVSD) + " m8 r8"},
         "a whole-register copy becomes the spill move"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewritten(b, c.m), c.expected) << c.why;
}

} // namespace

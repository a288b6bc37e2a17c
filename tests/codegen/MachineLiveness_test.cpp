// Liveness inside one block, one instruction at a time: where a value's
// interval starts and ends when its register is named by both operands of
// an instruction (the second read after the first's write, a memory
// address built of it twice) and by earlier instructions, and its widest
// read, which a write does not count toward.
#include <gtest/gtest.h>

#include <vector>

#include "codegen/MachineLiveness.h"
#include "codegen/x86_64/X86Target.h"

using namespace ICR;

namespace {

MachineOperand reg(int r, unsigned width = 8) { return MachineOperand::regOp(r, width); }

MachineOperand address(int base, int index) {
    MachineOperand o;
    o.kind = MachineOperand::MEM;
    o.width = 4;
    o.reg = base;
    o.index = index;
    return o;
}

struct Instr {
    int op;
    std::vector<MachineOperand> ops;
};

struct Case {
    const char* what;
    std::vector<Instr> instrs; // register FIRST_VIRTUAL is the value looked at
    int start, end;
    int widest;
};

TEST(MachineLiveness, IntervalInOneBlock) {
    const int v = FIRST_VIRTUAL;
    const MachineOperand one = MachineOperand::imm(1);
    const std::vector<Case> cases = {
        {"an operation on itself: read and written by the first operand, read by the second",
         {{X_MOV, {reg(v), one}}, {X_ADD, {reg(v), reg(v)}}}, 1, 3, 8},
        {"a copy onto itself: the second operand's read comes before the first's write",
         {{X_MOV, {reg(RAX), one}}, {X_MOV, {reg(v), reg(v, 4)}}}, 2, 3, 4},
        {"a later read after the second operand's write",
         {{X_MOV, {reg(v), one}}, {X_MOV, {reg(RAX), reg(v, 2)}}, {X_ADD, {reg(RAX), reg(v, 4)}}}, 1, 4, 4},
        {"an address of the register twice, written first",
         {{X_MOV, {reg(v, 2), one}}, {X_MOV, {address(v, v), one}}}, 1, 2, 8},
        {"written last by the first operand after reads",
         {{X_MOV, {reg(v), one}}, {X_CMP, {reg(v, 1), one}}, {X_MOV, {reg(v), reg(RAX)}}}, 1, 5, 1},
    };
    for (const Case& c : cases) {
        MachineFunction f;
        X86Target target;
        f.blocks.push_back(MachineBlock{".B0", InstrList()});
        f.newVreg(GPR_CLASS);
        for (const Instr& i : c.instrs) {
            MachineInstr m;
            m.op = static_cast<uint16_t>(i.op);
            for (const MachineOperand& o : i.ops) m.ops[m.count++] = o;
            f.append(0, m);
        }
        MachineLiveness live(f, target);
        const LiveInterval& iv = live.getIntervals()[0];
        EXPECT_EQ(iv.start, c.start) << c.what;
        EXPECT_EQ(iv.end, c.end) << c.what;
        ASSERT_EQ(live.ranges(iv).size(), 1u) << c.what;
        EXPECT_EQ(live.widestReads()[0], c.widest) << c.what;
    }
}

} // namespace

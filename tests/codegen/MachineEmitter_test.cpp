// The printer on machine functions written by hand with the x86-64 tables
// and physical registers only: every kind of operand as the line shows it,
// the same frame slot at several widths in turn (each width has its own
// text), the lines left out (a copy into itself, a jump to the next
// block), and a line longer than the printer's buffer.
#include <gtest/gtest.h>

#include <string>

#include "codegen/MachineEmitter.h"
#include "codegen/x86_64/X86Target.h"

using namespace ICR;

namespace {

// Builds a machine function by hand, has it allocated, laid out and printed, and compares the
// resulting text with lines spelled out in each test. A test opens a block, appends instructions
// to it, and finally asks for the text, which runs allocation and the printer together over the
// shared function and target. Instructions go to the newest block, so a block has to exist before
// the first one is added. Frame offsets are known only after printing, so expected lines that
// mention a slot are put together afterwards.
class Printed {
public:
    MachineFunction f;
    X86Target target;

    // The label carries the block's index, so the returned number serves both as a jump operand
    // and to predict the text: index 1 prints as .P1.
    int block() {
        f.blocks.push_back(MachineBlock{".P" + std::to_string(f.blocks.size()), InstrList()});
        return static_cast<int>(f.blocks.size()) - 1;
    }
    void add(int op, std::initializer_list<MachineOperand> ops) {
        MachineInstr m;
        m.op = static_cast<uint16_t>(op);
        for (const MachineOperand& o : ops) m.ops[m.count++] = o;
        // With no block yet, size() - 1 would wrap around to a huge index.
        f.append(f.blocks.size() - 1, m);
    }
    static MachineOperand reg(int r, unsigned width) { return MachineOperand::regOp(r, width); }
    // A width of 0 stands for an address without a size, as lea takes it; disp is added to the
    // slot's own place in the frame.
    static MachineOperand slot(int s, unsigned width, long long disp = 0) {
        MachineOperand o;
        o.kind = MachineOperand::MEM;
        o.setSlot(s);
        o.width = static_cast<uint8_t>(width);
        o.value = disp;
        return o;
    }
    // The text of the whole function; `frame` receives its layout.
    std::string text(FrameInfo& frame) {
        AllocatedFunction allocated = allocateAndLayout(f, target, 8, 16);
        // Taken from the same allocation the printer is given, so the offsets a test reads here
        // are those in the text.
        frame = allocated.frame;
        TextSink sink;
        writeMachineFunction(sink, f, target, allocated);
        return sink.text();
    }
};

std::string rbp(unsigned offset) { return "[rbp-" + std::to_string(offset) + "]"; }

TEST(MachineEmitter, EveryOperandKindIsWrittenAsTheLineShowsIt) {
    Printed p;
    int s = p.f.newSlot(16, 16);
    p.block();
    p.add(X_MOV, {Printed::reg(RAX, 8), Printed::reg(R15, 8)});
    p.add(X_MOV, {Printed::reg(RCX, 4), Printed::reg(R8, 4)});
    p.add(X_MOV, {Printed::reg(RDX, 2), Printed::reg(RSI, 2)});
    p.add(X_MOV, {Printed::reg(RSP, 1), Printed::reg(R11, 1)});
    p.add(X_MOVSD, {Printed::reg(XMM0 + 3, 8), Printed::reg(XMM15, 8)});
    // Both sides of the steps in digit count, then the two ends of the 64-bit range. The lowest
    // value is written as a subtraction because 9223372036854775808 does not fit a long long
    // literal.
    for (long long v : {0LL, -1LL, 9LL, 10LL, 99LL, 100LL, -999LL, 1000LL, 9223372036854775807LL,
                        -9223372036854775807LL - 1})
        p.add(X_MOVABS, {Printed::reg(RAX, 8), MachineOperand::imm(v)});
    // One slot at each width in turn, and again: no width is written with
    // another's text.
    for (unsigned width : {1u, 4u, 8u, 2u, 1u, 8u, 4u})
        p.add(X_MOV, {Printed::slot(s, width), Printed::reg(RAX, width)});
    p.add(X_MOVAPS, {Printed::reg(XMM0, 16), Printed::slot(s, 16)});
    // A displacement of 4 moves the address up towards rbp, so the expected offset shrinks: a slot
    // at [rbp-16] would be read at [rbp-12].
    p.add(X_MOV, {Printed::reg(RAX, 4), Printed::slot(s, 4, 4)});
    p.add(X_LEA, {Printed::reg(RAX, 8), Printed::slot(s, 0)});
    p.add(X_XOR, {Printed::reg(RAX, 4), Printed::reg(RAX, 4)});
    p.add(X_RET, {});
    FrameInfo frame;
    std::string text = p.text(frame);
    unsigned at = frame.slotOffset[s];
    std::string expected = ".P0:\n"
                           "    mov rax, r15\n"
                           "    mov ecx, r8d\n"
                           "    mov dx, si\n"
                           "    mov spl, r11b\n"
                           "    movsd xmm3, xmm15\n"
                           "    movabs rax, 0\n"
                           "    movabs rax, -1\n"
                           "    movabs rax, 9\n"
                           "    movabs rax, 10\n"
                           "    movabs rax, 99\n"
                           "    movabs rax, 100\n"
                           "    movabs rax, -999\n"
                           "    movabs rax, 1000\n"
                           "    movabs rax, 9223372036854775807\n"
                           "    movabs rax, -9223372036854775808\n"
                           "    mov BYTE PTR " + rbp(at) + ", al\n"
                           "    mov DWORD PTR " + rbp(at) + ", eax\n"
                           "    mov QWORD PTR " + rbp(at) + ", rax\n"
                           "    mov WORD PTR " + rbp(at) + ", ax\n"
                           "    mov BYTE PTR " + rbp(at) + ", al\n"
                           "    mov QWORD PTR " + rbp(at) + ", rax\n"
                           "    mov DWORD PTR " + rbp(at) + ", eax\n"
                           "    movaps xmm0, XMMWORD PTR " + rbp(at) + "\n"
                           "    mov eax, DWORD PTR " + rbp(at - 4) + "\n"
                           "    lea rax, " + rbp(at) + "\n"
                           "    xor eax, eax\n"
                           "    leave\n    ret\n";
    // A search rather than an equality, so text ahead of the first label does not matter.
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(MachineEmitter, CopiesIntoThemselvesAndJumpsToTheNextBlockAreLeftOut) {
    Printed p;
    int first = p.block();
    p.add(X_MOV, {Printed::reg(RBX, 8), Printed::reg(RBX, 8)});
    p.add(X_MOVSS, {Printed::reg(XMM0 + 2, 4), Printed::reg(XMM0 + 2, 4)});
    // The target is only an index here; its block is created on the next line, before anything is
    // printed.
    p.add(X_JMP, {MachineOperand::block(first + 1)});
    p.block();
    p.add(X_MOV, {Printed::reg(RBX, 8), Printed::reg(RAX, 8)});
    // A jump backwards is not to the following block, so it has to stay in the text.
    p.add(X_JMP, {MachineOperand::block(first)});
    p.block();
    p.add(X_RET, {});
    FrameInfo frame;
    std::string text = p.text(frame);
    // The first two labels standing directly together show that all three instructions of the
    // first block were left out.
    EXPECT_NE(text.find(".P0:\n.P1:\n    mov rbx, rax\n    jmp .P0\n.P2:\n"), std::string::npos) << text;
}

// The line of a call to a symbol longer than the printer's buffer, between
// two short ones: each whole and in order.
TEST(MachineEmitter, ALineLongerThanTheBufferIsWrittenWhole) {
    Printed p;
    std::string name(9000, 'n');
    // Every seventh letter changes, so that a piece written out of place would show: position 7
    // gets 'h', position 28 gets 'c' (28 % 26 is 2).
    for (size_t k = 0; k < name.size(); k += 7) name[k] = static_cast<char>('a' + k % 26);
    p.block();
    // Each line has its own number, so a lost, repeated or swapped one is noticed. Together they
    // come to 4990 characters ahead of the long line.
    for (int k = 0; k < 300; ++k) p.add(X_ADD, {Printed::reg(RAX, 8), MachineOperand::imm(k)});
    p.add(X_CALL, {MachineOperand::symbolOp(p.f.symbol(name + "@PLT"))});
    p.add(X_MOV, {Printed::reg(RCX, 4), Printed::reg(RAX, 4)});
    p.add(X_RET, {});
    FrameInfo frame;
    std::string text = p.text(frame);
    std::string expected;
    for (int k = 0; k < 300; ++k) expected += "    add rax, " + std::to_string(k) + "\n";
    expected += "    call " + name + "@PLT\n    mov ecx, eax\n    leave\n    ret\n";
    // Stops the test before the subtraction below could wrap around and make substr throw.
    ASSERT_GE(text.size(), expected.size());
    // Only the end of the text is compared, which leaves out whatever is printed before the first
    // add.
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

} // namespace

// The x86-64 machine as data for the shared middle: the register file with
// the name of every register at every width, the System V calling
// convention, and the template table (one row per instruction form).
#pragma once

#include <string_view>

#include "../TargetDesc.h"

namespace ICR {

// Physical registers in their encoding order; xmm registers follow.
enum X86Reg : int {
    RAX = 0, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15,
    XMM0 = 16, XMM15 = 31,
    X86_REG_COUNT = 32
};

// Condition codes, in the order of the template rows for jumps, set and
// conditional moves.
enum X86Cond : int { CC_E = 0, CC_NE, CC_L, CC_LE, CC_G, CC_GE, CC_B, CC_BE, CC_A, CC_AE, CC_P, CC_NP, CC_S, CC_COUNT };

// Rows of the template table.
enum X86Op : int {
    X_ENTRY = 0, X_RET, X_MOV, X_MOVZX, X_MOVSX, X_MOVSXD, X_ZEXT32, X_MOVABS, X_LEA,
    X_ADD, X_SUB, X_IMUL, X_AND, X_OR, X_XOR, X_NEG, X_NOT, X_SHL, X_SAR, X_SHR,
    X_CMP, X_TEST, X_CQO, X_CDQ, X_IDIV, X_DIV, X_ZERO, X_JMP, X_JMP_INDIRECT, X_CALL, X_SUB_RSP,
    X_MOVAPS, X_MOVSS, X_MOVSD, X_ADDSS, X_ADDSD, X_SUBSS, X_SUBSD, X_MULSS, X_MULSD, X_DIVSS, X_DIVSD,
    X_UCOMISS, X_UCOMISD, X_CVTSI2SS, X_CVTSI2SD, X_CVTTSS2SI, X_CVTTSD2SI, X_CVTSS2SD, X_CVTSD2SS,
    X_XORPS, X_FZERO,
    X_JCC,                      // X_JCC + X86Cond
    X_SETCC = X_JCC + CC_COUNT, // X_SETCC + X86Cond
    X_CMOVCC = X_SETCC + CC_COUNT,
    X86_OP_COUNT = X_CMOVCC + CC_COUNT
};

// System V AMD64: the argument registers of each class, in order.
struct X86CallingConvention {
    const int* intArgs;
    int intArgCount;
    const int* sseArgs;
    int sseArgCount;
    int intResult;
    int sseResult;
    int stackSlotBytes;
    int stackAlign;
};
const X86CallingConvention& x86CallingConvention();

// The name of a physical register viewed at `width` bytes (1, 2, 4, 8; an
// xmm register has one name).
std::string_view x86RegName(int reg, unsigned width);
// The same, padded for AsmText.
const PaddedText& x86RegText(int reg, unsigned width);
// The condition code's text ("e", "ne", "l", ...).
const char* x86CondText(X86Cond c);

// The template table, in X86Op order.
const InstrTemplate* x86Templates();

class X86Target : public TargetDesc {
public:
    X86Target();
    int physRegCount() const override { return X86_REG_COUNT; }
    RegClass classOfPhys(int reg) const override { return reg >= XMM0 ? FPR_CLASS : GPR_CLASS; }
    const std::vector<int>& allocatable(RegClass c) const override { return order[c]; }
    bool calleeSaved(int reg) const override;
    int scratch(RegClass c, int k) const override;
    const RegisterTextRow* registerTexts() const override;
    char* writeOperand(char* p, const MachineOperand& o, const MachineFunction& f,
                       const FrameInfo& frame) const override;
    void writePrologue(AsmText& out, const FrameInfo& frame) const override;
    void writeEpilogue(AsmText& out, const FrameInfo& frame) const override;

private:
    std::vector<int> order[REG_CLASS_COUNT];
};

} // namespace ICR

// The x86-64 register file, the System V calling convention, and how the
// target writes operands, prologues and epilogues.
#include "../FrameLayout.h"
#include "X86Target.h"

namespace ICR {

namespace {

// Each general register at 1, 2, 4 and 8 bytes.
constexpr std::string_view GPR_NAMES[16][4] = {
    {"al", "ax", "eax", "rax"},     {"cl", "cx", "ecx", "rcx"},     {"dl", "dx", "edx", "rdx"},
    {"bl", "bx", "ebx", "rbx"},     {"spl", "sp", "esp", "rsp"},    {"bpl", "bp", "ebp", "rbp"},
    {"sil", "si", "esi", "rsi"},    {"dil", "di", "edi", "rdi"},    {"r8b", "r8w", "r8d", "r8"},
    {"r9b", "r9w", "r9d", "r9"},    {"r10b", "r10w", "r10d", "r10"}, {"r11b", "r11w", "r11d", "r11"},
    {"r12b", "r12w", "r12d", "r12"}, {"r13b", "r13w", "r13d", "r13"}, {"r14b", "r14w", "r14d", "r14"},
    {"r15b", "r15w", "r15d", "r15"},
};

constexpr std::string_view XMM_NAMES[16] = {"xmm0", "xmm1", "xmm2",  "xmm3",  "xmm4",  "xmm5",  "xmm6",  "xmm7",
                                   "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"};

// The same names padded for the printer, made once at compile time.
struct RegisterTexts {
    PaddedText gpr[16][4];
    PaddedText xmm[16];
    PaddedText unknown;
};

constexpr RegisterTexts makeRegisterTexts() {
    RegisterTexts t;
    for (int r = 0; r < 16; ++r) {
        for (int w = 0; w < 4; ++w) t.gpr[r][w] = paddedText(GPR_NAMES[r][w]);
        t.xmm[r] = paddedText(XMM_NAMES[r]);
    }
    t.unknown = paddedText("?");
    return t;
}

constexpr RegisterTexts REGISTER_TEXTS = makeRegisterTexts();

// Every physical register's names by the printer's widths (1, 2, 4, 8); an
// xmm register has one name at all of them.
struct OperandTexts {
    TargetDesc::RegisterTextRow row[X86_REG_COUNT];
};

constexpr OperandTexts makeOperandTexts() {
    OperandTexts t;
    for (int r = 0; r < X86_REG_COUNT; ++r)
        for (int w = 0; w < 4; ++w) t.row[r][w] = r < 16 ? REGISTER_TEXTS.gpr[r][w] : REGISTER_TEXTS.xmm[r - 16];
    return t;
}

constexpr OperandTexts OPERAND_TEXTS = makeOperandTexts();

const char* const COND_TEXTS[CC_COUNT] = {"e", "ne", "l", "le", "g", "ge", "b", "be", "a", "ae", "p", "np", "s"};

// What a memory operand of each width is called; 0: an address (lea).
constexpr PaddedText PTR_KEYWORDS[] = {paddedText(""),           paddedText("BYTE PTR "),  paddedText("WORD PTR "),
                                       paddedText("DWORD PTR "), paddedText("QWORD PTR "), paddedText("XMMWORD PTR ")};

const PaddedText& ptrKeyword(unsigned width) {
    switch (width) {
    case 1: return PTR_KEYWORDS[1];
    case 2: return PTR_KEYWORDS[2];
    case 4: return PTR_KEYWORDS[3];
    case 8: return PTR_KEYWORDS[4];
    case 16: return PTR_KEYWORDS[5];
    default: return PTR_KEYWORDS[0];
    }
}

const int INT_ARGS[] = {RDI, RSI, RDX, RCX, R8, R9};
const int SSE_ARGS[] = {XMM0, XMM0 + 1, XMM0 + 2, XMM0 + 3, XMM0 + 4, XMM0 + 5, XMM0 + 6, XMM0 + 7};
const X86CallingConvention SYSTEM_V = {INT_ARGS, 6, SSE_ARGS, 8, RAX, XMM0, 8, 16};

const bool CALLEE_SAVED[X86_REG_COUNT] = {false, false, false, true, true, true, false, false,
                                          false, false, false, false, true, true, true, true};

inline char* writeDisplacement(char* p, long long d, bool afterRegister) {
    if (d > 0 && afterRegister) *p++ = '+';
    if (d != 0 || !afterRegister) p = asmtext::putDecimal(p, d);
    return p;
}

} // namespace

const X86CallingConvention& x86CallingConvention() { return SYSTEM_V; }

const PaddedText& x86RegText(int reg, unsigned width) {
    if (reg >= XMM0 && reg <= XMM15) return REGISTER_TEXTS.xmm[reg - XMM0];
    if (reg < 0 || reg >= 16) return REGISTER_TEXTS.unknown;
    switch (width) {
    case 1: return REGISTER_TEXTS.gpr[reg][0];
    case 2: return REGISTER_TEXTS.gpr[reg][1];
    case 4: return REGISTER_TEXTS.gpr[reg][2];
    default: return REGISTER_TEXTS.gpr[reg][3];
    }
}

std::string_view x86RegName(int reg, unsigned width) { return x86RegText(reg, width).view(); }

const char* x86CondText(X86Cond c) { return COND_TEXTS[c]; }

// Registers a call clobbers come first, so that a value that crosses no
// call costs no save; rbx and r12 to r15 follow. r10, r11, xmm14 and
// xmm15 are the scratch registers of spill code, which moves whole
// registers: all eight bytes of a general register, the low eight of an
// xmm register (a float lives in the low four). An immediate is its
// decimal value alone.
X86Target::X86Target() : TargetDesc(x86Templates(), X86_OP_COUNT, {{X_MOV, X_MOVSD}, X_LEA, 8, 8}, "") {
    order[GPR_CLASS] = {RAX, RCX, RDX, RSI, RDI, R8, R9, RBX, R12, R13, R14, R15};
    for (int r = XMM0; r < XMM0 + 14; ++r) order[FPR_CLASS].push_back(r);
}

bool X86Target::calleeSaved(int reg) const { return reg >= 0 && reg < X86_REG_COUNT && CALLEE_SAVED[reg]; }

int X86Target::scratch(RegClass c, int k) const {
    if (c == FPR_CLASS) return k == 0 ? XMM0 + 14 : XMM15;
    return k == 0 ? R10 : R11;
}

const TargetDesc::RegisterTextRow* X86Target::registerTexts() const { return OPERAND_TEXTS.row; }

// Immediates are written by the printer. Data and functions are reached
// relative to rip; frame slots relative to
// rbp; the alloca area sits just above the outgoing arguments at rsp. At
// most 12 bytes of keyword, 5 of each register, 3 of punctuation, one of
// scale and the displacement: within OPERAND_ROOM.
char* X86Target::writeOperand(char* p, const MachineOperand& o, const MachineFunction& f,
                              const FrameInfo& frame) const {
    using asmtext::put;
    switch (o.kind) {
    case MachineOperand::REG: return put(p, x86RegText(o.reg, o.width));
    case MachineOperand::SYMBOL: return put(p, f.symbols[o.symbol]);
    case MachineOperand::BLOCK: return put(p, f.blocks[o.symbol].label);
    case MachineOperand::MEM: break;
    default: return p;
    }
    p = put(p, ptrKeyword(o.width));
    if (o.hasSymbol()) {
        p = put(p, f.symbols[o.symbol]);
        if (o.value != 0) p = writeDisplacement(p, o.value, true);
        return put(p, std::string_view("[rip]"));
    }
    int base = o.reg;
    long long disp = o.value;
    if (o.frame == FRAME_SLOT) {
        base = RBP;
        disp -= frame.slotOffset[o.slot()];
    } else if (o.frame == ALLOCA_AREA) {
        base = RSP;
        disp += frame.outgoingBytes;
    }
    p = put(p, '[');
    if (base >= 0) p = put(p, x86RegText(base, 8));
    if (o.index >= 0) {
        if (base >= 0) p = put(p, '+');
        p = put(p, x86RegText(o.index, 8));
        p = put(p, '*');
        p = asmtext::putDecimal(p, o.scale);
    }
    p = writeDisplacement(p, disp, base >= 0 || o.index >= 0);
    return put(p, ']');
}

void X86Target::writePrologue(AsmText& out, const FrameInfo& frame) const {
    out << "    push rbp\n    mov rbp, rsp\n";
    for (int r : frame.savedRegs) out << "    push " << x86RegName(r, 8) << '\n';
    if (frame.allocBytes) out << "    sub rsp, " << frame.allocBytes << '\n';
}

// rsp may have moved (alloca): it is found again from rbp.
void X86Target::writeEpilogue(AsmText& out, const FrameInfo& frame) const {
    if (frame.savedRegs.empty()) {
        out << "    leave\n    ret\n";
        return;
    }
    out << "    lea rsp, [rbp-" << frame.savedBytes << "]\n";
    for (auto r = frame.savedRegs.rbegin(); r != frame.savedRegs.rend(); ++r)
        out << "    pop " << x86RegName(*r, 8) << '\n';
    out << "    pop rbp\n    ret\n";
}

} // namespace ICR

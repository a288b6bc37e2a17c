// The x86-64 template table: one row per instruction form, in X86Op order.
// A row's text is what the output shows, with {k} standing for operand k.
#include "X86Target.h"

namespace ICR {

namespace {

constexpr RegMask bit(int r) { return RegMask(1) << r; }
constexpr RegMask RAX_RDX = bit(RAX) | bit(RDX);

constexpr InstrTemplate row(const char* text, uint8_t r0 = 0, uint8_t r1 = 0, uint8_t flags = 0, RegMask uses = 0,
                            RegMask defs = 0) {
    return {text, {r0, r1}, flags, uses, defs};
}
constexpr uint8_t U = ROLE_USE, D = ROLE_DEF, UD = ROLE_USE_DEF;

// Which register operands of a row may be memory instead (x86 takes one
// memory operand, where the encoding has an r/m field).
constexpr uint8_t M0 = 1, M1 = 2, M01 = M0 | M1;
constexpr InstrTemplate mem(InstrTemplate t, uint8_t operands) {
    t.memory = operands;
    return t;
}

// An operation that reads and writes its first operand and reads its second.
constexpr InstrTemplate twoAddress(const char* text) { return row(text, UD, U); }
constexpr InstrTemplate copy(const char* text) { return row(text, D, U, FLAG_MOVE); }
constexpr InstrTemplate convert(const char* text) { return row(text, D, U); }

// The thirteen rows of one conditional form, in X86Cond order, with the
// operands that may be memory.
#define X86_COND_ROW(text, memory, ...) mem(row(text, __VA_ARGS__), memory)
#define X86_COND_ROWS(prefix, operands, memory, ...) \
    X86_COND_ROW(prefix "e " operands, memory, __VA_ARGS__), X86_COND_ROW(prefix "ne " operands, memory, __VA_ARGS__), \
    X86_COND_ROW(prefix "l " operands, memory, __VA_ARGS__), X86_COND_ROW(prefix "le " operands, memory, __VA_ARGS__), \
    X86_COND_ROW(prefix "g " operands, memory, __VA_ARGS__), X86_COND_ROW(prefix "ge " operands, memory, __VA_ARGS__), \
    X86_COND_ROW(prefix "b " operands, memory, __VA_ARGS__), X86_COND_ROW(prefix "be " operands, memory, __VA_ARGS__), \
    X86_COND_ROW(prefix "a " operands, memory, __VA_ARGS__), X86_COND_ROW(prefix "ae " operands, memory, __VA_ARGS__), \
    X86_COND_ROW(prefix "p " operands, memory, __VA_ARGS__), X86_COND_ROW(prefix "np " operands, memory, __VA_ARGS__), \
    X86_COND_ROW(prefix "s " operands, memory, __VA_ARGS__)

const InstrTemplate TEMPLATES[X86_OP_COUNT] = {
    row(""),                                // X_ENTRY: the incoming argument registers
    row("", 0, 0, FLAG_RETURN),             // X_RET: the epilogue
    mem(copy("mov {0}, {1}"), M01),
    mem(convert("movzx {0}, {1}"), M1),
    mem(convert("movsx {0}, {1}"), M1),
    mem(convert("movsxd {0}, {1}"), M1),
    mem(convert("mov {0}, {1}"), M01),     // X_ZEXT32: a 32-bit copy clears the upper half
    convert("movabs {0}, {1}"),
    convert("lea {0}, {1}"),
    mem(twoAddress("add {0}, {1}"), M01),
    mem(twoAddress("sub {0}, {1}"), M01),
    mem(twoAddress("imul {0}, {1}"), M1),
    mem(twoAddress("and {0}, {1}"), M01),
    mem(twoAddress("or {0}, {1}"), M01),
    mem(twoAddress("xor {0}, {1}"), M01),
    mem(row("neg {0}", UD), M0),
    mem(row("not {0}", UD), M0),
    mem(twoAddress("shl {0}, {1}"), M0),
    mem(twoAddress("sar {0}, {1}"), M0),
    mem(twoAddress("shr {0}, {1}"), M0),
    mem(row("cmp {0}, {1}", U, U), M01),
    mem(row("test {0}, {1}", U, U), M0),
    row("cqo", 0, 0, 0, bit(RAX), bit(RDX)),
    row("cdq", 0, 0, 0, bit(RAX), bit(RDX)),
    mem(row("idiv {0}", U, 0, 0, RAX_RDX, RAX_RDX), M0),
    mem(row("div {0}", U, 0, 0, RAX_RDX, RAX_RDX), M0),
    row("xor {0}, {0}", D),
    row("jmp {0}", U, 0, FLAG_JUMP),
    mem(row("jmp {0}", U, 0, FLAG_JUMP | FLAG_COMPUTED), M0),
    mem(row("call {0}", U), M0),
    mem(row("sub rsp, {0}", U), M0),
    copy("movaps {0}, {1}"),
    mem(copy("movss {0}, {1}"), M01),
    mem(copy("movsd {0}, {1}"), M01),
    mem(twoAddress("addss {0}, {1}"), M1),
    mem(twoAddress("addsd {0}, {1}"), M1),
    mem(twoAddress("subss {0}, {1}"), M1),
    mem(twoAddress("subsd {0}, {1}"), M1),
    mem(twoAddress("mulss {0}, {1}"), M1),
    mem(twoAddress("mulsd {0}, {1}"), M1),
    mem(twoAddress("divss {0}, {1}"), M1),
    mem(twoAddress("divsd {0}, {1}"), M1),
    mem(row("ucomiss {0}, {1}", U, U), M1),
    mem(row("ucomisd {0}, {1}", U, U), M1),
    mem(convert("cvtsi2ss {0}, {1}"), M1),
    mem(convert("cvtsi2sd {0}, {1}"), M1),
    mem(convert("cvttss2si {0}, {1}"), M1),
    mem(convert("cvttsd2si {0}, {1}"), M1),
    mem(convert("cvtss2sd {0}, {1}"), M1),
    mem(convert("cvtsd2ss {0}, {1}"), M1),
    twoAddress("xorps {0}, {1}"),
    row("xorps {0}, {0}", D),
    X86_COND_ROWS("j", "{0}", 0, U, 0, FLAG_BRANCH),
    X86_COND_ROWS("set", "{0}", M0, D),
    X86_COND_ROWS("cmov", "{0}, {1}", M1, UD, U),
};

#undef X86_COND_ROWS
#undef X86_COND_ROW

} // namespace

const InstrTemplate* x86Templates() { return TEMPLATES; }

} // namespace ICR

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

// An operation that reads and writes its first operand and reads its second.
constexpr InstrTemplate twoAddress(const char* text) { return row(text, UD, U); }
constexpr InstrTemplate copy(const char* text) { return row(text, D, U, FLAG_MOVE); }
constexpr InstrTemplate convert(const char* text) { return row(text, D, U); }

// The thirteen rows of one conditional form, in X86Cond order.
#define X86_COND_ROWS(prefix, operands, ...) \
    row(prefix "e " operands, __VA_ARGS__), row(prefix "ne " operands, __VA_ARGS__), \
    row(prefix "l " operands, __VA_ARGS__), row(prefix "le " operands, __VA_ARGS__), \
    row(prefix "g " operands, __VA_ARGS__), row(prefix "ge " operands, __VA_ARGS__), \
    row(prefix "b " operands, __VA_ARGS__), row(prefix "be " operands, __VA_ARGS__), \
    row(prefix "a " operands, __VA_ARGS__), row(prefix "ae " operands, __VA_ARGS__), \
    row(prefix "p " operands, __VA_ARGS__), row(prefix "np " operands, __VA_ARGS__), \
    row(prefix "s " operands, __VA_ARGS__)

const InstrTemplate TEMPLATES[X86_OP_COUNT] = {
    row(""),                                // X_ENTRY: the incoming argument registers
    row("", 0, 0, FLAG_RETURN),             // X_RET: the epilogue
    copy("mov {0}, {1}"),
    convert("movzx {0}, {1}"),
    convert("movsx {0}, {1}"),
    convert("movsxd {0}, {1}"),
    convert("mov {0}, {1}"),                // X_ZEXT32: a 32-bit copy clears the upper half
    convert("movabs {0}, {1}"),
    convert("lea {0}, {1}"),
    twoAddress("add {0}, {1}"),
    twoAddress("sub {0}, {1}"),
    twoAddress("imul {0}, {1}"),
    twoAddress("and {0}, {1}"),
    twoAddress("or {0}, {1}"),
    twoAddress("xor {0}, {1}"),
    row("neg {0}", UD),
    row("not {0}", UD),
    twoAddress("shl {0}, {1}"),
    twoAddress("sar {0}, {1}"),
    twoAddress("shr {0}, {1}"),
    row("cmp {0}, {1}", U, U),
    row("test {0}, {1}", U, U),
    row("cqo", 0, 0, 0, bit(RAX), bit(RDX)),
    row("cdq", 0, 0, 0, bit(RAX), bit(RDX)),
    row("idiv {0}", U, 0, 0, RAX_RDX, RAX_RDX),
    row("div {0}", U, 0, 0, RAX_RDX, RAX_RDX),
    row("xor {0}, {0}", D),
    row("jmp {0}", U, 0, FLAG_JUMP),
    row("jmp {0}", U, 0, FLAG_JUMP | FLAG_COMPUTED),
    row("call {0}", U),
    row("sub rsp, {0}", U),
    copy("movaps {0}, {1}"),
    copy("movss {0}, {1}"),
    copy("movsd {0}, {1}"),
    twoAddress("addss {0}, {1}"),
    twoAddress("addsd {0}, {1}"),
    twoAddress("subss {0}, {1}"),
    twoAddress("subsd {0}, {1}"),
    twoAddress("mulss {0}, {1}"),
    twoAddress("mulsd {0}, {1}"),
    twoAddress("divss {0}, {1}"),
    twoAddress("divsd {0}, {1}"),
    row("ucomiss {0}, {1}", U, U),
    row("ucomisd {0}, {1}", U, U),
    convert("cvtsi2ss {0}, {1}"),
    convert("cvtsi2sd {0}, {1}"),
    convert("cvttss2si {0}, {1}"),
    convert("cvttsd2si {0}, {1}"),
    convert("cvtss2sd {0}, {1}"),
    convert("cvtsd2ss {0}, {1}"),
    twoAddress("xorps {0}, {1}"),
    row("xorps {0}, {0}", D),
    X86_COND_ROWS("j", "{0}", U, 0, FLAG_BRANCH),
    X86_COND_ROWS("set", "{0}", D),
    X86_COND_ROWS("cmov", "{0}, {1}", UD, U),
};

#undef X86_COND_ROWS

} // namespace

const InstrTemplate* x86Templates() { return TEMPLATES; }

} // namespace ICR

// Evaluation of the pre-resolved expressions, with C's meaning for every
// kind. Whatever C leaves undefined stops the run through Machine::trap.
#include "InterpEval.h"

#include <cmath>
#include <cstring>

#include "../ir/Verifier.h"
#include "Machine.h"

namespace ICR {
namespace interp {

namespace {

// Addresses this low are never valid: a null pointer or one near it.
constexpr uint64_t NULL_AREA = 65536;

// The [[noreturn]] matters to callers: divide, for example, goes straight on to the host's own
// division after its zero test, with no fallback value. n supplies the source node that the
// message is tied to.
[[noreturn]] void stop(Frame& f, const XNode& n, const std::string& message) {
    f.machine->trap(f, n.src, message);
}

// An address inside the interpreter's region is judged by its shadow bytes. One outside it is
// refused just when it lies below NULL_AREA, so a block from malloc passes with no check of its
// bounds.
void checkAccess(Frame& f, const XNode& n, uint64_t address, unsigned size, bool write) {
    InterpMemory& m = f.machine->memory;
    if (m.owns(address)) {
        if (write ? m.canWrite(address, size) : m.canRead(address, size)) {
            // Turns UNSET bytes into READ_WRITE before the caller has written them. The caller
            // must therefore store right after this check, or stop the run.
            if (write) m.stored(address, size);
            return;
        }
        std::string bytes = std::to_string(size) + " bytes";
        // From here on the access is already refused and the tests merely choose the message.
        // Unset bytes come first, since they do belong to a block and "outside every buffer" would
        // mislead.
        if (!write && m.isUnset(address, size)) stop(f, n, "load of " + bytes + " that were never stored");
        // Bytes that can be read but not written can be nothing but READ_ONLY ones, because
        // READ_WRITE and UNSET both accept a store.
        if (write && m.canRead(address, size)) stop(f, n, "store into read-only data (a string literal)");
        stop(f, n, std::string(write ? "store" : "load") + " of " + bytes +
                       " outside every buffer, global and block of the program");
    }
    if (address < NULL_AREA) stop(f, n, std::string(write ? "store" : "load") + " through a null pointer");
}

Value fromInt(int64_t v) { return intValue(v); }
// Keeps the low 32 bits and sign-extends them, the form in which an int is held in a Value:
// 2147483647 + 1 gives the pattern 0x80000000, which becomes -2147483648.
int64_t wrapInt(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// The unsigned counterpart clears the upper half: 0 - 1 becomes 4294967295. Comparisons, divisions
// and right shifts of unsigned int read all 64 bits and depend on this.
int64_t wrapUInt(uint64_t v) { return static_cast<uint32_t>(v); }

// Integer arithmetic of one kind with wrapping; `u` are the operands as
// 64-bit patterns.
template <class Op>
Value integerOp(CKind k, Value l, Value r, Op op) {
    // One 64-bit operation serves all the integer kinds, because the low 32 bits of a sum, product
    // or bitwise result depend just on the low 32 bits of the operands. Division and right shift
    // lack that property and are handled elsewhere.
    uint64_t x = op(l.u, r.u);
    switch (k) {
    case K_INT: return fromInt(wrapInt(x));
    case K_UINT: return fromInt(wrapUInt(x));
    default: return fromInt(static_cast<int64_t>(x));
    }
}

template <class Op>
Value arith(const XNode& n, Frame& f, Op op) {
    // The left operand is evaluated before the right one in a statement of its own, so calls
    // inside the operands run in a fixed order.
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    switch (n.kind) {
    // The generic lambda is instantiated for float here, for double below and for uint64_t in
    // integerOp, so each kind computes at its own precision.
    case K_FLOAT: return floatValue(op(l.f, r.f));
    case K_DOUBLE: return doubleValue(op(l.d, r.d));
    default: return integerOp(n.kind, l, r, op);
    }
}

Value evalPlus(const XNode& n, Frame& f) {
    return arith(n, f, [](auto a, auto b) { return a + b; });
}
Value evalMinus(const XNode& n, Frame& f) {
    return arith(n, f, [](auto a, auto b) { return a - b; });
}
Value evalMul(const XNode& n, Frame& f) {
    return arith(n, f, [](auto a, auto b) { return a * b; });
}

// Division and remainder: a zero divisor and the one quotient that
// overflows are undefined.
Value divide(const XNode& n, Frame& f, bool remainder) {
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    switch (n.kind) {
    case K_FLOAT: return floatValue(remainder ? 0.0f : l.f / r.f);
    case K_DOUBLE: return doubleValue(remainder ? 0.0 : l.d / r.d);
    default: break;
    }
    // Testing all 64 bits works for the 32-bit kinds too, as their values are kept sign- or
    // zero-extended.
    if (r.u == 0) stop(f, n, remainder ? "remainder of a division by zero" : "division by zero");
    switch (n.kind) {
    case K_INT:
        // The host divides in 64 bits and would give 2147483648 without complaint, a value no int
        // can hold, so the case has to be caught by hand. The remainder is refused along with the
        // quotient.
        if (l.i == INT32_MIN && r.i == -1) stop(f, n, "the quotient of -2147483648 by -1 overflows");
        return fromInt(remainder ? l.i % r.i : l.i / r.i);
    case K_LLONG:
        // Here the host's own division would overflow, which is undefined in C++ for % as well as
        // for /, so the test must come before either.
        if (l.i == INT64_MIN && r.i == -1) stop(f, n, "the quotient of -9223372036854775808 by -1 overflows");
        return fromInt(remainder ? l.i % r.i : l.i / r.i);
    // The unsigned kinds divide as 64-bit patterns: 4294967295 / 2 gives 2147483647, where a
    // signed reading of the same 32 bits would give 0.
    default: return fromInt(static_cast<int64_t>(remainder ? l.u % r.u : l.u / r.u));
    }
}

Value evalDiv(const XNode& n, Frame& f) { return divide(n, f, false); }
Value evalMod(const XNode& n, Frame& f) { return divide(n, f, true); }

// Bitwise operators: C allows them on integers only.
template <class Op>
Value bitwise(const XNode& n, Frame& f, Op op) {
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    return integerOp(n.kind, l, r, op);
}

Value evalBitAnd(const XNode& n, Frame& f) {
    return bitwise(n, f, [](uint64_t a, uint64_t b) { return a & b; });
}
Value evalBitOr(const XNode& n, Frame& f) {
    return bitwise(n, f, [](uint64_t a, uint64_t b) { return a | b; });
}
Value evalXor(const XNode& n, Frame& f) {
    return bitwise(n, f, [](uint64_t a, uint64_t b) { return a ^ b; });
}

// Relations compare in the operands' common kind, n.a's kind.
template <class Cmp>
Value relation(const XNode& n, Frame& f, Cmp cmp) {
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    // The switch is on the operand's kind because n.kind describes the result: comparing two
    // doubles yields an int 0 or 1.
    switch (n.a->kind) {
    case K_FLOAT: return fromInt(cmp(l.f, r.f));
    case K_DOUBLE: return fromInt(cmp(l.d, r.d));
    case K_INT:
    // Signed kinds compare through i and the rest through u. The pattern of -1 is below 1 in the
    // first reading and above it in the second.
    case K_LLONG: return fromInt(cmp(l.i, r.i));
    default: return fromInt(cmp(l.u, r.u)); // unsigned kinds and pointers
    }
}

Value evalEq(const XNode& n, Frame& f) {
    return relation(n, f, [](auto a, auto b) { return a == b; });
}
Value evalNe(const XNode& n, Frame& f) {
    return relation(n, f, [](auto a, auto b) { return a != b; });
}
Value evalLt(const XNode& n, Frame& f) {
    return relation(n, f, [](auto a, auto b) { return a < b; });
}
Value evalLe(const XNode& n, Frame& f) {
    return relation(n, f, [](auto a, auto b) { return a <= b; });
}
Value evalGt(const XNode& n, Frame& f) {
    return relation(n, f, [](auto a, auto b) { return a > b; });
}
Value evalGe(const XNode& n, Frame& f) {
    return relation(n, f, [](auto a, auto b) { return a >= b; });
}

// Shifts: the result has the promoted left operand's kind; a count below
// zero or not below that kind's width is undefined.
Value shift(const XNode& n, Frame& f, bool left) {
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    // n.kind alone sets the width; the count may be of another kind, which is why its sign is
    // looked up in n.b.
    unsigned width = (n.kind == K_INT || n.kind == K_UINT) ? 32 : 64;
    bool negative = isSignedKind(n.b->kind) && r.i < 0;
    // A negative count is sign-extended and so is huge when read as u. This comparison also keeps
    // the host's shift below within 0..63.
    if (negative || r.u >= width)
        stop(f, n, "shift count " + (isSignedKind(n.b->kind) ? std::to_string(r.i) : std::to_string(r.u)) +
                       " outside 0.." + std::to_string(width - 1));
    unsigned c = static_cast<unsigned>(r.u);
    // integerOp wants two operands, so l is passed twice and the second is ignored. Shifting the
    // unsigned pattern and then wrapping makes 1 << 31 in int come out as -2147483648.
    if (left) return integerOp(n.kind, l, l, [c](uint64_t a, uint64_t) { return a << c; });
    // The sign-extended value shifts copies of its sign in, so -8 >> 1 is -4. An unsigned value
    // has zeros above it and takes the next line instead.
    if (isSignedKind(n.kind)) return fromInt(l.i >> c);
    return fromInt(static_cast<int64_t>(l.u >> c));
}

Value evalShl(const XNode& n, Frame& f) { return shift(n, f, true); }
Value evalShr(const XNode& n, Frame& f) { return shift(n, f, false); }

// && and || evaluate their right operand only when C does.
Value evalAnd(const XNode& n, Frame& f) {
    // Each operand is tested by its own kind, since the two may differ, as in a pointer && a
    // double. The result is an int 0 or 1 whatever they were.
    if (!isTrue(n.a->eval(*n.a, f), n.a->kind)) return fromInt(0);
    return fromInt(isTrue(n.b->eval(*n.b, f), n.b->kind));
}
Value evalOr(const XNode& n, Frame& f) {
    if (isTrue(n.a->eval(*n.a, f), n.a->kind)) return fromInt(1);
    return fromInt(isTrue(n.b->eval(*n.b, f), n.b->kind));
}

// Pointers are char pointers: arithmetic counts bytes.
Value evalPointerPlus(const XNode& n, Frame& f) {
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    // A negative int offset arrives sign-extended, so the unsigned sum wraps to a lower address:
    // 0x1000 plus the pattern of -1 is 0xfff.
    return fromInt(static_cast<int64_t>(l.u + r.u));
}
Value evalPointerMinus(const XNode& n, Frame& f) {
    Value l = n.a->eval(*n.a, f);
    Value r = n.b->eval(*n.b, f);
    // Serves two uses: pointer minus integer gives an address, pointer minus pointer gives a byte
    // count, which is negative when the left one is lower.
    return fromInt(static_cast<int64_t>(l.u - r.u));
}

// The unary operators work on the promoted operand's kind, n.kind.
Value evalAbs(const XNode& n, Frame& f) {
    Value v = n.a->eval(*n.a, f);
    switch (n.kind) {
    case K_FLOAT: return floatValue(v.f >= 0 ? v.f : -v.f);
    case K_DOUBLE: return doubleValue(v.d >= 0 ? v.d : -v.d);
    case K_INT:
    case K_LLONG:
        if (v.i >= 0) return v;
        // Negates by subtracting the pattern from 0 and wrapping, so the most negative value comes
        // back unchanged: -2147483648 stays -2147483648.
        return integerOp(n.kind, v, v, [](uint64_t a, uint64_t) { return 0 - a; });
    default: return v; // an unsigned value is never below zero
    }
}

Value evalNeg(const XNode& n, Frame& f) {
    Value v = n.a->eval(*n.a, f);
    switch (n.kind) {
    case K_FLOAT: return floatValue(-v.f);
    case K_DOUBLE: return doubleValue(-v.d);
    // Unsigned kinds also negate by wrapping: 5 as unsigned int becomes 4294967291.
    default: return integerOp(n.kind, v, v, [](uint64_t a, uint64_t) { return 0 - a; });
    }
}

// The test uses the operand's kind, as n.kind is that of the int result and would misread a
// floating operand.
Value evalNot(const XNode& n, Frame& f) { return fromInt(!isTrue(n.a->eval(*n.a, f), n.a->kind)); }

Value evalBitNot(const XNode& n, Frame& f) {
    Value v = n.a->eval(*n.a, f);
    // The complement also flips the upper 32 bits, which integerOp then rebuilds for the 32-bit
    // kinds: ~0 is -1 as int and 4294967295 as unsigned int.
    return integerOp(n.kind, v, v, [](uint64_t a, uint64_t) { return ~a; });
}

// A conversion that writes no cast leaves the value as it is.
Value evalSame(const XNode& n, Frame& f) { return n.a->eval(*n.a, f); }

// The most frequent case gets functions of its own: int operands, and a
// constant right operand read from the node itself instead of evaluated.
template <BinopKind OP>
int64_t intResult(int64_t a, int64_t b) {
    // OP is a template argument, so the switch below is settled at compile time. Arithmetic wraps
    // as in integerOp: 46341 * 46341 is 2147488281 and becomes -2147479015. Comparisons use the
    // signed a and b.
    uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
    switch (OP) {
    case PLUS: return wrapInt(x + y);
    case MINUS: return wrapInt(x - y);
    case MUL: return wrapInt(x * y);
    case BITWISE_AND: return wrapInt(x & y);
    case BITWISE_OR: return wrapInt(x | y);
    case XOR: return wrapInt(x ^ y);
    case EQ: return a == b;
    case NE: return a != b;
    case LT: return a < b;
    case LE: return a <= b;
    case GT: return a > b;
    default: return a >= b;
    }
}

template <BinopKind OP, bool IMMEDIATE>
Value evalInt(const XNode& n, Frame& f) {
    // Reads the i member directly with no switch on kind, so both operands must be of kind int; an
    // unsigned int would be wrapped and compared as signed.
    int64_t l = n.a->eval(*n.a, f).i;
    int64_t r = IMMEDIATE ? n.constant.i : n.b->eval(*n.b, f).i;
    return fromInt(intResult<OP>(l, r));
}

template <BinopKind OP>
constexpr EvalFn intPair[2] = {evalInt<OP, false>, evalInt<OP, true>};

Value evalPointerPlusImmediate(const XNode& n, Frame& f) {
    // The constant is added as a 64-bit pattern, so a negative one has to be stored sign-extended
    // to move the pointer down.
    return fromInt(static_cast<int64_t>(n.a->eval(*n.a, f).u + n.constant.u));
}

} // namespace

// The int operators with a function of their own, indexed by BinopKind; the
// others (division, shifts, logical and/or) take the general path.
constexpr const EvalFn* kIntFunctions[MAX_BINOP] = {
    intPair<PLUS>, intPair<MINUS>, intPair<MUL>, nullptr,           nullptr,           // PLUS .. MOD
    nullptr,       nullptr,        intPair<EQ>,  intPair<NE>,       intPair<LT>,       // AND .. LT
    intPair<LE>,   intPair<GT>,    intPair<GE>,  nullptr,           nullptr,           // LE .. RSHIFT
    intPair<BITWISE_AND>, intPair<BITWISE_OR>, intPair<XOR>,                           // BITWISE_AND .. XOR
};

EvalFn intFunction(BinopKind op, bool immediate) {
    // The cast turns a negative op into a large number, so one comparison guards both ends of the
    // table. Null tells the caller to fall back on the general function.
    if (static_cast<unsigned>(op) >= MAX_BINOP || !kIntFunctions[op]) return nullptr;
    // The flag is the index into the pair: false picks the form that evaluates n.b, true the one
    // that reads n.constant.
    return kIntFunctions[op][immediate];
}

EvalFn pointerPlusImmediate() { return evalPointerPlusImmediate; }

// Widens what memory holds to the form that the evaluators expect: sign-extended for signed types,
// zero-extended for unsigned ones. The byte 0xff loads as 255 for CHAR_U and as -1 for CHAR_S.
// Wider types are copied with memcpy because the address need not be aligned for the host.
Value loadValue(DataType t, unsigned bytes, const void* at) {
    Value v;
    switch (t) {
    case CHAR_U: return fromInt(*static_cast<const uint8_t*>(at));
    case CHAR_S: return fromInt(*static_cast<const int8_t*>(at));
    case INT_S: { int32_t x; std::memcpy(&x, at, 4); return fromInt(x); }
    case INT_U: { uint32_t x; std::memcpy(&x, at, 4); return fromInt(x); }
    // A 4-byte pointer fills just half of v.u, so the zeroing beforehand is what makes the address
    // valid.
    case POINTER: { v.u = 0; std::memcpy(&v.u, at, bytes); return v; } // little-endian: the low bytes first
    case FLOAT: { float x; std::memcpy(&x, at, 4); return floatValue(x); }
    default: std::memcpy(&v, at, 8); return v; // 64-bit integers, DOUBLE
    }
}

bool storeValue(DataType t, unsigned bytes, void* at, Value v) {
    switch (t) {
    case CHAR_U:
    // Both char types store the low byte alone, so 300 is stored as 44.
    case CHAR_S: *static_cast<uint8_t*>(at) = static_cast<uint8_t>(v.u); return true;
    case POINTER:
        // The size test also guards the shift, since shifting 64 bits by 64 is undefined. With 4
        // bytes, 0xffffffff passes and 0x100000000 is refused before anything is written.
        if (bytes < 8 && v.u >> (8 * bytes)) return false;
        std::memcpy(at, &v.u, bytes);
        return true;
    case INT_S:
    case INT_U: { uint32_t x = static_cast<uint32_t>(v.u); std::memcpy(at, &x, 4); return true; }
    case FLOAT: std::memcpy(at, &v.f, 4); return true;
    case VOID: return true;
    default: std::memcpy(at, &v, 8); return true;
    }
}

Value evalConstant(const XNode& n, Frame&) { return n.constant; }

Value evalTemp(const XNode& n, Frame& f) {
    // execMoveTemp sets this flag along with the slot. Without the test, a stale or arbitrary slot
    // value would be used as if the program had assigned it.
    if (!f.isSet[n.slot]) stop(f, n, "read of " + nodeRefText(const_cast<ExprBase*>(n.src)) + ", which was never set");
    return f.temps[n.slot];
}

// Unlike evalTemp there is no isSet test, so the slot must be filled before a statement that reads
// it runs.
Value evalBuffer(const XNode& n, Frame& f) { return f.temps[n.slot]; }

Value evalLoad(const XNode& n, Frame& f) {
    uint64_t address = n.a->eval(*n.a, f).u;
    // The check has to precede the load: a bad address would otherwise be read by the interpreter
    // itself and could crash it.
    checkAccess(f, n, address, n.bytes, false);
    return loadValue(n.type, n.bytes, reinterpret_cast<const void*>(address));
}

Value evalFixedLoad(const XNode& n, Frame& f) {
    // The address was settled beforehand, so neither the shadow nor the null area is consulted; a
    // zero constant marks a variable that was not found.
    if (n.constant.u == 0) stop(f, n, "use of an external variable that no loaded library defines");
    return loadValue(n.type, n.bytes, reinterpret_cast<const void*>(n.constant.u));
}

Value evalConvert(const XNode& n, Frame& f) {
    // convertKind clears the flag on failure and does not set it on success, so it must start as
    // true. Converting 1e10 to int stops here, while -0.5 simply becomes 0.
    bool fits = true;
    Value v = convertKind(n.a->eval(*n.a, f), n.a->kind, n.kind, fits);
    if (!fits) stop(f, n, std::string("a floating value outside the range of ") + kindName(n.kind));
    return v;
}

Value evalConvertTo(const XNode& n, Frame& f) {
    bool fits = true;
    // Unlike evalConvert this can narrow to a char type, which has no kind of its own: 300
    // converted to CHAR_U gives 44.
    Value v = convertTo(n.a->eval(*n.a, f), n.a->kind, n.type, fits);
    if (!fits) stop(f, n, std::string("a floating value outside the range of ") + dataTypeName(n.type));
    return v;
}

Value evalCall(const XNode& n, Frame& f) { return f.machine->callSite(n, f); }

Value evalPointerConstant(const XNode& n, Frame& f) {
    stop(f, n, "a POINTER constant holds C text, which has no value here");
}

EvalFn unopFunction(UnopKind op) {
    switch (op) {
    case ABS: return evalAbs;
    case NEG: return evalNeg;
    case NOT: return evalNot;
    case BITWISE_NOT: return evalBitNot;
    default: return evalSame;
    }
}

EvalFn binopFunction(BinopKind op) {
    // Indexed by BinopKind, so the entries must keep the order of its enumerators, as must those
    // of kIntFunctions. A new operator needs its place in both tables.
    static const EvalFn table[MAX_BINOP] = {
        evalPlus, evalMinus, evalMul, evalDiv, evalMod, evalAnd, evalOr, evalEq, evalNe,
        evalLt,   evalLe,    evalGt,  evalGe,  evalShl, evalShr, evalBitAnd, evalBitOr, evalXor,
    };
    return static_cast<unsigned>(op) < MAX_BINOP ? table[op] : nullptr;
}

// Whatever is not LSHIFT becomes a right shift, so callers must pass one of the two shifts;
// logicalFunction likewise takes all but AND for OR.
EvalFn shiftFunction(BinopKind op) { return op == LSHIFT ? evalShl : evalShr; }

EvalFn logicalFunction(BinopKind op) { return op == AND ? evalAnd : evalOr; }

EvalFn pointerFunction(BinopKind op, bool pointerLeft) {
    // Addition gives the same address whichever side holds the pointer, so pointerLeft matters for
    // MINUS alone.
    if (op == PLUS) return evalPointerPlus;
    if (op == MINUS && pointerLeft) return evalPointerMinus;
    return binopFunction(op); // a relation: compared as addresses
}

// Statements.

int execMoveTemp(const XStmt& s, Frame& f) {
    // The value is evaluated before the flag is set, so a first assignment that reads its own
    // target still stops in evalTemp.
    f.temps[s.slot] = s.b->eval(*s.b, f);
    f.isSet[s.slot] = 1;
    // Statements that do not jump return -1, while the jumps return the number of their target.
    return -1;
}

int execMoveMem(const XStmt& s, Frame& f) {
    // The value comes before the address, so a call in it takes effect before the address is
    // computed. It also comes before checkAccess marks the target as stored, so reading the
    // target's unset bytes in the value is still caught.
    Value v = s.b->eval(*s.b, f);
    uint64_t address = s.a->eval(*s.a, f).u;
    checkAccess(f, *s.a, address, s.bytes, true);
    if (!storeValue(s.type, s.bytes, reinterpret_cast<void*>(address), v))
        stop(f, *s.b, "a pointer above 4 GiB does not fit the 4 bytes of a POINTER in memory");
    return -1;
}

int execMoveFixed(const XStmt& s, Frame& f) {
    Value v = s.b->eval(*s.b, f);
    // The address is taken from the node without evaluating it, and the shadow is neither
    // consulted nor updated.
    uint64_t address = s.a->constant.u;
    if (address == 0) stop(f, *s.a, "use of an external variable that no loaded library defines");
    if (!storeValue(s.type, s.bytes, reinterpret_cast<void*>(address), v))
        stop(f, *s.b, "a pointer above 4 GiB does not fit the 4 bytes of a POINTER in memory");
    return -1;
}

int execExp(const XStmt& s, Frame& f) {
    // Evaluated for its effects, such as those of a call; the value is dropped.
    s.a->eval(*s.a, f);
    return -1;
}

int execJump(const XStmt& s, Frame&) { return s.target; }

int execJumpTo(const XStmt& s, Frame& f) {
    uint64_t address = s.a->eval(*s.a, f).u;
    // A label's address is labelTokens plus its index, so token 3 of a table at 0x1000 is 0x1003
    // and yields 3. An address below the table wraps to a huge index and fails the same comparison
    // as one past its end.
    uint64_t index = address - reinterpret_cast<uint64_t>(f.code->labelTokens);
    if (index >= f.code->labels.size()) stop(f, *s.a, "computed jump to an address that is no label of this subprogram");
    return static_cast<int>(index);
}

// Tests the raw bits without regard to kind, so the condition must be an integer or pointer value,
// such as the 0 or 1 of a relation.
int execBranch(const XStmt& s, Frame& f) { return s.a->eval(*s.a, f).u ? s.target : s.other; }

int execNop(const XStmt&, Frame&) { return -1; }

} // namespace interp
} // namespace ICR

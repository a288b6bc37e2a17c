#include "RandomProgram.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "ir/ICR_file.h"
#include "ir/TypeFacts.h"

namespace ICR {
namespace RandomProgram {

namespace {

// The value types, the i386 programs' four first. x86-64 programs use all
// of them; the integer types come before the floating ones.
const DataType valueTypes[] = {INT_S, INT_U, CHAR_S, CHAR_U, INT64_S, INT64_U, FLOAT, DOUBLE};
constexpr unsigned NARROW_TYPE_COUNT = 4;
constexpr unsigned WIDE_INT_TYPE_COUNT = 6;
constexpr unsigned VALUE_TYPE_COUNT = 8;

// The stack buffer, and the invariants that keep every access inside it:
// pointer variables always hold buf + [0, PTR_SPAN], `hi` holds buf + HI.
constexpr unsigned BUF_BYTES = 128;
constexpr unsigned PTR_SPAN = 64;
constexpr unsigned HI = 64;
constexpr unsigned VARS_PER_TYPE_MAX = 4;
// Fewer per type on x86-64, so that all of them fit `out` after the buffer.
constexpr unsigned WIDE_VARS_PER_TYPE_MAX = 2;
constexpr unsigned PTR_VARS_MAX = 2;
// x86-64 only: the floating buffer, FLOAT slots first, then DOUBLE slots,
// never read as another type; and a buffer of pointers.
constexpr unsigned FLOAT_SLOTS = 8;
constexpr unsigned DOUBLE_SLOTS = 4;
constexpr unsigned FLOAT_BUF_BYTES = 4 * FLOAT_SLOTS + 8 * DOUBLE_SLOTS;
constexpr unsigned POINTER_SLOTS = 4;

// The casts that convert to each integer type, as the C text writes them.
const UnopKind convToIntS[] = {CONV4_INT, CONV18_INT, CONV20_INT};
const UnopKind convToIntU[] = {CONV17_UINT, CONV21_UINT};
const UnopKind convToCharS[] = {CONV7_CHAR, CONV16_CHAR, CONV26_CHAR};
const UnopKind convToCharU[] = {CONV6_UCHAR, CONV15_UCHAR, CONV27_UCHAR};
const UnopKind convToInt64S[] = {CONV25_INT64};
const UnopKind convToInt64U[] = {CONV28_UINT64};
// The pointer cast that suits a memory access of each integer type.
const UnopKind pointerCastFor[] = {CONV23_PINT, CONV24_PUINT, CONV22_PCHAR, CONV22_PCHAR, CONV22_PCHAR, CONV22_PCHAR};

// Values that tend to find faults: zero, one, all ones, the extremes.
const int64_t constIntS[] = {0, 1, -1, 2, 3, 7, 31, 100, -100, INT32_MIN, INT32_MAX, 0x12345678, -0x55555556};
const int64_t constIntU[] = {0, 1, 2, 5, 31, 255, 256, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xDEADBEEF};
const int64_t constCharS[] = {0, 1, -1, 2, 7, 127, -128, 100, -100, 0x55};
const int64_t constCharU[] = {0, 1, 2, 7, 127, 128, 200, 255, 0xAA};
const int64_t constInt64S[] = {0, 1, -1, 2, 63, INT64_MIN, INT64_MAX, INT32_MIN, INT32_MAX, 0x100000000LL,
                               0x123456789ABCDEFLL, -0x5555555555555556LL};
const int64_t constInt64U[] = {0, 1, 2, 0xFFFFFFFFLL, 0x100000000LL, INT64_MAX, INT64_MIN, -1, 0x0123456789ABCDEFLL};
// Floating constants that every emitter writes exactly; zeros of both
// signs, powers of two at both ends of FLOAT's range, and one out of it.
const double constFloating[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, -2.5, 1e10, 65536.0, 0x1p-20, 0x1p100, -0x1p-126, 1e300};

const BinopKind arithOps[] = {PLUS, MINUS, MUL, BITWISE_AND, BITWISE_OR, XOR};
const BinopKind relOps[] = {EQ, NE, LT, LE, GT, GE};
const UnopKind wideUnary[] = {NEG, ABS, BITWISE_NOT};
const UnopKind floatingUnary[] = {NEG, ABS};
const BinopKind floatingArith[] = {PLUS, MINUS, MUL, DIV};

unsigned typeIndex(DataType t) {
    for (unsigned i = 0; i < VALUE_TYPE_COUNT; ++i)
        if (valueTypes[i] == t)
            return i;
    return 0;
}

bool isByte(DataType t) { return t == CHAR_S || t == CHAR_U; }
bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }
unsigned widthOf(DataType t) { return ExprBase::sizeOfDataType(t); }
// Bytes a variable takes in `out`: narrow integers take 4.
unsigned outSlotOf(DataType t) { return isByte(t) ? 4 : widthOf(t); }

// The value as the CONST constructor expects it for type t.
int64_t constValue(DataType t, uint32_t bits) {
    switch (t) {
    case INT_S: return static_cast<int32_t>(bits);
    case CHAR_S: return static_cast<int8_t>(bits);
    case CHAR_U: return bits & 0xFF;
    default: return bits;
    }
}

class Generator {
public:
    Generator(ICR_file& unit, uint32_t seed, const Options& options);
    SUBPROG* run();
    unsigned removable() const { return removableCount; }

private:
    unsigned below(unsigned n) { return n ? rng() % n : 0; }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class T, size_t N>
    const T& pick(const T (&a)[N]) { return a[below(N)]; }
    // On i386 both draw from the same four types.
    DataType anyIntType() { return valueTypes[below(wide ? WIDE_INT_TYPE_COUNT : NARROW_TYPE_COUNT)]; }
    DataType anyType() { return valueTypes[below(wide ? VALUE_TYPE_COUNT : NARROW_TYPE_COUNT)]; }
    // What a conversion to t may start from: floating values become
    // integers only inside a range check (floatToInteger).
    DataType conversionSource(DataType t) { return isFloating(t) ? anyType() : anyIntType(); }
    bool hasArgument(DataType t) const { return typeIndex(t) < NARROW_TYPE_COUNT; }

    void add(StmtBase* s) {
        if (!options.skip.count(removableCount++))
            cur->addStmt(s);
    }
    // Control flow and loop counting are never left out.
    void addFixed(StmtBase* s) { cur->addStmt(s); }
    void jumpTo(LABEL* l) { addFixed(new JUMP(l)); cur = l; }
    LABEL* newLabel() { return sp->createNewLabel(REGULAR_LABEL); }
    TEMP* newTemp(DataType t) { return sp->getTemp(t, 0, IN_USE_TEMP); }

    CONST* constant(DataType t);
    CONST* wideConstant(DataType t);
    CONST* intConst(uint32_t v) { return new CONST(INT_S, static_cast<long long>(v)); }
    TEMP* var(DataType t) { return vars[typeIndex(t)][below(vars[typeIndex(t)].size())]; }
    TEMP* pointerVar() { return ptrs[below(ptrs.size())]; }

    ExprBase* leaf(DataType t);
    ExprBase* flatOperand(DataType t);
    ExprBase* operand(DataType t, unsigned depth, bool flat);
    ExprBase* expr(DataType t, unsigned depth, bool flat);
    ExprBase* conversion(DataType t, ExprBase* e);
    ExprBase* divisor(DataType t, unsigned depth, bool flat);
    ExprBase* shiftCount(DataType t, unsigned depth, bool flat);
    std::pair<ExprBase*, ExprBase*> comparands(DataType t, unsigned leftDepth, unsigned rightDepth, bool flat);
    ExprBase* pointerValue();
    ExprBase* pointerDistance(DataType t);
    ExprBase* address(DataType t);
    TEMP* index(uint32_t mask, uint32_t orBits);
    MEM* memory(DataType t) { return new MEM(t, isFloating(t) ? floatingAddress(t) : address(t)); }
    ExprBase* floatingAddress(DataType t);
    DataType roundTripType() { return wide ? (chance(50) ? INT64_S : INT64_U) : (chance(50) ? INT_S : INT_U); }
    ExprBase* floatingExpr(DataType t, unsigned depth, bool flat);

    StmtBase* statement(bool flat);
    StmtBase* assignment(bool flat);
    StmtBase* pointerAssignment(bool flat);
    StmtBase* narrowUnary(bool flat);
    StmtBase* seqTree(std::vector<StmtBase*>& stmts, size_t first, size_t last);
    void straight(unsigned n);
    void addressRoundTrip();
    void wideBuffers();
    void floatToInteger();
    void pointerSlot();
    void storeFloating(TEMP* v, MEM* at, uint32_t off);
    void block(unsigned depth, unsigned budget);
    void loop(unsigned depth, unsigned budget);
    void branch(unsigned depth, unsigned budget);
    void prologue();
    void epilogue();

    std::mt19937 rng;
    Options options;
    bool wide;
    SUBPROG* sp;
    LABEL* cur;
    TEMP* args[5];
    TEMP* buf = nullptr;
    TEMP* hi = nullptr;
    TEMP* fbuf = nullptr;
    TEMP* pbuf = nullptr;
    std::vector<TEMP*> vars[VALUE_TYPE_COUNT];
    std::vector<TEMP*> ptrs;
    unsigned removableCount = 0;
};

Generator::Generator(ICR_file& unit, uint32_t seed, const Options& options)
    : rng(seed), options(options), wide(options.target == TARGET_X86_64) {
    sp = unit.createSubprog(INT_U, functionName(seed).c_str(), true);
    cur = sp->getStartLabel();
    const DataType argTypes[] = {INT_S, INT_U, CHAR_S, CHAR_U, POINTER};
    for (unsigned i = 0; i < 5; ++i)
        args[i] = sp->getArgTemp(argTypes[i]);
}

// 64-bit and floating constants (x86-64 programs only): from the tables,
// or drawn; a drawn floating value is an integer scaled by a power of two.
CONST* Generator::wideConstant(DataType t) {
    uint64_t bits = (static_cast<uint64_t>(rng()) << 32) | rng();
    bool fromTable = !chance(30);
    if (isFloating(t)) {
        double v = fromTable ? pick(constFloating) : std::ldexp(static_cast<int32_t>(bits), -static_cast<int>(below(40)));
        return new CONST(t, v);
    }
    if (fromTable) bits = static_cast<uint64_t>(t == INT64_S ? pick(constInt64S) : pick(constInt64U));
    return new CONST(t, static_cast<long long>(bits));
}

CONST* Generator::constant(DataType t) {
    if (!hasArgument(t))
        return wideConstant(t);
    uint32_t bits = static_cast<uint32_t>(rng());
    if (!chance(30)) {
        switch (t) {
        case INT_S: bits = static_cast<uint32_t>(pick(constIntS)); break;
        case INT_U: bits = static_cast<uint32_t>(pick(constIntU)); break;
        case CHAR_S: bits = static_cast<uint32_t>(pick(constCharS)); break;
        default: bits = static_cast<uint32_t>(pick(constCharU)); break;
        }
    }
    return new CONST(t, static_cast<long long>(constValue(t, bits)));
}

ExprBase* Generator::leaf(DataType t) {
    if (t == POINTER)
        return pointerValue();
    unsigned r = below(10);
    if (r < 5)
        return chance(25) && hasArgument(t) ? args[typeIndex(t)] : var(t);
    if (r < 7)
        return constant(t);
    return memory(t);
}

ExprBase* Generator::conversion(DataType t, ExprBase* e) {
    switch (t) {
    case INT_S: return new UNOP(t, pick(convToIntS), e);
    case INT_U: return new UNOP(t, pick(convToIntU), e);
    case CHAR_S: return new UNOP(t, pick(convToCharS), e);
    case INT64_S: return new UNOP(t, pick(convToInt64S), e);
    case INT64_U: return new UNOP(t, pick(convToInt64U), e);
    case FLOAT: return new UNOP(t, CONV13_FLOAT, e);
    case DOUBLE: return new UNOP(t, CONV14_DOUBLE, e);
    default: return new UNOP(t, pick(convToCharU), e);
    }
}

// An operand that flattening leaves where it is: a leaf, or a unary
// operator over one. 8-bit negations and complements are not among them,
// because C computes them in int and would not narrow the result here. For
// the same reason a logical NOT of a type other than int and the 8-bit
// ones is built as an int NOT converted to that type: C computes `!x` as
// int, so a negation or absolute value written over it would stay int in
// C (and a shift of it would shift an int).
ExprBase* Generator::flatOperand(DataType t) {
    if (chance(75))
        return leaf(t);
    unsigned r = below(3);
    if (r == 0)
        return conversion(t, leaf(conversionSource(t)));
    if (r == 1 && t != INT_S && !isByte(t))
        return conversion(t, new UNOP(INT_S, NOT, leaf(anyType())));
    if (r == 1)
        return new UNOP(t, NOT, leaf(anyType()));
    if (isFloating(t))
        return new UNOP(t, pick(floatingUnary), leaf(t));
    return isByte(t) ? leaf(t) : new UNOP(t, pick(wideUnary), leaf(t));
}

ExprBase* Generator::operand(DataType t, unsigned depth, bool flat) {
    return flat || depth == 0 ? flatOperand(t) : expr(t, depth - 1, false);
}

// Never 0, and never -1 for the signed types: (x | 16) & ~32.
ExprBase* Generator::divisor(DataType t, unsigned depth, bool flat) {
    if (flat || chance(40)) {
        CONST* c = constant(t);
        int64_t v = c->getIValue();
        bool minusOne = isSignedDataType(t) && v == -1;
        return v == 0 || minusOne ? new CONST(t, 7LL) : c;
    }
    ExprBase* withBit = new BINOP(t, BITWISE_OR, operand(t, depth, flat), new CONST(t, 16LL));
    return new BINOP(t, BITWISE_AND, withBit, new CONST(t, static_cast<long long>(constValue(t, ~32u))));
}

// Inside 0 .. width-1 of the shifted operand.
ExprBase* Generator::shiftCount(DataType t, unsigned depth, bool flat) {
    unsigned bits = 8 * widthOf(t);
    if (flat || chance(40))
        return new CONST(t, static_cast<long long>(below(bits)));
    return new BINOP(t, BITWISE_AND, operand(t, depth, flat), new CONST(t, static_cast<long long>(bits - 1)));
}

ExprBase* Generator::pointerValue() {
    unsigned r = below(6);
    if (r == 0)
        return buf;
    if (r == 1)
        return hi;
    if (r == 2) {
        // A round trip through an integer of the pointer's width keeps the address.
        DataType via = roundTripType();
        return new UNOP(POINTER, CONV22_PCHAR, conversion(via, pointerVar()));
    }
    return pointerVar();
}

// The distance of two pointers into the buffer: independent of where the
// buffer lies.
ExprBase* Generator::pointerDistance(DataType t) {
    // The buffer as the left operand, used again on the right.
    if (chance(15)) return new BINOP(t, MINUS, buf, new UNOP(POINTER, CONV22_PCHAR, chance(50) ? buf : pointerVar()));
    ExprBase* from = chance(50) ? buf : pointerVar();
    ExprBase* to = chance(30) ? hi : pointerVar();
    return new BINOP(t, MINUS, conversion(t, to), conversion(t, from));
}

// A fresh temporary holding (x & mask) | orBits, computed just before the
// statement being built (fresh, so that statements gathered into a SEQ
// after it cannot change it).
TEMP* Generator::index(uint32_t mask, uint32_t orBits) {
    // x86-64 programs also index with 64-bit integers.
    DataType t = wide && chance(40) ? (chance(50) ? INT64_S : INT64_U) : (chance(50) ? INT_S : INT_U);
    TEMP* idx = newTemp(t);
    ExprBase* from = chance(70) || !hasArgument(t) ? var(t) : args[typeIndex(t)];
    ExprBase* masked = new BINOP(t, BITWISE_AND, from, new CONST(t, (long long)mask));
    add(new MOVE(idx, orBits ? new BINOP(t, BITWISE_OR, masked, new CONST(t, (long long)orBits)) : masked));
    return idx;
}

ExprBase* Generator::address(DataType t) {
    unsigned w = widthOf(t);
    switch (below(10)) {
    case 0: return new BINOP(POINTER, PLUS, buf, intConst(below(BUF_BYTES - w + 1)));
    case 1: return new BINOP(POINTER, PLUS, pointerVar(), intConst(below(BUF_BYTES - PTR_SPAN - w + 1)));
    case 2: return pointerVar();
    case 3: return buf;
    case 4: return new BINOP(POINTER, MINUS, hi, intConst(below(HI + 1)));
    case 5: return new BINOP(POINTER, PLUS, buf, index(w == 1 ? 127 : BUF_BYTES - w, 0));
    case 6: return new BINOP(POINTER, MINUS, hi, index(56, 4));
    case 7: return new UNOP(POINTER, pointerCastFor[typeIndex(t)], chance(70) ? pointerVar() : buf);
    case 8: return new BINOP(POINTER, PLUS, hi, intConst(below(BUF_BYTES - HI - w + 1)));
    default: return new BINOP(POINTER, PLUS, pointerVar(), index(w == 1 ? 63 : PTR_SPAN - w, 0));
    }
}

// A slot of the floating buffer that holds type t.
ExprBase* Generator::floatingAddress(DataType t) {
    bool single = t == FLOAT;
    uint32_t first = single ? 0 : 4 * FLOAT_SLOTS;
    if (chance(50))
        return new BINOP(POINTER, PLUS, fbuf, intConst(first + widthOf(t) * below(single ? FLOAT_SLOTS : DOUBLE_SLOTS)));
    return new BINOP(POINTER, PLUS, fbuf, single ? index(4 * (FLOAT_SLOTS - 1), 0) : index(8 * (DOUBLE_SLOTS - 1), first));
}

namespace {

bool isAbs(ExprBase* e) { return e->getNodeType() == NODE_UNOP && static_cast<UNOP*>(e)->getOp() == ABS; }

bool isConstantValue(ExprBase* e) {
    while (e->getNodeType() == NODE_UNOP) e = static_cast<UNOP*>(e)->getExpr();
    return e->getNodeType() == NODE_CONST;
}

} // namespace

// The two sides of a comparison, left first. gcc folds a comparison of
// (x>=0?x: -x) with a constant into a range check that assumes the absolute
// value cannot overflow, even under -fwrapv, so the C output would compare
// ABS(INT_MIN) as a large positive value; such a constant is replaced by a
// temporary.
std::pair<ExprBase*, ExprBase*> Generator::comparands(DataType t, unsigned leftDepth, unsigned rightDepth, bool flat) {
    ExprBase* left = operand(t, leftDepth, flat);
    ExprBase* right = operand(t, rightDepth, flat);
    if (isAbs(left) && isConstantValue(right)) right = var(t);
    if (isAbs(right) && isConstantValue(left)) left = var(t);
    return {left, right};
}

// Arithmetic on FLOAT or DOUBLE: every division is allowed (a zero
// divisor gives an infinity, 0/0 a NaN), and now and then one is 0.0/0.0.
// gcc 12 folds 0.0 - (double)u into -(double)u even at -O0, which makes
// 0.0 - 0.0 come out as -0.0, so a constant left of a minus is replaced
// by a variable.
ExprBase* Generator::floatingExpr(DataType t, unsigned depth, bool flat) {
    unsigned r = below(100);
    if (r < 15)
        return flatOperand(t);
    if (r < 55) {
        BinopKind op = pick(floatingArith);
        ExprBase* left = operand(t, depth, flat);
        if (op == MINUS && isConstantValue(left)) left = var(t);
        return new BINOP(t, op, left, operand(t, depth, flat));
    }
    if (r < 60)
        return new BINOP(t, DIV, new CONST(t, 0.0), new CONST(t, 0.0));
    if (r < 85)
        return conversion(t, operand(conversionSource(t), depth, flat));
    return new UNOP(t, pick(floatingUnary), operand(t, depth, flat));
}

ExprBase* Generator::expr(DataType t, unsigned depth, bool flat) {
    if (depth == 0)
        return flat ? flatOperand(t) : leaf(t);
    if (isFloating(t))
        return floatingExpr(t, depth, flat);
    unsigned r = below(100);
    if (r < 15)
        return flatOperand(t);
    if (r < 40)
        return new BINOP(t, pick(arithOps), operand(t, depth, flat), operand(t, depth, flat));
    if (r < 48)
        return new BINOP(t, chance(50) ? DIV : MOD, operand(t, depth, flat), divisor(t, depth, flat));
    if (r < 58)
        return new BINOP(t, chance(50) ? LSHIFT : RSHIFT, operand(t, depth, flat), shiftCount(t, depth, flat));
    if (r < 72) {
        if (chance(20))
            return new BINOP(t, pick(relOps), pointerValue(), pointerValue());
        DataType s = anyType();
        auto sides = comparands(s, depth, depth, flat);
        return new BINOP(t, pick(relOps), sides.first, sides.second);
    }
    if (r < 77) {
        DataType s = anyType();
        return new BINOP(t, chance(50) ? AND : OR, operand(s, depth, flat), operand(s, depth, flat));
    }
    if (r < 90)
        return conversion(t, operand(anyIntType(), depth, flat));
    if (r < 97 || isByte(t))
        return isByte(t) ? new UNOP(t, NOT, operand(anyIntType(), depth, flat))
                         : new UNOP(t, pick(wideUnary), operand(t, depth, flat));
    return pointerDistance(t);
}

StmtBase* Generator::assignment(bool flat) {
    DataType t = anyType();
    unsigned depth = flat ? 1 : 1 + below(std::max(options.depth, 1u));
    ExprBase* src = chance(25) ? leaf(t) : expr(t, depth, flat);
    ExprBase* dst = chance(70) ? static_cast<ExprBase*>(var(t)) : memory(t);
    return new MOVE(dst, src);
}

StmtBase* Generator::pointerAssignment(bool flat) {
    TEMP* p = pointerVar();
    switch (below(5)) {
    case 0:
        if (!flat)
            return new MOVE(p, new BINOP(POINTER, PLUS, buf,
                                         new BINOP(INT_S, BITWISE_AND, operand(INT_S, 1, false), intConst(PTR_SPAN - 1))));
        return new MOVE(p, new BINOP(POINTER, PLUS, buf, intConst(below(PTR_SPAN + 1))));
    case 1: return new MOVE(p, new BINOP(POINTER, MINUS, hi, intConst(below(PTR_SPAN + 1))));
    case 2: return new MOVE(p, pointerVar());
    case 3: return new MOVE(p, chance(50) ? buf : hi);
    default: return new MOVE(p, new UNOP(POINTER, CONV22_PCHAR, conversion(roundTripType(), pointerVar())));
    }
}

// NEG, ABS and ~ of an 8-bit value: C computes them in int, so they stand
// only where the assignment narrows the result at once.
StmtBase* Generator::narrowUnary(bool flat) {
    DataType t = chance(50) ? CHAR_S : CHAR_U;
    ExprBase* src = new UNOP(t, pick(wideUnary), operand(t, 1, flat));
    return new MOVE(chance(70) ? static_cast<ExprBase*>(var(t)) : memory(t), src);
}

StmtBase* Generator::statement(bool flat) {
    unsigned r = below(100);
    if (r < 35)
        return assignment(flat);
    if (r < 45) {
        DataType t = anyType();
        return new MOVE(memory(t), expr(t, flat ? 1 : 1 + below(2), flat));
    }
    if (r < 52) {
        DataType t = anyType();
        return new MOVE(memory(t), memory(t));
    }
    if (r < 59)
        return pointerAssignment(flat);
    if (r < 65)
        return narrowUnary(flat);
    if (r < 68)
        return new EXP(expr(anyType(), 1, flat));
    if (r < 70)
        return new NOP();
    DataType t = anyType();
    return new MOVE(var(t), leaf(t));
}

// A random binary tree of SEQ nodes over stmts[first, last); now and then
// a NOP or an empty side.
StmtBase* Generator::seqTree(std::vector<StmtBase*>& stmts, size_t first, size_t last) {
    if (last - first == 1)
        return chance(10) ? new SEQ(stmts[first], chance(50) ? nullptr : new NOP()) : stmts[first];
    size_t mid = first + 1 + below(static_cast<unsigned>(last - first - 1));
    return new SEQ(seqTree(stmts, first, mid), seqTree(stmts, mid, last));
}

// The buffer's address stored into the buffer itself, through an address
// computed from the buffer again, and read back into a pointer variable.
// The bytes it covered get their old value back, so nothing observable
// depends on where the buffer lies.
void Generator::addressRoundTrip() {
    DataType same = wide ? INT64_U : INT_U; // as wide as a pointer
    unsigned step = widthOf(same);
    uint32_t off = step * below(BUF_BYTES / step);
    auto at = [this, off](DataType t) { return new MEM(t, new BINOP(POINTER, PLUS, buf, intConst(off))); };
    TEMP* saved = newTemp(same);
    add(new MOVE(saved, at(same)));
    add(new MOVE(at(POINTER), buf));
    // All eight bytes of the stored address, less the buffer's: 0 unless
    // the store covered less than the pointer's width.
    if (wide)
        add(new MOVE(var(INT64_U), new BINOP(INT64_U, MINUS, at(INT64_U), conversion(INT64_U, buf))));
    add(new MOVE(pointerVar(), at(POINTER)));
    add(new MOVE(at(same), saved));
}

// A FLOAT or DOUBLE variable converted to an integer type only when C
// defines the result: the value, widened to double, is compared with the
// type's range (a NaN fails both tests); otherwise the variable gets a
// constant. The bounds are doubles the type can hold.
void Generator::floatToInteger() {
    struct Range {
        DataType to;
        double low, high;
    };
    static const Range ranges[] = {
        {INT_S, -2147483648.0, 2147483647.0},
        {INT_U, 0.0, 4294967295.0},
        {INT64_S, -0x1p63, 0x1p63 - 1024},
        {INT64_U, 0.0, 0x1p64 - 2048},
    };
    const Range& range = pick(ranges);
    TEMP* from = var(chance(50) ? FLOAT : DOUBLE);
    auto asDouble = [from]() -> ExprBase* {
        return from->getDataType() == DOUBLE ? static_cast<ExprBase*>(from) : new UNOP(DOUBLE, CONV14_DOUBLE, from);
    };
    LABEL* check = newLabel();
    LABEL* inside = newLabel();
    LABEL* outside = newLabel();
    LABEL* join = newLabel();
    addFixed(new CJUMP(GE, asDouble(), new CONST(DOUBLE, range.low), check, outside));
    cur = check;
    addFixed(new CJUMP(LE, asDouble(), new CONST(DOUBLE, range.high), inside, outside));
    cur = inside;
    add(new MOVE(var(range.to), conversion(range.to, from)));
    jumpTo(join);
    cur = outside;
    add(new MOVE(var(range.to), constant(range.to)));
    jumpTo(join);
}

// A pointer into the buffer kept in, or taken back from, the buffer of
// 8-byte pointers.
void Generator::pointerSlot() {
    MEM* slot = new MEM(POINTER, new BINOP(POINTER, PLUS, pbuf, intConst(widthOf(INT64_U) * below(POINTER_SLOTS))));
    if (chance(50))
        add(new MOVE(slot, pointerValue()));
    else
        add(new MOVE(pointerVar(), slot));
}

// A group of statements now and then becomes one SEQ tree. Its members
// mostly have nested operands: what flattening takes out of a member must
// run after the members before it, which may assign what it reads.
void Generator::straight(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        if (wide && chance(6)) {
            floatToInteger();
        } else if (wide && chance(4)) {
            pointerSlot();
        } else if (chance(4)) {
            addressRoundTrip();
        } else if (chance(12)) {
            std::vector<StmtBase*> group;
            for (unsigned k = 2 + below(4); k > 0; --k)
                group.push_back(statement(chance(20)));
            add(seqTree(group, 0, group.size()));
        } else {
            add(statement(false));
        }
    }
}

void Generator::loop(unsigned depth, unsigned budget) {
    DataType t = anyIntType();
    TEMP* counter = newTemp(t);
    long long trips = 1 + below(4);
    bool up = chance(50);
    addFixed(new MOVE(counter, new CONST(t, up ? 0LL : trips)));
    LABEL* body = newLabel();
    LABEL* exit = newLabel();
    jumpTo(body);
    block(depth + 1, budget);
    addFixed(new MOVE(counter, new BINOP(t, up ? PLUS : MINUS, counter, new CONST(t, 1LL))));
    CONST* bound = new CONST(t, up ? trips : 0LL);
    switch (below(3)) {
    case 0: addFixed(new CJUMP(up ? LT : GT, counter, bound, body, exit)); break;
    case 1: addFixed(new CJUMP(up ? GE : LE, counter, bound, exit, body)); break;
    default: addFixed(new CJUMP(up ? GT : LT, bound, counter, body, exit)); break;
    }
    cur = exit;
}

void Generator::branch(unsigned depth, unsigned budget) {
    LABEL* yes = newLabel();
    LABEL* no = newLabel();
    LABEL* join = newLabel();
    if (chance(20)) {
        addFixed(new CJUMP(pick(relOps), pointerValue(), pointerValue(), yes, no));
    } else {
        DataType s = anyIntType();
        unsigned leftDepth = 1 + below(2);
        auto sides = comparands(s, leftDepth, 1 + below(2), false);
        addFixed(new CJUMP(pick(relOps), sides.first, sides.second, yes, no));
    }
    cur = yes;
    block(depth + 1, budget / 2);
    jumpTo(join);
    cur = no;
    block(depth + 1, budget / 2);
    jumpTo(join);
}

void Generator::block(unsigned depth, unsigned budget) {
    while (budget > 0) {
        unsigned r = below(100);
        if (depth < 2 && r < 15 && budget > 4) {
            loop(depth, budget / 3);
            budget -= budget / 3 + 1;
        } else if (depth < 2 && r < 30 && budget > 4) {
            branch(depth, budget / 2);
            budget -= budget / 2 + 1;
        } else {
            bool longLabel = depth == 0 && chance(10);
            unsigned n = longLabel ? 25 + below(35) : 1 + below(budget < 10 ? budget : 10);
            straight(n);
            budget -= n < budget ? n : budget;
            if (chance(30))
                jumpTo(newLabel());
        }
    }
}

void Generator::prologue() {
    buf = sp->getTemp(POINTER, BUF_BYTES, IN_USE_TEMP);
    for (uint32_t off = 0; off < BUF_BYTES; off += 4) {
        DataType t = chance(50) ? INT_S : INT_U;
        ExprBase* value = chance(30) ? static_cast<ExprBase*>(args[typeIndex(t)]) : constant(t);
        add(new MOVE(new MEM(t, new BINOP(POINTER, PLUS, buf, intConst(off))), value));
    }
    hi = newTemp(POINTER);
    add(new MOVE(hi, new BINOP(POINTER, PLUS, buf, intConst(HI))));
    const unsigned typeCount = wide ? VALUE_TYPE_COUNT : NARROW_TYPE_COUNT;
    for (unsigned i = 0; i < typeCount; ++i) {
        DataType t = valueTypes[i];
        for (unsigned n = 1 + below(wide ? WIDE_VARS_PER_TYPE_MAX : VARS_PER_TYPE_MAX); n > 0; --n) {
            TEMP* v = newTemp(t);
            unsigned r = below(3);
            ExprBase* init = r == 0 && hasArgument(t) ? static_cast<ExprBase*>(args[i])
                           : r <= 1 ? static_cast<ExprBase*>(constant(t))
                                    : conversion(t, args[below(NARROW_TYPE_COUNT)]);
            add(new MOVE(v, init));
            vars[i].push_back(v);
        }
    }
    for (unsigned n = 1 + below(PTR_VARS_MAX); n > 0; --n) {
        TEMP* p = newTemp(POINTER);
        add(new MOVE(p, new BINOP(POINTER, PLUS, buf, intConst(below(PTR_SPAN + 1)))));
        ptrs.push_back(p);
    }
    if (wide)
        wideBuffers();
}

// x86-64: every slot of the floating buffer and of the pointer buffer
// gets a value before the program may read it.
void Generator::wideBuffers() {
    fbuf = sp->getTemp(POINTER, FLOAT_BUF_BYTES, IN_USE_TEMP);
    for (uint32_t off = 0; off < FLOAT_BUF_BYTES;) {
        DataType t = off < 4 * FLOAT_SLOTS ? FLOAT : DOUBLE;
        add(new MOVE(new MEM(t, new BINOP(POINTER, PLUS, fbuf, intConst(off))), chance(50) ? static_cast<ExprBase*>(constant(t)) : var(t)));
        off += widthOf(t);
    }
    pbuf = sp->getTemp(POINTER, POINTER_SLOTS * widthOf(INT64_U), IN_USE_TEMP);
    for (uint32_t k = 0; k < POINTER_SLOTS; ++k)
        add(new MOVE(new MEM(POINTER, new BINOP(POINTER, PLUS, pbuf, intConst(k * widthOf(INT64_U)))), pointerVar()));
}

// A floating variable's bits go to `out`, except that every NaN is written
// as the one quiet NaN of its type: IEEE arithmetic leaves the sign and
// payload of the NaN it makes unspecified, and compilers use that (gcc
// turns x * -1.0 into -x, which flips a NaN's sign).
void Generator::storeFloating(TEMP* v, MEM* at, uint32_t off) {
    LABEL* number = newLabel();
    LABEL* nan = newLabel();
    LABEL* join = newLabel();
    addFixed(new CJUMP(EQ, v, v, number, nan));
    cur = number;
    add(new MOVE(at, v));
    jumpTo(join);
    cur = nan;
    DataType bits = v->getDataType() == FLOAT ? INT_U : INT64_U;
    long long quiet = v->getDataType() == FLOAT ? 0x7FC00000LL : 0x7FF8000000000000LL;
    add(new MOVE(new MEM(bits, new BINOP(POINTER, PLUS, args[4], intConst(off))), new CONST(bits, quiet)));
    jumpTo(join);
}

// Everything observable goes to `out`: the buffer, each variable, each
// pointer as its distance from the buffer; the result is a checksum.
void Generator::epilogue() {
    TEMP* out = args[4];
    auto outAt = [&](DataType t, uint32_t off) { return new MEM(t, new BINOP(POINTER, PLUS, out, intConst(off))); };
    for (uint32_t off = 0; off < BUF_BYTES; off += 4)
        add(new MOVE(outAt(INT_U, off), new MEM(INT_U, new BINOP(POINTER, PLUS, buf, intConst(off)))));
    uint32_t off = BUF_BYTES;
    TEMP* sum = sp->getReturnTemp();
    add(new MOVE(sum, new CONST(INT_U, 0LL)));
    for (unsigned i = 0; i < VALUE_TYPE_COUNT; ++i) {
        for (TEMP* v : vars[i]) {
            DataType t = v->getDataType();
            if (isFloating(t)) {
                storeFloating(v, outAt(t, off), off);
                off += outSlotOf(t);
                continue;
            }
            add(new MOVE(outAt(t, off), v));
            off += outSlotOf(t);
            ExprBase* scaled = new BINOP(INT_U, MUL, sum, new CONST(INT_U, 31LL));
            add(new MOVE(sum, new BINOP(INT_U, XOR, scaled, conversion(INT_U, v))));
        }
    }
    for (TEMP* p : ptrs) {
        add(new MOVE(outAt(INT_S, off), new BINOP(INT_S, MINUS, conversion(INT_S, p), conversion(INT_S, buf))));
        off += 4;
    }
}

SUBPROG* Generator::run() {
    prologue();
    jumpTo(newLabel());
    block(0, 12 * options.size);
    epilogue();
    addFixed(new JUMP(sp->getReturnLabel()));
    return sp;
}

} // namespace

std::string functionName(uint32_t seed) { return "rp_" + std::to_string(seed); }

std::string cPrototype(uint32_t seed) {
    return "unsigned int " + functionName(seed) + "(int, unsigned int, char, unsigned char, char *)";
}

SUBPROG* build(ICR_file& unit, uint32_t seed, const Options& options, unsigned* removable) {
    Generator g(unit, seed, options);
    SUBPROG* s = g.run();
    if (removable)
        *removable = g.removable();
    return s;
}

std::vector<std::vector<uint32_t>> inputs(uint32_t seed) {
    std::vector<std::vector<uint32_t>> v = {
        {0, 0, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFu, 0xFFu},
        {0x80000000u, 0x80000000u, 0x80u, 0x80u},
        {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7Fu, 0x7Fu},
        {1, 1, 1, 1},
        {static_cast<uint32_t>(-7), 0x9ABCDEF0u, static_cast<uint32_t>(-100) & 0xFF, 200},
    };
    std::mt19937 rng(seed ^ 0x5EED5EEDu);
    for (int i = 0; i < 2; ++i)
        v.push_back({static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng() & 0xFF),
                     static_cast<uint32_t>(rng() & 0xFF)});
    return v;
}

} // namespace RandomProgram
} // namespace ICR

/*
 * Folds and compares constants by holding integers as 64-bit patterns reduced to a type, so one
 * set of 64-bit operations serves every width. foldConsts and compareConsts first check the
 * operand forms, then take the double path when either side is floating and the integer path
 * otherwise. Integers are reduced to their own type, converted to a shared one, combined and
 * reduced again. Results leave as new nodes through makeConst or makeFloatConst, while null means
 * no fold. The helpers keep no state but rely on operands having been reduced beforehand.
 */
#include "ConstArith.h"

#include "../ir/TypeFacts.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ICR {

namespace {

// An integer type as arithmetic sees it.
struct IntType {
    // In bits. ownType gives 0 for a type that is neither integer nor floating, and such a type
    // must not reach reduce, whose sign test shifts by width - 1.
    unsigned width;
    bool isUnsigned;
};

// `bits` cut to the type's width and extended by its signedness.
uint64_t reduce(uint64_t bits, IntType t) {
    // Returning early is required: shifting a 64-bit value by 64 is undefined.
    if (t.width >= 64) return bits;
    const uint64_t mask = (uint64_t(1) << t.width) - 1;
    bits &= mask;
    // With width 8, 0xFF has its top bit set and becomes all ones (-1) when signed, but stays 255
    // when unsigned.
    if (!t.isUnsigned && (bits >> (t.width - 1)) != 0) bits |= ~mask;
    return bits;
}

// Pointers and VOID have no integer width of their own here.
IntType ownType(DataType t) {
    const DataTypeFacts& f = dataTypeFacts(t);
    if (f.typeClass == INTEGER_CLASS) return {f.size * 8, !f.isSigned};
    return {f.typeClass == FLOATING_CLASS ? f.size * 8 : 0, false};
}

// Integer promotion: everything narrower than int becomes int.
IntType promoted(DataType t) {
    const IntType own = ownType(t);
    return own.width < 32 ? IntType{32, false} : own;
}

// The usual arithmetic conversions of two promoted integer types.
IntType common(IntType a, IntType b) {
    // The wider type wins along with its signedness. At equal width one unsigned side makes both
    // unsigned, so a 32-bit -1 compared with an unsigned 1 becomes 0xFFFFFFFF and is the greater.
    if (a.width != b.width) return a.width > b.width ? a : b;
    return {a.width, a.isUnsigned || b.isUnsigned};
}

struct IntOperand {
    uint64_t bits;  // value reduced to its own type
    DataType type;
};

IntOperand intOperand(const CONST* c) {
    const DataType t = c->getDataType();
    return {reduce(static_cast<uint64_t>(c->getIValue()), ownType(t)), t};
}

bool relationHolds(BinopKind op, int order) {  // order: <0, 0, >0
    switch (op) {
    case EQ: return order == 0;
    case NE: return order != 0;
    case LT: return order < 0;
    case LE: return order <= 0;
    case GT: return order > 0;
    case GE: return order >= 0;
    default: return false;
    }
}

bool isRelation(BinopKind op) { return binopFacts(op).isRelation; }

// Both values must already be reduced to t: sign extension is what lets a plain 64-bit signed
// comparison order narrower values correctly.
int intOrder(uint64_t a, uint64_t b, IntType t) {
    if (t.isUnsigned) return a < b ? -1 : (a > b ? 1 : 0);
    const int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

double asDouble(const CONST* c) {
    if (constForm(c->getDataType()) == FLOATING_FORM) return c->getFValue();
    const IntOperand v = intOperand(c);
    // Choosing the cast by signedness keeps an unsigned 64-bit value with its top bit set from
    // turning into a negative double.
    return ownType(v.type).isUnsigned ? static_cast<double>(v.bits)
                                      : static_cast<double>(static_cast<int64_t>(v.bits));
}

bool floatRelation(BinopKind op, double x, double y) {
    // Without this test a NaN would fall through both comparisons below to order 0 and count as
    // equal.
    if (std::isnan(x) || std::isnan(y)) return op == NE;
    return relationHolds(op, x < y ? -1 : (x > y ? 1 : 0));
}

// Integer arithmetic in type t on values already converted to t. False when
// the operation would trap or is not defined for these values.
bool intArith(BinopKind op, uint64_t a, uint64_t b, IntType t, uint64_t& out) {
    const int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
    switch (op) {
    // Working on unsigned values makes wraparound well defined. Bits above t's width may be left
    // in out, so the caller has to reduce it.
    case PLUS: out = a + b; return true;
    case MINUS: out = a - b; return true;
    case MUL: out = a * b; return true;
    case BITWISE_AND: out = a & b; return true;
    case BITWISE_OR: out = a | b; return true;
    case XOR: out = a ^ b; return true;
    case DIV:
    case MOD:
        if (b == 0) return false;
        if (t.isUnsigned) {
            out = op == DIV ? a / b : a % b;
            return true;
        }
        if (sa == std::numeric_limits<int64_t>::min() && sb == -1) return false;
        out = static_cast<uint64_t>(op == DIV ? sa / sb : sa % sb);
        return true;
    default:
        return false;
    }
}

// Shifts work in the promoted type of the left operand; a count outside
// [0, width) has no defined result.
CONST* foldShift(DataType type, BinopKind op, IntOperand left, IntOperand right) {
    const IntType t = promoted(left.type);
    const bool countSigned = !ownType(right.type).isUnsigned;
    const int64_t count = static_cast<int64_t>(right.bits);
    // The limit is the promoted width, so a CHAR_U shifted by 20 still folds, while an INT_S
    // shifted by 32 does not.
    if ((countSigned && count < 0) || right.bits >= t.width) return nullptr;
    const uint64_t a = reduce(left.bits, t);
    uint64_t r;
    if (op == LSHIFT)
        r = a << right.bits;
    else if (t.isUnsigned)
        r = a >> right.bits;
    else
        r = static_cast<uint64_t>(static_cast<int64_t>(a) >> right.bits);
    // A left shift can move bits past the width: INT_S 1 << 31 gives 0x80000000, which reduces to
    // -2147483648.
    return makeConst(type, static_cast<long long>(reduce(r, t)));
}

CONST* foldIntegers(DataType type, BinopKind op, const CONST* ca, const CONST* cb) {
    const IntOperand a = intOperand(ca), b = intOperand(cb);
    if (op == AND) return makeConst(type, a.bits != 0 && b.bits != 0);
    if (op == OR) return makeConst(type, a.bits != 0 || b.bits != 0);
    // Shifts branch off before the common type is formed, because the count's type must not
    // influence the result. They therefore need their own check of the result type.
    if (op == LSHIFT || op == RSHIFT) {
        if (constForm(type) != INTEGER_FORM && type != POINTER) return nullptr;
        return foldShift(type, op, a, b);
    }
    const IntType t = common(promoted(a.type), promoted(b.type));
    const uint64_t x = reduce(a.bits, t), y = reduce(b.bits, t);
    // Relations come before the result type check because their 0 or 1 can be built in a floating
    // type too.
    if (isRelation(op)) return makeConst(type, relationHolds(op, intOrder(x, y, t)));
    // Integer arithmetic yields an integer; a floating result type would
    // need a conversion the tree does not show.
    if (constForm(type) != INTEGER_FORM && type != POINTER) return nullptr;
    uint64_t r;
    if (!intArith(op, x, y, t, r)) return nullptr;
    return makeConst(type, static_cast<long long>(reduce(r, t)));
}

CONST* foldFloats(DataType type, BinopKind op, const CONST* ca, const CONST* cb) {
    const double x = asDouble(ca), y = asDouble(cb);
    // A NaN differs from 0 and so counts as true here and in OR.
    if (op == AND) return makeConst(type, x != 0 && y != 0);
    if (op == OR) return makeConst(type, x != 0 || y != 0);
    if (isRelation(op)) return makeConst(type, floatRelation(op, x, y));
    if (constForm(type) != FLOATING_FORM) return nullptr;
    switch (op) {
    case PLUS: return makeFloatConst(type, x + y);
    case MINUS: return makeFloatConst(type, x - y);
    case MUL: return makeFloatConst(type, x * y);
    case DIV: return makeFloatConst(type, x / y);
    default: return nullptr;  // MOD, shifts and bit operations
    }
}

} // namespace

// POINTER is not INTEGER_FORM, which is why the folding code names it separately wherever it
// accepts it as a result type.
ConstForm constForm(DataType t) {
    const TypeClass c = dataTypeFacts(t).typeClass;
    return c == INTEGER_CLASS ? INTEGER_FORM : c == FLOATING_CLASS ? FLOATING_FORM : OTHER_FORM;
}

// Test the result against 1 or 0 explicitly; used as a plain condition, the unknown answer -1
// would read as true.
int compareConsts(BinopKind relOp, const CONST* a, const CONST* b) {
    const ConstForm fa = constForm(a->getDataType()), fb = constForm(b->getDataType());
    if (fa == OTHER_FORM || fb == OTHER_FORM || !isRelation(relOp)) return -1;
    if (fa == FLOATING_FORM || fb == FLOATING_FORM) return floatRelation(relOp, asDouble(a), asDouble(b));
    const IntOperand x = intOperand(a), y = intOperand(b);
    const IntType t = common(promoted(x.type), promoted(y.type));
    return relationHolds(relOp, intOrder(reduce(x.bits, t), reduce(y.bits, t), t));
}

CONST* foldConsts(DataType type, BinopKind op, const CONST* a, const CONST* b) {
    const ConstForm fa = constForm(a->getDataType()), fb = constForm(b->getDataType());
    if (constForm(type) == OTHER_FORM && type != POINTER) return nullptr;  // VOID and beyond
    // From here on both operands are integer or floating, which the width lookups in either path
    // depend on.
    if (fa == OTHER_FORM || fb == OTHER_FORM) return nullptr;
    if (fa == FLOATING_FORM || fb == FLOATING_FORM) return foldFloats(type, op, a, b);
    return foldIntegers(type, op, a, b);
}

CONST* makeConst(DataType type, long long value) {
    if (constForm(type) == FLOATING_FORM) return makeFloatConst(type, static_cast<double>(value));
    // The node's type can differ from the one requested, as POINTER yields an INT_S node. Values
    // wrap to fit: 300 as CHAR_U is stored as 44.
    const DataType t = type == POINTER ? INT_S : type;
    return new CONST(t, static_cast<long long>(reduce(static_cast<uint64_t>(value), ownType(t))));
}

CONST* makeFloatConst(DataType type, double value) {
    // The constructor is told the precision only through its argument's C++ type, so the cast to
    // float matters.
    if (type == FLOAT) return new CONST(static_cast<float>(value));
    return new CONST(value);
}

} // namespace ICR

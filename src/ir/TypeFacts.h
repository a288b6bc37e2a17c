// What the data types and the operators mean: one table per enumeration,
// read by every emitter, pass, dump, the IR text and the interpreter, so a
// fact (a type's size, an operator's C text, what a conversion does) is
// written once.
#pragma once

#include "Enums.h"
#include "Target.h"

namespace ICR {

// The kind of value a data type holds.
enum TypeClass : int { INTEGER_CLASS = 0, FLOATING_CLASS, POINTER_CLASS, VOID_CLASS };

struct DataTypeFacts {
    const char* name;        // printed name, as the dumps and the IR text write it
    unsigned size;           // bytes in memory; for POINTER the i386 size (see dataTypeSize)
    unsigned align;          // alignment of a value standing alone
    bool isSigned;           // a signed integer
    TypeClass typeClass;
    const char* cName;       // C type, followed by what separates it from a name
    const char* sizeKeyword; // 32-bit assembly memory operand ("" where none applies)
};

// One row per DataType, in its order, and last the row of a value outside
// it. Emitters ask for a type's facts at nearly every node, so the lookup
// below is inline.
extern const DataTypeFacts dataTypeRows[DATATYPE_COUNT + 1];

// The facts of `t`; a value outside DataType gives a type of size 0 with
// empty texts and the printed name "?".
inline const DataTypeFacts& dataTypeFacts(int t) {
    return dataTypeRows[static_cast<unsigned>(t) < DATATYPE_COUNT ? t : DATATYPE_COUNT];
}
// Bytes of a value of `t` in memory on `target`: a POINTER takes the
// target's pointer size, every other type its own size.
unsigned dataTypeSize(int t, Target target);

struct BinopFacts {
    const char* name;      // printed name
    const char* cText;     // C operator
    bool isRelation;       // EQ to GE: yields 1 or 0, and a CJUMP may test it
    BinopKind negation;    // the relation that holds when this one does not (MAX_BINOP: none)
};

// The facts of `k`; MAX_BINOP and values outside BinopKind give an
// operator with empty texts, no relation, and the printed name "?".
const BinopFacts& binopFacts(int k);

// A conversion's target. `casts` is false for the kinds whose C text writes
// no cast (the value passes unchanged); `to` is the converted value's type;
// for the three pointer conversions `pointee` is what the pointer points to
// (VOID elsewhere).
struct ConversionFact {
    bool casts;
    DataType to;
    DataType pointee;
};

struct UnopFacts {
    const char* name;          // printed name
    const char* cText;         // C text in front of the operand ("" for ABS, which has a form of its own)
    ConversionFact conversion; // casts nothing for ABS, NEG, NOT and BITWISE_NOT
};

// The facts of `k`; values outside UnopKind give an operator with empty
// texts that casts nothing, and the printed name "?".
const UnopFacts& unopFacts(int k);

// The conversion fact of a UNOP operator (unopFacts(op).conversion).
const ConversionFact& conversionFact(int op);

// Whether a value of the type is a signed integer: CHAR_S, INT_S, INT64_S.
bool isSignedDataType(DataType t);

// Bytes a value of the type takes in memory on `target` (a POINTER takes the
// target's pointer size); 0 for VOID and values outside DataType.
unsigned dataTypeBytes(DataType t, Target target);

// The type C computes an operand of type `t` in: 8-bit values promote to int.
// In line, as the next two: every operator of every emitter asks.
inline DataType promotedType(DataType t) { return t == CHAR_U || t == CHAR_S ? INT_S : t; }

// The integer `v` as a value of the integer type `t` holds it (truncated,
// then extended by the type's sign); POINTER and the 64-bit types keep it.
inline long long integerInType(long long v, DataType t) {
    switch (t) {
    case CHAR_U: return static_cast<unsigned char>(v);
    case CHAR_S: return static_cast<signed char>(v);
    case INT_U: return static_cast<unsigned int>(v);
    case INT_S: return static_cast<int>(v);
    default: return v;
    }
}

// C's usual arithmetic conversions of two operand types (promoted first): the
// type a binary operator computes in. A POINTER operand makes it POINTER.
// Ranks in the order C converts towards: a wider or floating type wins, and
// at equal width the unsigned one (int64 holds every unsigned int, so a
// 64-bit signed operand beats a 32-bit unsigned one).
inline DataType commonType(DataType a, DataType b) {
    static constexpr int RANKS[DATATYPE_COUNT] = {0, 2, 4, 0, 1, 3, 5, 6, 7, 0};
    a = promotedType(a);
    b = promotedType(b);
    if (static_cast<unsigned>(a) >= DATATYPE_COUNT || static_cast<unsigned>(b) >= DATATYPE_COUNT) return VOID;
    return RANKS[a] >= RANKS[b] ? a : b;
}

} // namespace ICR

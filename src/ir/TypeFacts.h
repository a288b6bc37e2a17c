// What the data types and the conversions of UnopKind mean, as facts every
// emitter, pass and the interpreter read from one place.
#pragma once

#include "Enums.h"
#include "Target.h"

namespace ICR {

// A conversion's target. `casts` is false for the kinds whose C text writes
// no cast (the value passes unchanged); `to` is the converted value's type;
// for the three pointer conversions `pointee` is what the pointer points to
// (VOID elsewhere).
struct ConversionFact {
    bool casts;
    DataType to;
    DataType pointee;
};

// The fact for a UNOP operator; ABS, NEG, NOT, BITWISE_NOT and values
// outside UnopKind give a fact that casts nothing.
const ConversionFact& conversionFact(int op);

// Whether a value of the type is a signed integer: CHAR_S, INT_S, INT64_S.
bool isSignedDataType(DataType t);

// Bytes a value of the type takes in memory on `target` (a POINTER takes the
// target's pointer size); 0 for VOID and values outside DataType.
unsigned dataTypeBytes(DataType t, Target target);

// The type C computes an operand of type `t` in: 8-bit values promote to int.
DataType promotedType(DataType t);

// The integer `v` as a value of the integer type `t` holds it (truncated,
// then extended by the type's sign); POINTER and the 64-bit types keep it.
long long integerInType(long long v, DataType t);

// C's usual arithmetic conversions of two operand types (promoted first): the
// type a binary operator computes in. A POINTER operand makes it POINTER.
DataType commonType(DataType a, DataType b);

} // namespace ICR

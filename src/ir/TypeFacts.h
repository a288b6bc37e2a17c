// What the data types and the conversions of UnopKind mean, as facts every
// emitter, pass and the interpreter read from one place.
#pragma once

#include "Enums.h"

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

} // namespace ICR

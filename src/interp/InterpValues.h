// Values as C holds them while it computes: every data type is promoted to
// one of seven kinds (8-bit integers become int), and conversions between
// them follow C's rules (with -fwrapv wrapping for signed integers).
#pragma once

#include <cstdint>

#include "../ir/Enums.h"

namespace ICR {
namespace interp {

enum CKind : uint8_t { K_INT, K_UINT, K_LLONG, K_ULLONG, K_FLOAT, K_DOUBLE, K_PTR, K_VOID };

// An integer kind holds its value in `i` sign- or zero-extended from its
// width, so that equal values have equal bits; a pointer is a host address.
union Value {
    int64_t i;
    uint64_t u;
    float f;
    double d;
};

inline Value intValue(int64_t v) { Value x; x.i = v; return x; }
inline Value floatValue(float v) { Value x; x.u = 0; x.f = v; return x; }
inline Value doubleValue(double v) { Value x; x.d = v; return x; }

// The kind a value of data type t has once C has read it.
CKind promotedKind(DataType t);
const char* kindName(CKind k);

inline bool isIntegerKind(CKind k) { return k <= K_ULLONG; }
inline bool isFloatKind(CKind k) { return k == K_FLOAT || k == K_DOUBLE; }
inline bool isSignedKind(CKind k) { return k == K_INT || k == K_LLONG; }

// The kind both operands of an arithmetic operator are converted to, or
// K_VOID when either is a pointer or has no value.
CKind commonKind(CKind a, CKind b);

// Converts v of kind `from` to kind `to`. Integer to integer wraps; a
// floating value converted to an integer must fit (`fits` becomes false
// otherwise, which C leaves undefined).
Value convertKind(Value v, CKind from, CKind to, bool& fits);

// Converts v of kind `from` to data type t and promotes the result: the
// value an assignment to a t stores, as it reads back.
Value convertTo(Value v, CKind from, DataType t, bool& fits);

// Whether the value is non-zero, as C's conditions test it.
bool isTrue(Value v, CKind k);

} // namespace interp
} // namespace ICR

/*
 * Decides in which kind a data type computes and converts values between kinds. promotedKind looks
 * types up in a table that promote fills once at start-up, and commonKind then joins two such
 * kinds for a binary operator. convertKind moves a value between kinds and convertTo adds the
 * narrowing to char types on top of it. Both report a floating value that does not fit through a
 * flag they clear but do not set, so callers start it as true.
 */
#include "InterpValues.h"

#include <array>
#include <cmath>

#include "../ir/TreeBase.h"
#include "../ir/TypeFacts.h"

namespace ICR {
namespace interp {

namespace {

// C's integer promotions, from the sizes and signedness that src/ir keeps:
// everything narrower than int, and int itself, computes as int.
CKind promote(DataType t) {
    if (!ExprBase::isIntegerDataType(t)) {
        static const std::array<std::pair<DataType, CKind>, 4> others = {
            {{FLOAT, K_FLOAT}, {DOUBLE, K_DOUBLE}, {POINTER, K_PTR}, {VOID, K_VOID}}};
        for (const auto& o : others)
            if (o.first == t) return o.second;
        // A type that is neither an integer nor listed above has no kind to compute in.
        return K_VOID;
    }
    unsigned size = ExprBase::sizeOfDataType(t);
    if (size == 8) return isSignedDataType(t) ? K_LLONG : K_ULLONG;
    // An unsigned char or short becomes int because int holds all its values; an unsigned type of
    // 4 bytes is the one that gives K_UINT.
    return size < 4 || isSignedDataType(t) ? K_INT : K_UINT;
}

const std::array<CKind, DATATYPE_COUNT> kPromoted = [] {
    std::array<CKind, DATATYPE_COUNT> table{};
    for (int t = 0; t < DATATYPE_COUNT; ++t) table[t] = promote(static_cast<DataType>(t));
    return table;
}();

// Indexed directly by CKind in kindName, so the order must follow that enumeration.
const char* const kKindNames[] = {"int", "unsigned int", "int64", "uint64", "float", "double", "pointer", "void"};

// Integer rank in the usual arithmetic conversions: 64-bit above 32-bit.
bool is64(CKind k) { return k == K_LLONG || k == K_ULLONG; }

int64_t wrapInteger(int64_t v, CKind to) {
    switch (to) {
    case K_INT: return static_cast<int32_t>(static_cast<uint32_t>(v));
    case K_UINT: return static_cast<uint32_t>(v);
    default: return v;
    }
}

// A floating value that an integer kind can hold after truncation.
bool floatFits(double d, CKind to) {
    if (!std::isfinite(d)) return false;
    // Truncation comes before the range test, so 2147483647.9 fits an int and -0.5 fits an
    // unsigned one.
    double t = std::trunc(d);
    switch (to) {
    case K_INT: return t >= -2147483648.0 && t <= 2147483647.0;
    case K_UINT: return t >= 0 && t <= 4294967295.0;
    // The upper bound is strict because 9223372036854775807 has no exact double; the nearest one
    // is 2 to the 63rd, already too large.
    case K_LLONG: return t >= -9223372036854775808.0 && t < 9223372036854775808.0;
    default: return t >= 0 && t < 18446744073709551616.0;
    }
}

int64_t floatToInteger(double d, CKind to) {
    // Values from 2 to the 63rd upwards do not fit int64_t, so they go through uint64_t and keep
    // their bits.
    if (to == K_ULLONG) return static_cast<int64_t>(static_cast<uint64_t>(d));
    if (to == K_UINT) return static_cast<int64_t>(static_cast<uint32_t>(d));
    return static_cast<int64_t>(d);
}

double integerToDouble(Value v, CKind from) {
    return from == K_ULLONG ? static_cast<double>(v.u) : static_cast<double>(v.i);
}

float integerToFloat(Value v, CKind from) {
    // Converts straight to float, since a detour through double could round twice.
    return from == K_ULLONG ? static_cast<float>(v.u) : static_cast<float>(v.i);
}

double asDouble(Value v, CKind from) { return from == K_FLOAT ? v.f : v.d; }

} // namespace

CKind promotedKind(DataType t) { return static_cast<unsigned>(t) < DATATYPE_COUNT ? kPromoted[t] : K_VOID; }

const char* kindName(CKind k) { return kKindNames[k]; }

CKind commonKind(CKind a, CKind b) {
    // K_VOID reports that no common arithmetic kind exists.
    if (a == K_PTR || b == K_PTR || a == K_VOID || b == K_VOID) return K_VOID;
    if (a == K_DOUBLE || b == K_DOUBLE) return K_DOUBLE;
    if (a == K_FLOAT || b == K_FLOAT) return K_FLOAT;
    if (a == K_ULLONG || b == K_ULLONG) return K_ULLONG;
    if (is64(a) || is64(b)) return K_LLONG; // int64 holds every 32-bit value
    if (a == K_UINT || b == K_UINT) return K_UINT;
    return K_INT;
}

Value convertKind(Value v, CKind from, CKind to, bool& fits) {
    if (from == to) return v;
    if (isFloatKind(from)) {
        // Widening a float to double is exact, so one range test serves both floating kinds.
        double d = asDouble(v, from);
        if (to == K_FLOAT) return floatValue(static_cast<float>(d));
        if (to == K_DOUBLE) return doubleValue(d);
        if (to == K_PTR || !floatFits(d, to)) {
            fits = false;
            return intValue(0);
        }
        return intValue(floatToInteger(d, to));
    }
    // From an integer or a pointer (a pointer converts like uint64).
    if (to == K_FLOAT) return floatValue(integerToFloat(v, from == K_PTR ? K_ULLONG : from));
    if (to == K_DOUBLE) return doubleValue(integerToDouble(v, from == K_PTR ? K_ULLONG : from));
    // Values are held extended to 64 bits, so widening changes no bits: int -1 becomes
    // 18446744073709551615 as uint64. Narrowing wraps and leaves fits alone.
    return intValue(wrapInteger(v.i, to));
}

Value convertTo(Value v, CKind from, DataType t, bool& fits) {
    CKind to = promotedKind(t);
    if (t != CHAR_U && t != CHAR_S) return convertKind(v, from, to, fits);
    // Chars go by way of int, so 300.0 becomes 300 and then 44 as CHAR_U, while 1e10 already fails
    // to fit int.
    Value x = convertKind(v, from, K_INT, fits);
    x.i = t == CHAR_U ? static_cast<int64_t>(static_cast<uint8_t>(x.i)) : static_cast<int64_t>(static_cast<int8_t>(x.i));
    return x;
}

bool isTrue(Value v, CKind k) {
    // Compared as a number, not by bits, so -0.0 is false and a NaN is true.
    if (k == K_FLOAT) return v.f != 0;
    if (k == K_DOUBLE) return v.d != 0;
    return v.u != 0;
}

} // namespace interp
} // namespace ICR

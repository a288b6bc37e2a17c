#include "TypeFacts.h"

#include "TreeBase.h"

namespace ICR {

namespace {

constexpr ConversionFact kNoCast = {false, VOID, VOID};
constexpr ConversionFact cast(DataType to) { return {true, to, VOID}; }
constexpr ConversionFact pointerTo(DataType pointee) { return {true, POINTER, pointee}; }

// One entry per UnopKind; the four operators that convert nothing come first.
constexpr ConversionFact kConversions[] = {
    kNoCast, kNoCast, kNoCast, kNoCast,                       // ABS NEG NOT BITWISE_NOT
    cast(INT_S), kNoCast, cast(CHAR_U), cast(CHAR_S),         // 4 to 7
    kNoCast, kNoCast, kNoCast, kNoCast, kNoCast,              // 8 to 12
    cast(FLOAT), cast(DOUBLE), cast(CHAR_U), cast(CHAR_S),    // 13 to 16
    cast(INT_U), cast(INT_S), kNoCast, cast(INT_S),           // 17 to 20
    cast(INT_U),                                              // 21
    pointerTo(CHAR_S), pointerTo(INT_S), pointerTo(INT_U),    // 22 to 24
    cast(INT64_S), cast(CHAR_S), cast(CHAR_U),                // 25 to 27
    cast(INT64_U),                                            // 28
};
static_assert(sizeof kConversions / sizeof kConversions[0] == MAX_UNOP,
              "one conversion fact per UnopKind value");

constexpr bool kSigned[DATATYPE_COUNT] = {false, false, false, true, true, true, false, false, false, false};

} // namespace

const ConversionFact& conversionFact(int op) {
    return static_cast<unsigned>(op) < MAX_UNOP ? kConversions[op] : kNoCast;
}

bool isSignedDataType(DataType t) { return static_cast<unsigned>(t) < DATATYPE_COUNT && kSigned[t]; }

unsigned dataTypeBytes(DataType t, Target target) {
    if (t == POINTER) return static_cast<unsigned>(targetFacts(target).pointerSize);
    return ExprBase::sizeOfDataType(t);
}

long long integerInType(long long v, DataType t) {
    switch (t) {
    case CHAR_U: return static_cast<unsigned char>(v);
    case CHAR_S: return static_cast<signed char>(v);
    case INT_U: return static_cast<unsigned int>(v);
    case INT_S: return static_cast<int>(v);
    default: return v;
    }
}

DataType promotedType(DataType t) { return t == CHAR_U || t == CHAR_S ? INT_S : t; }

// Ranks in the order C converts towards: a wider or floating type wins, and
// at equal width the unsigned one (int64 holds every unsigned int, so a
// 64-bit signed operand beats a 32-bit unsigned one).
DataType commonType(DataType a, DataType b) {
    static const int kRank[DATATYPE_COUNT] = {0, 2, 4, 0, 1, 3, 5, 6, 7, 0};
    a = promotedType(a);
    b = promotedType(b);
    if (static_cast<unsigned>(a) >= DATATYPE_COUNT || static_cast<unsigned>(b) >= DATATYPE_COUNT) return VOID;
    return kRank[a] >= kRank[b] ? a : b;
}

} // namespace ICR

// The fact tables of the enumerations: what readers rely on beyond the
// single rows (pointer sizes by target, out-of-range values, the pairing of
// relations with their negations, casts and their texts).
#include <gtest/gtest.h>

#include "ir/Stmt.h"
#include "ir/TypeFacts.h"

namespace ICR {
namespace {

TEST(TypeFacts, PointerSizeComesFromTheTarget) {
    EXPECT_EQ(dataTypeSize(POINTER, TARGET_I386), 4u);
    EXPECT_EQ(dataTypeSize(POINTER, TARGET_X86_64), 8u);
    for (int t = 0; t < DATATYPE_COUNT; ++t) {
        if (t != POINTER) {
            EXPECT_EQ(dataTypeSize(t, TARGET_X86_64), dataTypeFacts(t).size) << dataTypeName(t);
        }
    }
}

TEST(TypeFacts, ValuesOutsideTheEnumerationsGiveEmptyFacts) {
    for (int bad : {-1, 10, 1 << 30}) {
        EXPECT_EQ(dataTypeFacts(bad).size, 0u);
        EXPECT_STREQ(dataTypeFacts(bad).cName, "");
        EXPECT_STREQ(dataTypeName(bad), "?");
        EXPECT_EQ(dataTypeSize(bad, TARGET_X86_64), 0u);
    }
    for (int bad : {-1, static_cast<int>(MAX_BINOP), 99}) {
        EXPECT_FALSE(binopFacts(bad).isRelation);
        EXPECT_EQ(CJUMP::notRel(static_cast<BinopKind>(bad)), MAX_BINOP);
        EXPECT_STREQ(binopFacts(bad).cText, "");
    }
    for (int bad : {-1, static_cast<int>(MAX_UNOP)}) {
        EXPECT_FALSE(conversionFact(bad).casts);
        EXPECT_STREQ(unopKindName(bad), "?");
    }
}

TEST(TypeFacts, RelationsAreExactlyEqToGeAndNegateInPairs) {
    for (int k = 0; k < MAX_BINOP; ++k) {
        const BinopFacts& f = binopFacts(k);
        EXPECT_EQ(f.isRelation, k >= EQ && k <= GE) << f.name;
        if (f.isRelation) {
            EXPECT_EQ(CJUMP::notRel(CJUMP::notRel(static_cast<BinopKind>(k))), k) << f.name;
        }
    }
    EXPECT_EQ(CJUMP::notRel(LT), GE);
    EXPECT_EQ(CJUMP::notRel(GT), LE);
}

// A conversion writes a cast in C exactly when it has a target type.
TEST(TypeFacts, ConversionsCastExactlyWhenTheyWriteACast) {
    for (int k = CONV4_INT; k < MAX_UNOP; ++k) {
        const UnopFacts& f = unopFacts(k);
        EXPECT_EQ(f.conversion.casts, f.cText[0] == '(') << f.name;
        EXPECT_EQ(f.conversion.to == POINTER, f.conversion.pointee != VOID) << f.name;
    }
}

} // namespace
} // namespace ICR

#include "TypeFacts.h"

#include "TreeBase.h"

namespace ICR {

// Alignment equals the size for every scalar: data and stack slots hold a
// value at its natural boundary.
constexpr DataTypeFacts dataTypeRows[] = {
    {"CHAR_U", 1, 1, false, INTEGER_CLASS, "unsigned char ", "BYTE PTR "},
    {"INT_U", 4, 4, false, INTEGER_CLASS, "unsigned int ", "DWORD PTR "},
    {"INT64_U", 8, 8, false, INTEGER_CLASS, "uint64 ", "DWORD PTR "},
    {"CHAR_S", 1, 1, true, INTEGER_CLASS, "char ", "BYTE PTR "},
    {"INT_S", 4, 4, true, INTEGER_CLASS, "int ", "DWORD PTR "},
    {"INT64_S", 8, 8, true, INTEGER_CLASS, "int64 ", "DWORD PTR "},
    {"FLOAT", 4, 4, false, FLOATING_CLASS, "float ", ""},
    {"DOUBLE", 8, 8, false, FLOATING_CLASS, "double ", ""},
    {"POINTER", 4, 4, false, POINTER_CLASS, "char *", "DWORD PTR "},
    {"VOID", 0, 1, false, VOID_CLASS, "void ", ""},
    {"?", 0, 1, false, VOID_CLASS, "", ""},
};

namespace {

// The array is taken by reference so that N is deduced from it; a pointer would not compile here.
template <class T, int N>
constexpr int rowsOf(const T (&)[N]) { return N; }

static_assert(rowsOf(dataTypeRows) == DATATYPE_COUNT + 1, "one row per DataType, and one for none");

constexpr bool signedOnlyIntegers() {
    for (const DataTypeFacts& f : dataTypeRows)
        if (f.isSigned && f.typeClass != INTEGER_CLASS) return false;
    return true;
}
static_assert(signedOnlyIntegers(), "only integer types are signed");

constexpr BinopFacts op(const char* name, const char* cText) { return {name, cText, false, MAX_BINOP}; }
constexpr BinopFacts relation(const char* name, const char* cText, BinopKind negation) {
    return {name, cText, true, negation};
}

constexpr BinopFacts kBinops[] = {
    op("PLUS", "+"), op("MINUS", "-"), op("MUL", "*"), op("DIV", "/"), op("MOD", "%"),
    op("AND", "&&"), op("OR", "||"),
    relation("EQ", "==", NE), relation("NE", "!=", EQ), relation("LT", "<", GE),
    relation("LE", "<=", GT), relation("GT", ">", LE), relation("GE", ">=", LT),
    op("LSHIFT", "<<"), op("RSHIFT", ">>"), op("BITWISE_AND", "&"), op("BITWISE_OR", "|"),
    op("XOR", "^"),
};
static_assert(rowsOf(kBinops) == MAX_BINOP, "one row per BinopKind");
constexpr BinopFacts kNoBinop = {"?", "", false, MAX_BINOP};

// Following a negation twice has to lead back to the start: LT gives GE, and GE gives LT. The
// first test also ensures that a relation's negation is not MAX_BINOP before it is used as an
// index.
constexpr bool negationsPair() {
    for (int k = 0; k < MAX_BINOP; ++k) {
        const BinopFacts& f = kBinops[k];
        if (f.isRelation != (f.negation != MAX_BINOP)) return false;
        if (f.isRelation && kBinops[f.negation].negation != k) return false;
    }
    return true;
}
static_assert(negationsPair(), "a relation's negation is a relation whose negation is it");

constexpr ConversionFact kNoCast = {false, VOID, VOID};
constexpr UnopFacts plain(const char* name, const char* cText) { return {name, cText, kNoCast}; }
// The empty text and kNoCast go together: nothing is written in front of the operand and its type
// stays.
constexpr UnopFacts keep(const char* name) { return {name, "", kNoCast}; }
constexpr UnopFacts cast(const char* name, const char* cText, DataType to) { return {name, cText, {true, to, VOID}}; }
// The converted value is itself a POINTER; the type it points to is kept separately, since POINTER
// alone does not tell it.
constexpr UnopFacts pointerTo(const char* name, const char* cText, DataType pointee) {
    return {name, cText, {true, POINTER, pointee}};
}

constexpr UnopFacts kUnops[] = {
    plain("ABS", ""), plain("NEG", "-"), plain("NOT", "!"), plain("BITWISE_NOT", "~"),
    cast("CONV4_INT", "(int)", INT_S),
    keep("CONV5_NONE"),
    cast("CONV6_UCHAR", "(unsigned char)", CHAR_U),
    cast("CONV7_CHAR", "(char)", CHAR_S),
    keep("CONV8_NONE"), keep("CONV9_NONE"), keep("CONV10_NONE"), keep("CONV11_NONE"), keep("CONV12_NONE"),
    cast("CONV13_FLOAT", "(float)", FLOAT),
    cast("CONV14_DOUBLE", "(double)", DOUBLE),
    cast("CONV15_UCHAR", "(unsigned char)", CHAR_U),
    cast("CONV16_CHAR", "(char)", CHAR_S),
    cast("CONV17_UINT", "(unsigned int)", INT_U),
    cast("CONV18_INT", "(int)", INT_S),
    keep("CONV19_NONE"),
    cast("CONV20_INT", "(int)", INT_S),
    cast("CONV21_UINT", "(unsigned int)", INT_U),
    pointerTo("CONV22_PCHAR", "(char*)", CHAR_S),
    pointerTo("CONV23_PINT", "(int*)", INT_S),
    pointerTo("CONV24_PUINT", "(unsigned int*)", INT_U),
    cast("CONV25_INT64", "(int64)", INT64_S),
    cast("CONV26_CHAR", "(char)", CHAR_S),
    cast("CONV27_UCHAR", "(unsigned char)", CHAR_U),
    cast("CONV28_UINT64", "(uint64)", INT64_U),
};
static_assert(rowsOf(kUnops) == MAX_UNOP, "one row per UnopKind");
constexpr UnopFacts kNoUnop = {"?", "", kNoCast};

} // namespace

unsigned dataTypeSize(int t, Target target) {
    // POINTER has to be caught before the table, whose row says 4 bytes; on x86-64 the answer is
    // 8.
    return t == POINTER ? static_cast<unsigned>(targetFacts(target).pointerSize) : dataTypeFacts(t).size;
}

const BinopFacts& binopFacts(int k) {
    return static_cast<unsigned>(k) < MAX_BINOP ? kBinops[k] : kNoBinop;
}

const UnopFacts& unopFacts(int k) {
    return static_cast<unsigned>(k) < MAX_UNOP ? kUnops[k] : kNoUnop;
}

const ConversionFact& conversionFact(int op) { return unopFacts(op).conversion; }

bool isSignedDataType(DataType t) { return dataTypeFacts(t).isSigned; }

unsigned dataTypeBytes(DataType t, Target target) {
    if (t == POINTER) return static_cast<unsigned>(targetFacts(target).pointerSize);
    return ExprBase::sizeOfDataType(t);
}

} // namespace ICR

#include "Enums.h"

namespace ICR {

namespace {

const char* const kDataTypeNames[] = {
    "CHAR_U", "INT_U", "INT64_U", "CHAR_S", "INT_S", "INT64_S",
    "FLOAT", "DOUBLE", "POINTER", "VOID"};

// The three abstract bases all print as "BASE".
const char* const kNodeTypeNames[] = {
    "BASE", "BASE", "BINOP", "BUF_TEMP", "CALL", "CONST", "MEM", "NAME",
    "TEMP", "UNOP", "BASE", "CJUMP", "EXP", "JUMP", "LABEL", "MOVE", "SEQ",
    "SUBPROG", "NOP"};

const char* const kBinopNames[] = {
    "PLUS", "MINUS", "MUL", "DIV", "MOD", "AND", "OR", "EQ", "NE", "LT", "LE",
    "GT", "GE", "LSHIFT", "RSHIFT", "BITWISE_AND", "BITWISE_OR", "XOR"};

const char* const kUnopNames[] = {
    "ABS", "NEG", "NOT", "BITWISE_NOT",
    "CONV4_INT", "CONV5_NONE", "CONV6_UCHAR", "CONV7_CHAR", "CONV8_NONE",
    "CONV9_NONE", "CONV10_NONE", "CONV11_NONE", "CONV12_NONE",
    "CONV13_FLOAT", "CONV14_DOUBLE", "CONV15_UCHAR", "CONV16_CHAR",
    "CONV17_UINT", "CONV18_INT", "CONV19_NONE", "CONV20_INT", "CONV21_UINT",
    "CONV22_PCHAR", "CONV23_PINT", "CONV24_PUINT", "CONV25_INT64",
    "CONV26_CHAR", "CONV27_UCHAR", "CONV28_UINT64"};
static_assert(sizeof kUnopNames / sizeof kUnopNames[0] == MAX_UNOP, "one name per UnopKind");

const char* const kNameKindNames[] = {
    "LABEL_REF", "SUBPROG_REF", "CONST_ARRAY_REF", "DATA_ARRAY_REF",
    "STRINGLIT_REF", "STATIC_DATA_REF", "EXTERN_DATA_REF", "EXTERN_ADDRESS_REF"};
static_assert(sizeof kNameKindNames / sizeof kNameKindNames[0] == NAMEKIND_COUNT, "one name per NameKind");

const char* const kLabelKindNames[] = {
    "REGULAR_LABEL", "PROLOGUE_LABEL", "EPILOGUE_LABEL"};
const char* const kJumpKindNames[] = {"DIRECT_LABEL", "DIRECT_EXPR"};
const char* const kTempKindNames[] = {
    "REGULAR_TEMP", "ARGUMENT_TEMP", "RETURN_TEMP", "GLOBAL_TEMP"};
const char* const kTempStateNames[] = {
    "PERMANENT_TEMP", "IN_USE_TEMP", "AVAILABLE_TEMP"};

template <unsigned N>
const char* lookup(const char* const (&table)[N], int value) {
    return static_cast<unsigned>(value) < N ? table[value] : "?";
}

} // namespace

const char* dataTypeName(int t) { return lookup(kDataTypeNames, t); }
const char* nodeTypeName(int t) { return lookup(kNodeTypeNames, t); }
const char* binopKindName(int k) { return lookup(kBinopNames, k); }
const char* unopKindName(int k) { return lookup(kUnopNames, k); }
const char* nameKindName(int k) { return lookup(kNameKindNames, k); }
const char* labelKindName(int k) { return lookup(kLabelKindNames, k); }
const char* jumpKindName(int k) { return lookup(kJumpKindNames, k); }
const char* tempKindName(int k) { return lookup(kTempKindNames, k); }
const char* tempStateName(int s) { return lookup(kTempStateNames, s); }

} // namespace ICR

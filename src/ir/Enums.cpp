/*
 * Turns enumeration values into their printed names. Data types and operators take theirs from the
 * facts in TypeFacts.h, while the other enumerations index the string arrays below through one
 * bounds-checked lookup. The position of a string is the value of its enumerator, so the arrays
 * must keep the order of Enums.h.
 */
#include "Enums.h"

#include "TypeFacts.h"

namespace ICR {

namespace {

// The three abstract bases all print as "BASE".
const char* const kNodeTypeNames[] = {
    "BASE", "BASE", "BINOP", "BUF_TEMP", "CALL", "CONST", "MEM", "NAME",
    "TEMP", "UNOP", "BASE", "CJUMP", "EXP", "JUMP", "LABEL", "MOVE", "SEQ",
    "SUBPROG", "NOP"};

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

// N is deduced from the array, so each table brings its own limit, such as 4 for kTempKindNames.
template <unsigned N>
const char* lookup(const char* const (&table)[N], int value) {
    // The cast makes one comparison cover both ends: -1 becomes 4294967295 and yields "?".
    return static_cast<unsigned>(value) < N ? table[value] : "?";
}

} // namespace

const char* dataTypeName(int t) { return dataTypeFacts(t).name; }
const char* nodeTypeName(int t) { return lookup(kNodeTypeNames, t); }
const char* binopKindName(int k) { return binopFacts(k).name; }
const char* unopKindName(int k) { return unopFacts(k).name; }
const char* nameKindName(int k) { return lookup(kNameKindNames, k); }
const char* labelKindName(int k) { return lookup(kLabelKindNames, k); }
const char* jumpKindName(int k) { return lookup(kJumpKindNames, k); }
const char* tempKindName(int k) { return lookup(kTempKindNames, k); }
const char* tempStateName(int s) { return lookup(kTempStateNames, s); }

} // namespace ICR

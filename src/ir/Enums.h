// The enumerations of the IR interface. Their numeric values are binding:
// front ends pass them in and every pass, emitter and dump switches on them.
#pragma once

#include "Export.h"

namespace ICR {

// Every enumeration has int as its underlying type, so any 32-bit value a
// front end passes in is a valid value of it (consumers handle the values
// outside the tables).

// Value type of an expression, a temporary or a subprogram's return value.
enum DataType : int {
    CHAR_U = 0, INT_U = 1, INT64_U = 2, CHAR_S = 3, INT_S = 4, INT64_S = 5,
    FLOAT = 6, DOUBLE = 7, POINTER = 8, VOID = 9
};
constexpr int DATATYPE_COUNT = 10;

// What TreeBase::getNodeType() answers: one value per class.
enum NodeType : int {
    NODE_TREE_BASE = 0, NODE_EXPR_BASE = 1,
    NODE_BINOP = 2, NODE_BUF_TEMP = 3, NODE_CALL = 4, NODE_CONST = 5,
    NODE_MEM = 6, NODE_NAME = 7, NODE_TEMP = 8, NODE_UNOP = 9,
    NODE_STMT_BASE = 10,
    NODE_CJUMP = 11, NODE_EXP = 12, NODE_JUMP = 13, NODE_LABEL = 14,
    NODE_MOVE = 15, NODE_SEQ = 16, NODE_SUBPROG = 17, NODE_NOP = 18
};
constexpr int NODETYPE_COUNT = 19;

// Operator of a BINOP, and the relation of a CJUMP (values 7 to 12).
enum BinopKind : int {
    PLUS = 0, MINUS, MUL, DIV, MOD, AND, OR,
    EQ, NE, LT, LE, GT, GE,
    LSHIFT, RSHIFT, BITWISE_AND, BITWISE_OR, XOR,
    MAX_BINOP // 18: not an operator; notRel's answer for a non-relation
};

// Operator of a UNOP. 4 to 28 are conversions, named after the type they
// convert to (NONE: the C text writes no cast for them).
enum UnopKind : int {
    ABS = 0, NEG, NOT, BITWISE_NOT,
    CONV4_INT, CONV5_NONE, CONV6_UCHAR, CONV7_CHAR, CONV8_NONE, CONV9_NONE,
    CONV10_NONE, CONV11_NONE, CONV12_NONE, CONV13_FLOAT, CONV14_DOUBLE,
    CONV15_UCHAR, CONV16_CHAR, CONV17_UINT, CONV18_INT, CONV19_NONE,
    CONV20_INT, CONV21_UINT, CONV22_PCHAR, CONV23_PINT, CONV24_PUINT,
    CONV25_INT64, CONV26_CHAR, CONV27_UCHAR, CONV28_UINT64,
    MAX_UNOP // 29
};

// What a NAME stands for, and what getName(kind, text) makes of the text:
// LABEL_REF the address of a label (made by getName(LABEL*)); SUBPROG_REF
// the address of the function `text`; CONST_ARRAY_REF a read-only array
// (made by getName(elements)); DATA_ARRAY_REF the address of a writable
// zeroed array of the unit; STRINGLIT_REF the address of the string literal
// `text`, written as it stands (its escapes in C's syntax: "a\\n" in C++
// source for a line end); STATIC_DATA_REF a variable of the unit, or one
// initialised by a constant (getName(CONST*)), used by value.
// EXTERN_DATA_REF is a variable defined outside the unit, read and written
// by value; EXTERN_ADDRESS_REF is the address of an object defined outside
// the unit (C's "extern char xs[]; ... xs").
enum NameKind : int {
    LABEL_REF = 0, SUBPROG_REF, CONST_ARRAY_REF, DATA_ARRAY_REF,
    STRINGLIT_REF, STATIC_DATA_REF, EXTERN_DATA_REF, EXTERN_ADDRESS_REF
};
constexpr int NAMEKIND_COUNT = 8;

// Front ends make REGULAR_LABELs; a subprogram's start and return labels
// are the PROLOGUE and EPILOGUE ones.
enum LabelKind : int { REGULAR_LABEL = 0, PROLOGUE_LABEL, EPILOGUE_LABEL };
// A JUMP to a label, or to an address computed by an expression.
enum JumpKind : int { DIRECT_LABEL = 0, DIRECT_EXPR };
// Variables, parameters (getArgTemp), the return temporary, globals.
enum TempKind : int { REGULAR_TEMP = 0, ARGUMENT_TEMP, RETURN_TEMP, GLOBAL_TEMP };
// PERMANENT_TEMP is never reused; an IN_USE_TEMP becomes AVAILABLE_TEMP when
// freed, and getTemp may then hand it out again (SUBPROG::getTemp).
enum TempState : int { PERMANENT_TEMP = 0, IN_USE_TEMP, AVAILABLE_TEMP };

// Printed names, as the dumps write them. A value outside its enumeration
// prints as "?" followed by nothing else: dumps never fail on a value.
VORNICR_API const char* dataTypeName(int t);
VORNICR_API const char* nodeTypeName(int t);
VORNICR_API const char* binopKindName(int k);
VORNICR_API const char* unopKindName(int k);
VORNICR_API const char* nameKindName(int k);
VORNICR_API const char* labelKindName(int k);
VORNICR_API const char* jumpKindName(int k);
VORNICR_API const char* tempKindName(int k);
VORNICR_API const char* tempStateName(int s);

} // namespace ICR

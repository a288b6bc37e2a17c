// Arithmetic on constants as the emitted program would do it. Each constant
// is first read the way its own type reads it (an INT_S constant holds its
// low 32 bits, sign-extended; a CHAR_U constant its low 8 bits), and two
// integers are combined in the type the usual arithmetic conversions give
// them, so unsigned values divide, shift and compare as unsigned.
// Everything that would trap, overflow or depend on a host pointer is left
// alone: the answer is then "unknown".
#pragma once

#include "../ir/Expr.h"

namespace ICR {

// What kind of value a constant of this type holds.
enum ConstForm { INTEGER_FORM, FLOATING_FORM, OTHER_FORM };
ConstForm constForm(DataType t);

// Whether `a relOp b` holds: 1 or 0, or -1 when it cannot be told (a POINTER
// or VOID constant, or a relation that is not EQ ... GE). An integer and a
// floating constant compare as doubles; with a NaN only NE holds.
int compareConsts(BinopKind relOp, const CONST* a, const CONST* b);

// The constant that BINOP(type, op, a, b) computes, new in the arena, or null
// when it is left unfolded: division by zero, the one overflowing quotient,
// shifts by a negative count or by the width or more, floating MOD and bit
// operations, operands of the wrong form for `type`, POINTER or VOID
// operands, and a VOID result.
CONST* foldConsts(DataType type, BinopKind op, const CONST* a, const CONST* b);

// CONST of type `type` holding `value`: integers reduced to the type's width,
// POINTER as an INT_S value, FLOAT narrowed to single precision.
CONST* makeConst(DataType type, long long value);
CONST* makeFloatConst(DataType type, double value);

} // namespace ICR

// The functions that evaluate XNodes and execute XStmts. The compiler picks
// one per node when it prepares a subprogram, so the run itself never
// switches on a node's class.
#pragma once

#include <string>

#include "../ir/FunctionPrototype.h"
#include "InterpCode.h"

namespace ICR {
namespace interp {

// Expressions.
Value evalConstant(const XNode& n, Frame& f);
Value evalTemp(const XNode& n, Frame& f);
Value evalBuffer(const XNode& n, Frame& f);
Value evalLoad(const XNode& n, Frame& f);       // MEM of type n.type at n.a
Value evalFixedLoad(const XNode& n, Frame& f);  // a variable at n.constant
Value evalConvert(const XNode& n, Frame& f);    // n.a converted to n.kind
Value evalConvertTo(const XNode& n, Frame& f);  // n.a converted to data type n.type
Value evalCall(const XNode& n, Frame& f);
Value evalPointerConstant(const XNode& n, Frame& f); // a pointer constant with C text
EvalFn unopFunction(UnopKind op);
// Arithmetic, bitwise and relational operators whose operands both have
// kind n.kind (or, for relations, the kind of n.a).
EvalFn binopFunction(BinopKind op);
EvalFn shiftFunction(BinopKind op);
EvalFn logicalFunction(BinopKind op);
// Pointer arithmetic and comparison; `pointerLeft` says whether the left
// operand is a pointer (a difference subtracts two of them).
EvalFn pointerFunction(BinopKind op, bool pointerLeft);
// Faster forms: an int operator (with the right operand in n.constant
// when `immediate`), or null when the operator has none; a pointer plus
// the integer in n.constant.
EvalFn intFunction(BinopKind op, bool immediate);
EvalFn pointerPlusImmediate();

// The function the interpreter provides for a call of `name` with `count`
// arguments, if it provides one.
Builtin builtinNamed(const std::string& name, size_t count);

// The C type of a call of a function outside the unit, set in the site's
// argTypes, returnType and fixed. A declared prototype is followed as C
// follows it: each fixed argument converted to its parameter's type, the
// rest promoted when it is variadic. Without one, the arguments keep their
// own types, and the known variadic C functions get C's promotions after
// their fixed arguments.
void nativeSignature(CallSite& site, const FunctionPrototype* declared);

// Statements.
int execMoveTemp(const XStmt& s, Frame& f);
int execMoveMem(const XStmt& s, Frame& f);   // store n.b at the address n.a
int execMoveFixed(const XStmt& s, Frame& f); // store n.b at the address in n.a's constant
int execExp(const XStmt& s, Frame& f);
int execJump(const XStmt& s, Frame& f);
int execJumpTo(const XStmt& s, Frame& f);    // a computed jump
int execBranch(const XStmt& s, Frame& f);
int execNop(const XStmt& s, Frame& f);

// Memory of the data types as the IR lays it out; `bytes` is the size of
// t in memory (Machine::sizeInMemory), which for a POINTER is the target's.
Value loadValue(DataType t, unsigned bytes, const void* at);
// False when the value does not fit (a pointer above 4 GiB into 4 bytes).
bool storeValue(DataType t, unsigned bytes, void* at, Value v);

} // namespace interp
} // namespace ICR

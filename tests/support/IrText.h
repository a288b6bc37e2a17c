// A compact one-line-per-statement listing of a subprogram, for reporting a
// failing generated program to a human (the ASCII dump is far longer).
#pragma once

#include <string>

namespace ICR {

class SUBPROG;

namespace IrText {

// The temporaries with their types, then every label in ascending id order
// with its statements, e.g. "t7 := PLUS.INT_S(t1, 5)".
std::string describe(SUBPROG* s);

} // namespace IrText
} // namespace ICR

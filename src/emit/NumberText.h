// Texts of floating-point constants that read back as exactly the same
// value: the shortest decimal form that does, as both emitters write it.
#pragma once

#include <string>

namespace ICR {

// The shortest decimal text of `v` (rounded to float first when `single`)
// that reads back exactly: "16777215", "0.1", "1e-10". For a value that is
// not finite after that rounding the result is empty.
std::string exactDecimal(double v, bool single);

} // namespace ICR

// Texts that both assembly targets write the same way for GNU as.
#pragma once

#include <string>

namespace ICR {

// A string literal's text as a GNU as string: backslash sequences already
// in the text pass through; a bare double quote or line break, which would
// end the assembler's string early, is escaped.
std::string asmQuotedString(const std::string& text);

} // namespace ICR

// icrc --check: runs a unit in the interpreter and along every output this
// machine can build and run (C with gcc; 32-bit assembly where as --32,
// gcc -m32 and a way to run 32-bit programs are present), then reports
// that they agree or where they first part.
#pragma once

#include <string>

#include "Options.h"

namespace icrc {

// Exit status when the outputs differ.
constexpr int EXIT_DIFFERENT = 3;

// Returns icrc's exit status: 0 when all paths agree.
int checkProgram(const std::string& source, const std::string& fileName, const Options& options);

} // namespace icrc

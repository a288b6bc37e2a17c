// icrc --run: runs a unit that was read in the interpreter, from its main,
// from the subprogram named by --entry, or as the callee of the C driver
// of its "; DRIVER:" lines (built by gcc as a shared object whose calls
// into the unit land in the interpreter).
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "VornICR.h"
#include "Options.h"

namespace icrc {

// Exit status when the interpreter stops the program (undefined behaviour,
// a limit) or cannot run it.
constexpr int EXIT_INTERPRETER = 125;

using Positions = std::unordered_map<const ICR::TreeBase*, std::pair<uint32_t, uint32_t>>;

// Runs the unit; the program's output goes to standard output. Returns
// icrc's exit status: the program's return value, or EXIT_INTERPRETER with
// the report on standard error.
int runProgram(const ICR::ICR_file& unit, const Positions& positions, const std::string& fileName,
               const std::string& source, const Options& options);

} // namespace icrc

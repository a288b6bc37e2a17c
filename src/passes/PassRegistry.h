// The analysis and optimization passes by stable lowercase name, for tools
// that let a user pick passes on the command line.
#pragma once

#include "../ir/Export.h"

#include <string>
#include <vector>

namespace ICR {

class ICR_file;
class SUBPROG;

// Runs the pass called `name` over `s`; false (and nothing done) when no
// pass has that name. The two passes that read liveness facts (mem-access,
// dead-stmts) get a fresh liveness analysis before and after, so that the
// facts they leave match the rewritten tree. Nothing is checked: `s` must
// be valid (see runPassesByName).
VORNICR_API bool runPassByName(const std::string& name, SUBPROG* s);

// Runs the passes called `names`, in that order, each over every subprogram
// of `unit` before the next. The unit is verified once, first: false, with
// nothing done and the reasons on the unit's diagnostics stream, when a
// name is unknown or the Verifier rejects the unit (the passes assume a
// valid tree; a missing operand would crash them).
VORNICR_API bool runPassesByName(const std::vector<std::string>& names, ICR_file& unit);

// Every name runPassByName accepts: liveness, reaching-defs, const, jump,
// merge-blocks, mem-access, dead-stmts.
VORNICR_API const std::vector<std::string>& passNames();

} // namespace ICR

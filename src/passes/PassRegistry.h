// The analysis and optimization passes by stable lowercase name, for tools
// that let a user pick passes on the command line.
#pragma once

#include <string>
#include <vector>

namespace ICR {

class SUBPROG;

// Runs the pass called `name` over `s`; false (and nothing done) when no
// pass has that name. The two passes that read liveness facts (mem-access,
// dead-stmts) get a fresh liveness analysis before and after, so that the
// facts they leave match the rewritten tree.
bool runPassByName(const std::string& name, SUBPROG* s);

// Every name runPassByName accepts: liveness, reaching-defs, const, jump,
// merge-blocks, mem-access, dead-stmts.
const std::vector<std::string>& passNames();

} // namespace ICR

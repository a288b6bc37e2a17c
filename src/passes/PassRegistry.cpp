/*
 * Maps pass names to functions that run one pass over one subprogram, from a single table that
 * lookup and listing share. A batch run resolves the whole list of names first, then verifies the
 * unit, and only then lets a pass touch the tree, so a bad name late in the list leaves no
 * half-done work.
 */
#include "PassRegistry.h"

#include "../ir/ICR_file.h"

#include "LivenessAnalysis.h"
#include "LocalReachingDefs.h"
#include "MergeBlocks.h"
#include "OptimizeConst.h"
#include "OptimizeJump.h"
#include "OptimizeMemAccess.h"
#include "RemoveDeadStmts.h"

namespace ICR {

namespace {

struct PassEntry {
    const char* name;
    void (*run)(SUBPROG* s);
};

// Constructing the pass is what runs it. The object dies on return, so its effects on the tree and
// the annotations remain, but not member data such as the label ids OptimizeJump keeps for its
// report.
template <class Pass>
void run(SUBPROG* s) { Pass pass(s); }

// Facts from before an earlier rewrite would be stale; and the facts left
// behind must describe the rewritten tree, since the assembly emitter
// consults them (a folded address reads its operands where the access is).
template <class Pass>
void runWithLiveness(SUBPROG* s) {
    run<LivenessAnalysis>(s);
    run<Pass>(s);
    run<LivenessAnalysis>(s);
}

// A row here makes a pass both runnable and listed; passNames keeps the row order.
const PassEntry passTable[] = {
    {"liveness", run<LivenessAnalysis>},
    {"reaching-defs", run<LocalReachingDefs>},
    {"const", run<OptimizeConst>},
    {"jump", run<OptimizeJump>},
    {"merge-blocks", run<MergeBlocks>},
    {"mem-access", runWithLiveness<OptimizeMemAccess>},
    {"dead-stmts", runWithLiveness<RemoveDeadStmts>},
};

const PassEntry* findPass(const std::string& name) {
    for (const PassEntry& entry : passTable)
        if (name == entry.name) return &entry;
    return nullptr;
}

} // namespace

bool runPassByName(const std::string& name, SUBPROG* s) {
    const PassEntry* entry = findPass(name);
    if (entry) entry->run(s);
    return entry != nullptr;
}

bool runPassesByName(const std::vector<std::string>& names, ICR_file& unit) {
    std::vector<const PassEntry*> passes;
    for (const std::string& name : names) {
        passes.push_back(findPass(name));
        if (!passes.back()) {
            unit.getDiagnostics() << "passes: expected the name of a pass, found '" << name << "'\n";
            return false;
        }
    }
    // An empty list of names still gets this far, so the unit can be rejected even when no pass
    // would run.
    if (!unit.verifyFor("passes")) return false;
    for (const PassEntry* pass : passes)
        for (SUBPROG* s : unit.getSubprogs()) pass->run(s);
    return true;
}

const std::vector<std::string>& passNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const PassEntry& entry : passTable) all.push_back(entry.name);
        return all;
    }();
    return names;
}

} // namespace ICR

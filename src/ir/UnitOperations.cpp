// The operations that run a pass, a dump or the emitters over a whole unit.
// This file is where the IR meets the components built on it.
#include "ICR_file.h"

#include "../dump/DumpDot.h"
#include "../dump/DumpTree.h"
#include "../passes/FlattenExpr.h"

namespace ICR {

bool ICR_file::flatten() {
    for (SUBPROG* s : subprogs) FlattenExpr pass(s);
    return true;
}

bool ICR_file::dumpAscii(std::ostream& stream) {
    for (SUBPROG* s : subprogs) DumpTree(s, stream, true);
    return true;
}

bool ICR_file::dumpDot(std::ostream& stream) {
    for (SUBPROG* s : subprogs) DumpDot dump(s, stream);
    return true;
}

bool ICR_file::decompile(std::ostream&, std::ostream&) {
    clear();
    MemMgr::init();
    return true;
}

} // namespace ICR

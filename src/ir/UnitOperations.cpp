// The operations that run a pass, a dump or the emitters over a whole unit.
// This file is where the IR meets the components built on it.
#include "ICR_file.h"

#include "../dump/DumpDot.h"
#include "../dump/DumpTree.h"
#include "../emit/asm/DecompileASM.h"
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

bool ICR_file::decompile(std::ostream& code, std::ostream& protos) {
    if (asmMode) {
        DecompileASM codeEmitter(code, gcc);
        DecompileASM protoEmitter(protos, gcc);
        for (NAME* n : globalNames) codeEmitter.emitData(n);
        code << '\n' << std::flush;
        for (const auto& entry : callPrototypes) {
            codeEmitter.emitCallPrototype(entry.second);
            protoEmitter.emitCallPrototype(entry.second);
        }
        for (const auto& entry : subprogPrototypes) {
            codeEmitter.emitSubprogPrototype(entry.second);
            protoEmitter.emitSubprogPrototype(entry.second);
        }
        for (const auto& entry : namePrototypes) {
            codeEmitter.emitNamePrototype(entry.second);
            protoEmitter.emitNamePrototype(entry.second);
        }
        code << '\n' << std::flush << '\n' << std::flush;
        for (SUBPROG* s : subprogs) codeEmitter.decompileSubprog(s);
    }
    clear();
    MemMgr::init();
    return true;
}

} // namespace ICR

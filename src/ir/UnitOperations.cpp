// The operations that run a pass, a dump or the emitters over a whole unit.
// This file is where the IR meets the components built on it.
#include "ICR_file.h"

#include <memory>

#include "../dump/DumpDot.h"
#include "../dump/DumpTree.h"
#include "../emit/asm/DecompileASM.h"
#include "../emit/c/DecompileC.h"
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

namespace {

// The one place that picks the emitter class for the unit's mode.
std::unique_ptr<DecompileBase> makeEmitter(std::ostream& out, bool gcc, bool asmMode) {
    if (asmMode) return std::make_unique<DecompileASM>(out, gcc);
    return std::make_unique<DecompileC>(out, gcc);
}

void lineEnd(std::ostream& out) {
    out.put('\n');
    out.flush();
}

} // namespace

bool ICR_file::decompile(std::ostream& code, std::ostream& protos) {
    {
        std::unique_ptr<DecompileBase> coder = makeEmitter(code, gcc, asmMode);
        std::unique_ptr<DecompileBase> declarer = makeEmitter(protos, gcc, asmMode);
        coder->beginUnit(*this);
        for (NAME* n : globalNames) coder->emitData(n);
        lineEnd(code);
        for (const auto& entry : callPrototypes)
            for (DecompileBase* e : {coder.get(), declarer.get()}) e->emitCallPrototype(entry.second);
        for (const auto& entry : subprogPrototypes)
            for (DecompileBase* e : {coder.get(), declarer.get()}) e->emitSubprogPrototype(entry.second);
        for (const auto& entry : namePrototypes)
            for (DecompileBase* e : {coder.get(), declarer.get()}) e->emitNamePrototype(entry.second);
        lineEnd(code);
        lineEnd(code);
        for (SUBPROG* s : subprogs) coder->decompileSubprog(s);
        coder->endUnit();
    }
    clear();
    MemMgr::init();
    return true;
}

} // namespace ICR

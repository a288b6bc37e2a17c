// The operations that run a pass, a dump or the emitters over a whole unit.
// This file is where the IR meets the components built on it.
#include "ICR_file.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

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

// One declaration per function, each written to both streams. A declared
// prototype replaces the one a call or a SUBPROG_REF name would give. A call
// or name of a function the unit defines (made before its subprogram) is
// declared by that subprogram's own prototype, which is written once.
void ICR_file::writePrototypes(DecompileBase& coder, DecompileBase& declarer) const {
    auto both = [&](auto write) {
        write(coder);
        write(declarer);
    };
    std::unordered_map<std::string, SUBPROG*> defined;
    for (SUBPROG* s : subprogs) defined.emplace(std::string(s->getName().data(), s->getName().size()), s);
    std::unordered_set<std::string> written;
    auto bySubprog = [&](const std::string& name) {
        auto found = defined.find(name);
        if (found == defined.end()) return false;
        if (written.insert(name).second)
            both([&](DecompileBase& e) { e.emitSubprogPrototype(found->second); });
        return true;
    };
    for (const auto& entry : declaredPrototypes)
        if (!defined.count(entry.first))
            both([&](DecompileBase& e) { e.emitDeclaredPrototype(entry.first, entry.second); });
    for (const auto& entry : callPrototypes)
        if (!declaredPrototypes.count(entry.first) && !bySubprog(entry.first))
            both([&](DecompileBase& e) { e.emitCallPrototype(entry.second); });
    for (const auto& entry : subprogPrototypes)
        if (written.insert(entry.first).second)
            both([&](DecompileBase& e) { e.emitSubprogPrototype(entry.second); });
    for (const auto& entry : namePrototypes)
        if (!declaredPrototypes.count(entry.first) && !bySubprog(entry.first))
            both([&](DecompileBase& e) { e.emitNamePrototype(entry.second); });
}

bool ICR_file::decompile(std::ostream& code, std::ostream& protos) {
    {
        std::unique_ptr<DecompileBase> coder = makeEmitter(code, gcc, asmMode);
        std::unique_ptr<DecompileBase> declarer = makeEmitter(protos, gcc, asmMode);
        coder->useDeclarations(declaredPrototypes);
        for (NAME* n : globalNames) coder->emitData(n);
        lineEnd(code);
        writePrototypes(*coder, *declarer);
        lineEnd(code);
        lineEnd(code);
        for (SUBPROG* s : subprogs) coder->decompileSubprog(s);
    }
    clear();
    MemMgr::init();
    return true;
}

} // namespace ICR

#include "UnitWriter.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "../codegen/x86_64/DecompileX86_64.h"
#include "../emit/asm/DecompileASM.h"
#include "../emit/c/DecompileC.h"

namespace ICR {

namespace {

// The one place that picks the emitter class for the options' language and
// target.
std::unique_ptr<DecompileBase> makeEmitter(std::ostream& out, const OutputOptions& options) {
    if (options.language == ASM_OUTPUT && options.target == TARGET_X86_64)
        return std::make_unique<DecompileX86_64>(out, options.flavour == GNU_C);
    if (options.language == ASM_OUTPUT) return std::make_unique<DecompileASM>(out, options);
    return std::make_unique<DecompileC>(out, options);
}

} // namespace

UnitWriter::UnitWriter(const ICR_file& unit, std::ostream& code, std::ostream& protos, const OutputOptions& options)
    : unit(unit), code(code), protos(protos), coder(makeEmitter(code, options)),
      declarer(makeEmitter(protos, options)) {
    // The emitters buffer their text: on one stream they share one buffer,
    // which keeps the texts in the order they were written.
    if (code.rdbuf() == protos.rdbuf()) declarer->shareSinkOf(*coder);
    coder->useDeclarations(unit.getDeclaredPrototypes());
}

UnitWriter::~UnitWriter() = default;

void UnitWriter::begin(bool statementsKnown) {
    coder->beginUnit(unit, statementsKnown);
    for (NAME* n : unit.getGlobalNames()) coder->emitData(n);
    coder->indent(0) << '\n';
    writePrototypes();
    coder->indent(0) << "\n\n";
}

bool UnitWriter::keepsMadeUpNames(SUBPROG* s) const { return coder->keepsMadeUpNames(s); }

void UnitWriter::end() {
    coder->endUnit();
    coder->flushText();
    declarer->flushText();
    code.flush();
    protos.flush();
}

bool UnitWriter::translatable(const ICR_file& unit, SUBPROG* s) {
    if (unit.getTarget() == TARGET_X86_64) return !DecompileX86_64::firstUntranslatableNode(s);
    return !DecompileASM::firstUntranslatableNode(unit, s);
}

bool UnitWriter::translatable(const ICR_file& unit, SUBPROG* s, const Verifier& checked) {
    if (unit.getTarget() != TARGET_X86_64 &&
        !DecompileASM::mayRefuse(s, checked.expressionTypes(), checked.declaredPrototypeTypes()))
        return true;
    return translatable(unit, s);
}

// One declaration per function, each written to both streams. A declared
// prototype replaces the one a call or a SUBPROG_REF name would give. A call
// or name of a function the unit defines (made before its subprogram) is
// declared by that subprogram's own prototype, which is written once.
void UnitWriter::writePrototypes() {
    auto both = [&](auto write) {
        write(*coder);
        write(*declarer);
    };
    const auto& declared = unit.getDeclaredPrototypes();
    std::unordered_map<std::string, SUBPROG*> defined;
    for (SUBPROG* s : unit.getSubprogs()) defined.emplace(std::string(s->getName().data(), s->getName().size()), s);
    std::unordered_set<std::string> written;
    auto bySubprog = [&](const std::string& name) {
        auto found = defined.find(name);
        if (found == defined.end()) return false;
        if (written.insert(name).second)
            both([&](DecompileBase& e) { e.emitSubprogPrototype(found->second); });
        return true;
    };
    for (const auto& entry : declared)
        if (!defined.count(entry.first))
            both([&](DecompileBase& e) { e.emitDeclaredPrototype(entry.first, entry.second); });
    for (const auto& entry : unit.getCallPrototypes())
        if (!declared.count(entry.first) && !bySubprog(entry.first))
            both([&](DecompileBase& e) { e.emitCallPrototype(entry.second); });
    for (const auto& entry : unit.getSubprogPrototypes())
        if (written.insert(entry.first).second)
            both([&](DecompileBase& e) { e.emitSubprogPrototype(entry.second); });
    for (const auto& entry : unit.getNamePrototypes())
        if (!declared.count(entry.first) && !bySubprog(entry.first))
            both([&](DecompileBase& e) { e.emitNamePrototype(entry.second); });
}

} // namespace ICR

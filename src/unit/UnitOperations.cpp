// The operations that run a pass, a dump or the emitters over a whole unit.
// This file is where the IR meets the components built on it.
#include "../ir/ICR_file.h"

#include <fstream>
#include <memory>

#include "../dump/DumpDot.h"
#include "../codegen/x86_64/DecompileX86_64.h"
#include "../dump/DumpTree.h"
#include "../emit/asm/DecompileASM.h"
#include "UnitWriter.h"
#include "../passes/FlattenExpr.h"
#include "../ir/Verifier.h"

namespace ICR {

namespace {

// Temporaries and labels are numbered per subprogram, so a message about
// one says where it was found.
std::string problemText(const VerifierProblem& p) {
    if (!p.subprog) return p.message;
    std::string where = "subprogram '" + std::string(p.subprog->getName().data(), p.subprog->getName().size()) + "'";
    if (p.message.find(where) != std::string::npos) return p.message;
    return "in " + where + ": " + p.message;
}

// A stream that has already failed (or a file stream that was never
// opened, which fails only at its first write) would swallow the text and
// leave the caller believing it written.
bool streamUsable(std::ostream& diagnostics, const char* operation, std::ostream& stream, const char* which) {
    auto* file = dynamic_cast<std::filebuf*>(stream.rdbuf());
    if (stream.good() && stream.rdbuf() && (!file || file->is_open())) return true;
    diagnostics << operation << ": the " << which << " stream has failed; nothing written\n";
    return false;
}

bool streamWritten(std::ostream& diagnostics, const char* operation, const std::ostream& stream, const char* which) {
    if (!stream.fail()) return true;
    diagnostics << operation << ": writing to the " << which << " stream failed; its text is incomplete\n";
    return false;
}

} // namespace

bool ICR_file::verifyFor(const char* operation) const {
    Verifier verifier(*this);
    for (const VerifierProblem& p : verifier.getProblems()) getDiagnostics() << operation << ": " << problemText(p) << '\n';
    return verifier.isValid();
}

bool ICR_file::flatten() {
    if (!verifyFor("flatten")) return false;
    flattenSubprogs();
    return true;
}

void ICR_file::flattenSubprogs() {
    for (SUBPROG* s : subprogs) FlattenExpr pass(s);
}

bool ICR_file::dumpAscii(std::ostream& stream) {
    if (!streamUsable(getDiagnostics(), "dumpAscii", stream, "output") || !verifyFor("dumpAscii")) return false;
    for (SUBPROG* s : subprogs) DumpTree(s, stream, true);
    stream.flush();
    return streamWritten(getDiagnostics(), "dumpAscii", stream, "output");
}

bool ICR_file::dumpDot(std::ostream& stream) {
    if (!streamUsable(getDiagnostics(), "dumpDot", stream, "output") || !verifyFor("dumpDot")) return false;
    for (SUBPROG* s : subprogs) DumpDot dump(s, stream, getDiagnostics());
    stream.flush();
    return streamWritten(getDiagnostics(), "dumpDot", stream, "output");
}

// The 32-bit assembly emitter writes code for 8-bit, 32-bit and pointer
// values only; anything wider would come out as wrong code. The x86-64 one
// takes every type but refuses what C has no meaning for.
bool ICR_file::translatableAsAsm() {
    if (target == TARGET_X86_64) {
        std::string reason;
        if (!DecompileX86_64::firstUntranslatableNode(*this, &reason)) return true;
        getDiagnostics() << "decompile: " << reason << '\n';
        return false;
    }
    for (SUBPROG* s : subprogs) {
        std::string reason;
        if (DecompileASM::firstUntranslatableNode(*this, s, &reason)) {
            getDiagnostics() << "decompile: in subprogram '" << std::string(s->getName().data(), s->getName().size())
                         << "': " << reason << '\n';
            return false;
        }
    }
    return true;
}

TreeBase* ICR_file::firstUntranslatableNode(std::string* reason) const {
    if (target == TARGET_X86_64) return DecompileX86_64::firstUntranslatableNode(*this, reason);
    return DecompileASM::firstUntranslatableNode(*this, reason);
}

void ICR_file::writeUnit(std::ostream& code, std::ostream& protos, const OutputOptions& options) {
    UnitWriter writer(*this, code, protos, options);
    writer.begin(true);
    for (SUBPROG* s : subprogs) writer.write(s);
    writer.end();
}

// Whatever can be known before writing is checked first, and a refused unit
// stays as it was. The assembly emitter computes one operator at a time, so
// it gets the flat form whether or not the front end flattened (flattening
// a flat unit changes nothing); the C text nests expressions as C does.
// Once written, the unit is spent (the emitters have laid it out and
// annotated it), so it is cleared even when a stream failed on the way;
// that failure is reported.
bool ICR_file::decompile(std::ostream& code, std::ostream& protos) {
    return decompile(code, protos, outputOptions());
}

bool ICR_file::decompile(std::ostream& code, std::ostream& protos, const OutputOptions& options) {
    return decompileWith(code, protos, options, false);
}

// What flatten followed by decompile does, with one Verifier run: the unit
// does not change between the two, and the flattened tree of a valid unit
// is valid. The messages are those of the flatten that would refuse first.
bool ICR_file::flattenAndDecompile(std::ostream& code, std::ostream& protos) {
    return flattenAndDecompile(code, protos, outputOptions());
}

bool ICR_file::flattenAndDecompile(std::ostream& code, std::ostream& protos, const OutputOptions& options) {
    return decompileWith(code, protos, options, true);
}

// The options' diagnostics stream takes the unit's messages for this one
// operation; the unit's own stream is back afterwards.
bool ICR_file::decompileWith(std::ostream& code, std::ostream& protos, const OutputOptions& options, bool flat,
                             PriorChecks passed) {
    std::ostream* own = diagnostics;
    if (options.diagnostics) diagnostics = options.diagnostics;
    bool written = decompileFor(code, protos, options, flat, passed);
    diagnostics = own;
    return written;
}

bool ICR_file::decompileFor(std::ostream& code, std::ostream& protos, const OutputOptions& options, bool flat,
                            PriorChecks passed) {
    if (flat && !passed.verified && !verifyFor("flatten")) return false;
    if (!streamUsable(getDiagnostics(), "decompile", code, "code") ||
        !streamUsable(getDiagnostics(), "decompile", protos, "prototype"))
        return false;
    if (options.target != target) {
        getDiagnostics() << "decompile: the unit is built for the target " << targetFacts(target).name
                         << ", not for " << targetFacts(options.target).name << '\n';
        return false;
    }
    const bool assembly = options.language == ASM_OUTPUT;
    if (!flat && !passed.verified && !verifyFor("decompile")) return false;
    if (assembly && !passed.translatable && !translatableAsAsm()) return false;
    if (assembly || flat) flattenSubprogs();
    writeUnit(code, protos, options);
    bool codeWritten = streamWritten(getDiagnostics(), "decompile", code, "code");
    bool protosWritten = streamWritten(getDiagnostics(), "decompile", protos, "prototype");
    clear();
    if (liveUnits == 1) MemMgr::init();
    return codeWritten && protosWritten;
}

} // namespace ICR

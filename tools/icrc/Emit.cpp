/*
 * Maps icrc's options onto the library's ways of writing a unit. runAndEmit takes a unit already
 * read through prelude, passes and emission in that order, and a false from the passes or the
 * emission becomes its result. For code without passes, translatesStraight and codeTranslation
 * describe a direct route from text to code that uses the same language, flavour and flattening
 * choices.
 */
#include "Emit.h"

#include "Output.h"

#include "passes/PassRegistry.h"

namespace icrc {

namespace {

const char kPrelude[] = "typedef long long int64;\ntypedef unsigned long long uint64;\n";

// The code text `k` asks for, whatever flags the unit was read with.
ICR::OutputOptions codeOutput(EmitKind k) {
    ICR::OutputOptions o;
    o.language = k == EmitKind::Asm ? ICR::ASM_OUTPUT : ICR::C_OUTPUT;
    o.flavour = k == EmitKind::CAsmBlocks ? ICR::C_ASM_BLOCKS : ICR::GNU_C;
    return o;
}

// Adds the target of a unit in hand. codeTranslation uses the other overload, since it has no unit
// to ask.
ICR::OutputOptions codeOutput(EmitKind k, const ICR::ICR_file& unit) {
    ICR::OutputOptions o = codeOutput(k);
    o.target = unit.getTarget();
    return o;
}

// The assembly output flattens inside decompile; only the C text needs it
// asked for.
bool flattensFirst(const Options& options) { return options.flatten && options.emit != EmitKind::Asm; }

bool runPasses(ICR::ICR_file& unit, const Options& options) {
    return options.passes.empty() || ICR::runPassesByName(options.passes, unit);
}

// The output the options ask for; false when the library refused the unit.
bool emitUnit(ICR::ICR_file& unit, const Options& options, std::ostream& codeOut, std::ostream& protosOut) {
    switch (options.emit) {
    case EmitKind::Ir:
        ICR::TextPrinter::print(unit, codeOut);
        return true;
    case EmitKind::Ascii:
        return unit.dumpAscii(codeOut);
    case EmitKind::Dot:
        return unit.dumpDot(codeOut);
    // The remaining kinds are code, written in the language codeOutput picks; only here does
    // protosOut receive anything from the unit.
    default:
        if (flattensFirst(options))
            return unit.flattenAndDecompile(codeOut, protosOut, codeOutput(options.emit, unit));
        return unit.decompile(codeOut, protosOut, codeOutput(options.emit, unit));
    }
}

} // namespace

std::string passNameList() {
    std::string names;
    const char* sep = "";
    for (const auto& n : ICR::passNames()) {
        names += sep;
        names += n;
        sep = ", ";
    }
    return names;
}

bool knownPass(const std::string& name) {
    for (const auto& n : ICR::passNames())
        if (n == name) return true;
    return false;
}

std::function<ICR::TreeBase*(const ICR::ICR_file&, std::string&)> targetCheck(EmitKind k) {
    // A null function means no extra check. For assembly, the returned node is where the reader
    // reports the problem, and a null node lets the unit through.
    if (k != EmitKind::Asm) return nullptr;
    return [](const ICR::ICR_file& unit, std::string& reason) { return unit.firstUntranslatableNode(&reason); };
}

void writePrelude(const Options& options, std::ostream& code, std::ostream& protos) {
    bool cText = options.emit == EmitKind::C || options.emit == EmitKind::CAsmBlocks;
    if (options.prelude && cText) {
        code << kPrelude;
        protos << kPrelude;
    }
}

bool runAndEmit(ICR::ICR_file& unit, const Options& options, std::ostream& code, std::ostream& protos) {
    // Written before the passes run, so a false result can leave the prelude in the streams;
    // emitText drops its text in that case.
    writePrelude(options, code, protos);
    CoutToCerr quiet;
    return runPasses(unit, options) && emitUnit(unit, options, code, protos);
}

bool translatesStraight(const Options& options) {
    bool code = options.emit == EmitKind::C || options.emit == EmitKind::CAsmBlocks || options.emit == EmitKind::Asm;
    // Passes work on a unit between reading and writing, so naming even one rules out the direct
    // route.
    return code && options.mode == Mode::Emit && options.passes.empty();
}

ICR::TextTranslation codeTranslation(const Options& options) {
    ICR::TextTranslation t;
    t.output = codeOutput(options.emit);
    t.flatten = flattensFirst(options);
    return t;
}

} // namespace icrc

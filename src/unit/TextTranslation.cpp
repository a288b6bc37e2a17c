#include "TextTranslation.h"

#include "../ir/Verifier.h"
#include "../passes/FlattenExpr.h"
#include "../text/SubprogramReader.h"
#include "UnitWriter.h"

namespace ICR {

namespace {

bool usable(const std::ostream* s) { return s && s->good() && s->rdbuf(); }

} // namespace

TranslationResult TextTranslation::run(std::string_view source, const std::string& fileName,
                                       std::vector<TextDiagnostic>& diagnostics) const {
    TranslationResult result;
    bool done = bySubprogram && !read.extraCheck && !read.positions && runBySubprogram(source, result);
    // The unit is gone, written or not, and so is what it held.
    if (ICR_file::liveUnits == 0) MemMgr::init();
    if (done) return result;
    return runWhole(source, fileName, diagnostics);
}

TranslationResult TextTranslation::runWhole(std::string_view source, const std::string& fileName,
                                            std::vector<TextDiagnostic>& diagnostics) const {
    TextReadOptions options = read;
    bool targetChecked = checkTarget && output.language == ASM_OUTPUT;
    if (targetChecked)
        options.extraCheck = [caller = read.extraCheck](const ICR_file& unit, std::string& reason) {
            TreeBase* refused = caller ? caller(unit, reason) : nullptr;
            return refused ? refused : unit.firstUntranslatableNode(&reason);
        };
    std::unique_ptr<ICR_file> unit = TextReader::read(source, fileName, diagnostics, options);
    if (!unit) return TranslationResult::Unreadable;
    std::ostream* code = nullptr;
    std::ostream* protos = nullptr;
    if (!destinations || !destinations(code, protos) || !code || !protos) return TranslationResult::Stopped;
    OutputOptions written = output;
    written.target = unit->getTarget();
    // A check of the caller's might have changed the unit after the reader
    // checked it.
    bool verified = !read.extraCheck;
    ICR_file::PriorChecks passed = {verified, verified && targetChecked};
    if (!unit->decompileWith(*code, *protos, written, flatten, passed)) return TranslationResult::Refused;
    return TranslationResult::Written;
}

// Every check that the whole translation makes is made here one subprogram
// at a time, and anything this path cannot settle (a problem to report, a
// called name that the made-up names would have to avoid, a stream that
// failed) sends the caller to the whole translation, which settles it as
// it always does. Each subprogram's statements, and whatever writing them
// made, go back to the arena once it is written; the nodes made before
// (names, declarations, labels) stay, and nothing written later reaches
// into the forgotten ones.
bool TextTranslation::runBySubprogram(std::string_view source, TranslationResult& result) const {
    const bool startOver = false;
    SubprogramReader reader(source, read, doneWith);
    ICR_file* unit = reader.readOutline();
    if (!unit) return startOver;
    Verifier verifier(*unit, Verifier::OneSubprogAtATime{});
    if (!verifier.isValid()) return startOver;
    std::ostream* code = nullptr;
    std::ostream* protos = nullptr;
    if (!destinations || !destinations(code, protos) || !usable(code) || !usable(protos)) return startOver;
    OutputOptions written = output;
    written.target = unit->getTarget();
    const bool assembly = written.language == ASM_OUTPUT;
    bool whole = true;
    {
        UnitWriter writer(*unit, *code, *protos, written);
        writer.begin(false);
        const MemMgr::Mark statementsStart = MemMgr::mark();
        StatementUses uses;
        size_t k = 0;
        for (SUBPROG* s : unit->getSubprogs()) {
            if (!reader.readStatements(k)) return startOver;
            verifier.checkSubprogAlone(s, /*madeFresh=*/true);
            if (!verifier.isValid() || (assembly && !UnitWriter::translatable(*unit, s, verifier)) ||
                !writer.keepsMadeUpNames(s))
                return startOver;
            // What the Verifier saw the statements use holds after flattening
            // with the temporaries the pass took.
            uses = verifier.statementUses();
            if (assembly || flatten) {
                FlattenExpr pass(s, verifier.nestedStatements());
                for (TEMP* t : pass.takenTemps()) uses.note(t);
            }
            writer.write(s, &uses);
            MemMgr::rewind(statementsStart);
            ++k;
        }
        writer.end();
        whole = !code->fail() && !protos->fail();
    }
    if (!whole) return startOver;
    result = TranslationResult::Written;
    return true;
}

} // namespace ICR

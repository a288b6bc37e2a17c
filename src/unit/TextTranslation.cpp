#include "TextTranslation.h"

namespace ICR {

TranslationResult TextTranslation::run(std::string_view source, const std::string& fileName,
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

} // namespace ICR

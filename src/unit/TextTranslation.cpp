#include "TextTranslation.h"

namespace ICR {

TranslationResult TextTranslation::run(std::string_view source, const std::string& fileName,
                                       std::vector<TextDiagnostic>& diagnostics) const {
    TextReadOptions options = read;
    if (checkTarget && output.language == ASM_OUTPUT)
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
    bool checked = !read.extraCheck;
    if (!unit->decompileWith(*code, *protos, written, flatten, checked)) return TranslationResult::Refused;
    return TranslationResult::Written;
}

} // namespace ICR

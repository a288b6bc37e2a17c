#include "TextTranslation.h"

namespace ICR {

TranslationResult TextTranslation::run(std::string_view source, const std::string& fileName,
                                       std::vector<TextDiagnostic>& diagnostics) const {
    std::unique_ptr<ICR_file> unit = TextReader::read(source, fileName, diagnostics, read);
    if (!unit) return TranslationResult::Unreadable;
    std::ostream* code = nullptr;
    std::ostream* protos = nullptr;
    if (!destinations || !destinations(code, protos) || !code || !protos) return TranslationResult::Stopped;
    OutputOptions options = output;
    options.target = unit->getTarget();
    bool written = unit->decompileWith(*code, *protos, options, flatten, true);
    return written ? TranslationResult::Written : TranslationResult::Refused;
}

} // namespace ICR

// A unit copied for another output through its IR text: the printer writes
// everything a valid unit holds, and the reader rebuilds it.
#include "../ir/ICR_file.h"

#include "../text/TextPrinter.h"
#include "../text/TextReader.h"

namespace ICR {

std::unique_ptr<ICR_file> ICR_file::copyFor(bool gcc, bool asmMode) const {
    if (!verifyFor("copyFor")) return nullptr;
    TextReadOptions options;
    options.overrideFlags = true;
    options.gcc = gcc;
    options.asmMode = asmMode;
    std::vector<TextDiagnostic> problems;
    std::unique_ptr<ICR_file> copy = TextReader::read(TextPrinter::toString(*this), "unit", problems, options);
    for (const TextDiagnostic& p : problems) getDiagnostics() << "copyFor: " << p.message << '\n';
    if (copy && diagnostics) copy->setDiagnostics(*diagnostics);
    return copy;
}

} // namespace ICR

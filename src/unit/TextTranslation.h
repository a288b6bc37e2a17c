// IR text in, code text out, in one call: what TextReader::read followed by
// decompile or flattenAndDecompile does, with the unit checked once. The
// reader checks every unit it hands out with the Verifier; here the unit
// goes from the reader to the emitter without passing through anyone's
// hands, so nothing can change it between the two and decompile's own check
// would only repeat the reader's. A front end that holds a unit gets no such
// shortcut: the unit operations check whatever they are given.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../ir/Export.h"
#include "../ir/OutputOptions.h"
#include "../text/TextReader.h"

namespace ICR {

enum class TranslationResult : int {
    Unreadable, // the text holds an error; the diagnostics say which
    Stopped,    // `destinations` declined; nothing was written
    Refused,    // decompile refused the unit; its diagnostics stream says why
    Written,    // the code is written (and the unit spent)
};

class VORNICR_API TextTranslation {
public:
    TextReadOptions read;
    // The text to write. It is written for the target the unit is read for
    // (the text's own, or read.target with read.overrideTarget), so
    // output.target is not consulted.
    OutputOptions output;
    // flattenAndDecompile rather than decompile.
    bool flatten = false;
    // For assembly output: the reader also refuses a unit that the target
    // cannot translate (ICR_file::firstUntranslatableNode), and reports the
    // node at its place in the text. A check of the caller's own
    // (read.extraCheck) sees the unit before it is written, so the unit is
    // then checked again before it is written.
    bool checkTarget = false;
    // Asked for the code and prototype streams once the text has been read
    // and checked, before anything is written, and never for an unreadable
    // text. The source is not read again after this call. False stops the
    // translation.
    std::function<bool(std::ostream*& code, std::ostream*& protos)> destinations;

    // Reads `source` (`fileName` labels the diagnostics) and writes its unit
    // to the streams `destinations` gives.
    TranslationResult run(std::string_view source, const std::string& fileName,
                          std::vector<TextDiagnostic>& diagnostics) const;
};

} // namespace ICR

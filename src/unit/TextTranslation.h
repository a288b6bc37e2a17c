// IR text in, code text out, in one call: what TextReader::read followed by
// decompile or flattenAndDecompile does, with the unit checked once. The
// reader checks every unit it hands out with the Verifier; here the unit
// goes from the reader to the emitter without passing through anyone's
// hands, so nothing can change it between the two and decompile's own check
// would only repeat the reader's. A front end that holds a unit gets no such
// shortcut: the unit operations check whatever they are given.
#pragma once

#include <cstddef>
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
    // translation. (A translation by subprogram asks earlier; see there.)
    std::function<bool(std::ostream*& code, std::ostream*& protos)> destinations;

    // Translates one subprogram at a time where the text allows it, so that
    // memory holds the statements of one subprogram rather than those of
    // the unit: the unit's names and prototypes and every subprogram's
    // declarations are read first, then each subprogram's statements are
    // read, written and forgotten in turn. The code is then written while
    // the text is read, so `destinations` is asked first, and should a
    // later subprogram turn out unreadable or refused, it is asked again
    // for fresh streams: the text on the first ones must be thrown away,
    // and the whole unit is read and translated as it is without this
    // option, with the same result and diagnostics. The source must stay
    // readable until run returns. For callers whose streams can throw a
    // text away (a file put in place only once it is written). With a
    // caller's check (read.extraCheck) or positions (read.positions) the
    // whole unit is read at once, as without this option.
    bool bySubprogram = false;
    // Told, during a translation by subprogram, that the text from `begin`
    // to `end` is not needed for now (the reading goes through the text
    // more than once, and may start over): a caller that maps the text from
    // a file may let those pages go, to be read again when touched.
    std::function<void(size_t begin, size_t end)> doneWith;

    // Reads `source` (`fileName` labels the diagnostics) and writes its unit
    // to the streams `destinations` gives.
    TranslationResult run(std::string_view source, const std::string& fileName,
                          std::vector<TextDiagnostic>& diagnostics) const;

private:
    TranslationResult runWhole(std::string_view source, const std::string& fileName,
                               std::vector<TextDiagnostic>& diagnostics) const;
    // False when the whole unit must be read instead.
    bool runBySubprogram(std::string_view source, TranslationResult& result) const;
};

} // namespace ICR

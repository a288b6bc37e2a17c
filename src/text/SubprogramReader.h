// Reads a unit's text one subprogram at a time, so that a translation can
// write each subprogram and forget its statements before reading the next:
// first the outline (names, prototypes, and every subprogram's
// declarations and labels), then each subprogram's statements in turn.
// It reads only the quick way and says nothing about what is wrong: when a
// call answers false the text is to be read whole with TextReader, which
// finds and reports the problem. Nothing here runs the Verifier.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "TextReader.h"

namespace ICR {

class SubprogramReader {
public:
    // `options` must ask for neither positions nor an extra check.
    // `doneWith`, when set, hears of each stretch of the text that the
    // reading is done with for now (it may come back to it).
    SubprogramReader(std::string_view source, const TextReadOptions& options,
                     std::function<void(size_t begin, size_t end)> doneWith);
    ~SubprogramReader();
    SubprogramReader(const SubprogramReader&) = delete;
    SubprogramReader& operator=(const SubprogramReader&) = delete;

    // The unit without statements, or null.
    ICR_file* readOutline();
    // Reads the statements of the unit's k-th subprogram into it.
    bool readStatements(size_t k);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace ICR

// libFuzzer target for the IR text reader: any input must be read without
// a crash, a leak or undefined behaviour, and whatever is read must print
// to a text that reads back and prints the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "VornICR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ICR::MemMgr::init(); // every input starts from a rewound arena
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ICR::TextDiagnostic> diags;
    auto unit = ICR::TextReader::read(text, "fuzz.icr", diags);
    if (!unit) {
        if (diags.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    std::string printed = ICR::TextPrinter::toString(*unit);
    auto again = ICR::TextReader::read(printed, "printed.icr", diags);
    if (!again || ICR::TextPrinter::toString(*again) != printed) std::abort();
    return 0;
}

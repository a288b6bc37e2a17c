// What text to write for a unit, and where to report why it cannot be
// written: chosen by whoever asks for the output (a driver, a front end
// that writes one unit in several forms), apart from the flags the unit
// was made with. ICR_file::outputOptions() gives the unit's own choice.
#pragma once

#include <ostream>

#include "Target.h"

namespace ICR {

// The language of the text: C, or assembly for the GNU assembler.
enum OutputLanguage : int { C_OUTPUT = 0, ASM_OUTPUT };

// The two forms of the C text for label addresses and computed jumps: GNU
// C (&&label, goto *), or inline-assembly blocks ("__asm {").
enum CFlavour : int { GNU_C = 0, C_ASM_BLOCKS };

struct OutputOptions {
    OutputLanguage language = C_OUTPUT;
    CFlavour flavour = GNU_C;
    // The machine the text is for; it must be the one the unit was built
    // for, whose data layout the unit already follows.
    Target target = TARGET_I386;
    // Where the reasons for a refusal go; null: the unit's diagnostics stream.
    std::ostream* diagnostics = nullptr;
};

} // namespace ICR

// A row of a target's template table as the machine printer copies it:
// the row's text cut at its operand places into padded pieces, once, when
// the target is made, so that printing an instruction is a few fixed-size
// copies with no look at the row's text.
#pragma once

#include <cstdint>

#include "AsmText.h"
#include "MachineIR.h"

namespace ICR {

// The head (with the line's indent), then parts, each an operand place (or
// none) and the text after it, the last ending in the newline. A piece
// longer than a padded text is cut into several. `room` is what the
// pieces of a line may take of the buffer; each operand place takes what
// the printer gives an operand besides. `kind` says, from the row's flags,
// what the printer checks before it writes the line.
struct TemplateText {
    static constexpr int MAX_PARTS = 8;
    enum Kind : uint8_t {
        PRINTED,
        MOVE,   // left out when it copies a register into itself
        JUMP,   // left out when it jumps to the block that follows
        SILENT, // no text of its own
        RETURN, // the target's epilogue
    };
    struct Part {
        int operand; // -1: none
        PaddedText text;
    };
    Kind kind = PRINTED;
    // At most two parts, each after an operand place: the form of nearly
    // every row, which the printer writes with no loop.
    bool simple = true;
    // Simple, and its two parts after operands 0 and 1 in that order: the
    // printer takes the operands at fixed places.
    bool inOrder = false;
    uint8_t parts = 0;
    uint8_t operands = 0; // operand places
    uint32_t room = PaddedText::CAPACITY;
    PaddedText head;
    Part part[MAX_PARTS];
};

// Cuts `t`'s text; a text of more pieces than MAX_PARTS is refused.
TemplateText compileTemplate(const InstrTemplate& t);

} // namespace ICR

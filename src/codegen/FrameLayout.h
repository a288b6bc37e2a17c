// The frame of one subprogram, laid out once its registers are allocated:
// below the frame pointer the callee-saved registers it uses, then its
// slots (stack buffers, spilled values), then the outgoing stack arguments
// at the stack pointer. The stack pointer stays aligned to `stackAlign`
// between statements, so every call finds it aligned.
#pragma once

#include <vector>

#include "MachineIR.h"

namespace ICR {

struct FrameInfo {
    std::vector<int> savedRegs;     // callee-saved registers, in the order pushed
    std::vector<unsigned> slotOffset; // bytes below the frame pointer of each slot
    unsigned savedBytes = 0;
    unsigned outgoingBytes = 0;
    unsigned allocBytes = 0;        // what the prologue subtracts after the pushes
};

// `saved` lists the callee-saved registers the allocation handed out.
FrameInfo layoutFrame(const MachineFunction& f, const std::vector<int>& saved, unsigned wordBytes,
                      unsigned stackAlign);

} // namespace ICR

// Linear-scan register allocation over a whole machine function (Poletto
// and Sarkar's, on the intervals of MachineLiveness). A register is given
// only when no physical use of it falls inside the interval, so a value
// that lives across a call lands in a callee-saved register (the call
// clobbers all others) or, when none is left, in a frame slot. When the
// registers run out, the interval that ends last is spilled: whole, to a
// slot of its own, for its whole life.
#pragma once

#include <vector>

#include "MachineIR.h"

namespace ICR {

class MachineLiveness;
class TargetDesc;

struct RegisterAssignment {
    std::vector<int> physOf; // per virtual register: its register, or -1
    // Per virtual register, once some value is spilled (empty before): its
    // frame slot, or -1. Only a spilled value's entry is ever read.
    std::vector<int> spillSlot;
    std::vector<int> usedCalleeSaved; // in register order
    // Per virtual register, its widest read in bytes (MachineLiveness's),
    // kept only when some value is spilled: a narrower write of a spilled
    // value goes to its slot through a whole register.
    std::vector<uint8_t> widestRead;
};

// Allocates the registers of `f`; spill slots are added to `f`.
RegisterAssignment allocateRegisters(MachineFunction& f, const TargetDesc& target, const MachineLiveness& live);

} // namespace ICR

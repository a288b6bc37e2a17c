// The emission driver: runs the shared middle over a lowered machine
// function (liveness, allocation, frame layout) and prints it from the
// target's templates, rewriting each instruction to its registers as it
// goes (so the rewritten function is never held whole).
#pragma once

#include "../emit/TextSink.h"
#include "FrameLayout.h"
#include "LinearScan.h"
#include "MachineIR.h"

namespace ICR {

class TargetDesc;

struct AllocatedFunction {
    RegisterAssignment assignment;
    FrameInfo frame;
};

// Allocates `f`'s registers and lays out its frame.
AllocatedFunction allocateAndLayout(MachineFunction& f, const TargetDesc& target, unsigned wordBytes,
                                    unsigned stackAlign);

// Writes the prologue, every block with its label line and its
// instructions (each rewritten to its physical registers, with its spill
// code, as it is written), and the epilogue at each return. A jump to the
// block that follows and a copy of a register into itself are left out.
void writeMachineFunction(TextSink& out, const MachineFunction& f, const TargetDesc& target,
                          const AllocatedFunction& allocated);

} // namespace ICR

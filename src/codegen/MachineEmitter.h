// The emission driver: runs the shared middle over a lowered machine
// function (liveness, allocation, rewriting, frame layout) and prints it
// from the target's templates.
#pragma once

#include "../emit/TextSink.h"
#include "FrameLayout.h"
#include "MachineIR.h"

namespace ICR {

class TargetDesc;

// Allocates `f`'s registers and lays out its frame; `f` is rewritten to
// physical registers.
FrameInfo allocateAndLayout(MachineFunction& f, const TargetDesc& target, unsigned wordBytes, unsigned stackAlign);

// Writes the prologue, every block with its label line and its
// instructions, and the epilogue at each return. A jump to the block that
// follows and a copy of a register into itself are left out.
void writeMachineFunction(TextSink& out, const MachineFunction& f, const TargetDesc& target,
                          const FrameInfo& frame);

} // namespace ICR

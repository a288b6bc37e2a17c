// Helpers for tests of the assembly emitter: assembling its text with the
// GNU assembler in 32-bit mode, linking it with a C driver and running the
// program.
#pragma once

#include <string>

#include "TestSupport.h"

namespace ICR {
namespace TestSupport {

// What happened to one listing: whether `as --32` accepted it (with its
// messages when not), and, when linked and run, the program's result.
struct AsmOutcome {
    bool assembled = false;
    bool linked = false;
    std::string diagnostics;
    CommandResult run;
};

// Assembles `listing` alone; the object file is thrown away.
AsmOutcome assembleOnly(const std::string& listing);

// Assembles `listing`, links it with the C source `driver` by `gcc -m32`
// (not position independent: the text uses absolute addresses) and runs
// the program with `args` (natively or under qemu-i386).
// Callers skip when canRun32Bit() is false.
AsmOutcome assembleLinkRun(const std::string& listing, const std::string& driver, const std::string& args = "");

// The x86-64 equivalents: `as --64` alone, and assembling `listing`, then
// linking it with the C sources `driver` and `extraC` (gcc -O0 -fwrapv, as
// the emitted C is built) by plain gcc into a position-independent program
// and running it natively.
AsmOutcome assembleOnly64(const std::string& listing);
AsmOutcome assembleLinkRun64(const std::string& listing, const std::string& driver, const std::string& extraC = "",
                             const std::string& args = "");

} // namespace TestSupport
} // namespace ICR

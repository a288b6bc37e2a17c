// Building and running native C programs from emitted C text: the real
// client of the C emitter.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"

namespace ICR {
namespace TestSupport {

// The two type names that emitted C uses and leaves to its reader.
extern const char* const emittedCTypedefs;

struct CProgramRun {
    bool built = false;
    std::string diagnostics; // what gcc said, warnings included
    CommandResult run;       // only when built
};

// Writes each text to its own .c file, links them into one program with
// gcc (C11 with GNU extensions, a few sloppy-code warnings made errors) and,
// when that works, runs it.
CProgramRun buildAndRunC(const std::vector<std::string>& sources);

} // namespace TestSupport
} // namespace ICR

// Emitting small units in assembly mode for the emitter's tests; every
// listing emitted here is also handed to the assembler. Header-only: it
// needs the library and GoogleTest, which the support library does not link.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AsmToolchain.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace TestSupport {

// The code stream of `unit` in assembly mode (the unit is emptied, as
// decompile does), assembled for the unit's target; standard output goes to `stdoutText` when given. Fails
// the calling test when the code stream failed, the prototype stream is not
// empty or the assembler rejects the listing.
inline std::string emitAsm(ICR_file& unit, std::string* stdoutText = nullptr) {
    bool x86_64 = unit.getTarget() == TARGET_X86_64;
    std::ostringstream code, protos;
    std::string printed = captureStdout([&] { unit.decompile(code, protos); });
    if (stdoutText) *stdoutText = printed;
    EXPECT_TRUE(code.good()) << "the code stream failed";
    EXPECT_EQ(protos.str(), "");
    AsmOutcome outcome = x86_64 ? assembleOnly64(code.str()) : assembleOnly(code.str());
    EXPECT_TRUE(outcome.assembled) << outcome.diagnostics << "\n" << code.str();
    return code.str();
}

} // namespace TestSupport
} // namespace ICR

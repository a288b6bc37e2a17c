// Building one unit twice, as C and as x86-64 assembly, for tests that
// run both natively side by side (the C text is the reference). The
// functions of each copy carry a prefix of their own, so that one program
// links both. Header-only: it needs the library and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "AsmToolchain.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace TestSupport {

// Builds a unit laid out for x86-64 by `build(unit, prefix)` and returns
// its code stream, as C (with the int64 typedefs it relies on) or as x86-64
// assembly. The C is flattened, as icrc writes it: gcc folds some nested
// expressions even at -O0 in ways that ignore -fwrapv and signed zeros
// (`(x>=0?x:-x) <= 0` becomes `x == 0`; `-(a - b)` becomes `b - a`).
inline std::string emitX86_64Unit(const std::function<void(ICR_file&, const std::string&)>& build, bool asmMode,
                                  const std::string& prefix) {
    ICR_file unit(true, asmMode, true, TARGET_X86_64);
    build(unit, prefix);
    std::ostringstream code, protos;
    EXPECT_TRUE(asmMode ? unit.decompile(code, protos) : unit.flattenAndDecompile(code, protos));
    std::string text = code.str();
    return asmMode ? text : "typedef long long int64;\ntypedef unsigned long long uint64;\n" + text;
}

// The C copy ("c_" names) and the x86-64 copy ("x_" names) linked with
// `driver` and run; what the program printed, or a failure.
inline std::string runBothPaths(const std::function<void(ICR_file&, const std::string&)>& build,
                                const std::string& driver) {
    std::string c = emitX86_64Unit(build, false, "c_");
    std::string listing = emitX86_64Unit(build, true, "x_");
    AsmOutcome outcome = assembleLinkRun64(listing, driver, c);
    EXPECT_TRUE(outcome.assembled && outcome.linked) << outcome.diagnostics;
    EXPECT_EQ(outcome.run.status, 0) << outcome.run.output;
    return outcome.run.output;
}

} // namespace TestSupport
} // namespace ICR

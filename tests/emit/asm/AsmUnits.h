// Emitting small units in assembly mode for the emitter's tests; every
// listing emitted here is also handed to the assembler. Header-only: it
// needs the library and GoogleTest, which the support library does not link.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of the label whose line is `label` + ":", up to the next label
// line or empty line, without their four leading blanks.
inline std::vector<std::string> labelLines(const std::string& listing, const std::string& label) {
    std::vector<std::string> all = splitLines(listing);
    std::vector<std::string> body;
    size_t i = 0;
    while (i < all.size() && all[i] != label + ":") ++i;
    for (++i; i < all.size(); ++i) {
        const std::string& line = all[i];
        if (line.empty() || line.compare(0, 3, ".La") == 0) break;
        body.push_back(line.compare(0, 4, "    ") == 0 ? line.substr(4) : line);
    }
    return body;
}

} // namespace TestSupport
} // namespace ICR

// The machinery of the random-program test: builds a program from its seed
// for both emitters, computes the expected results with the interpreter
// (src/interp), compiles each path with the real tools and records, per
// seed, why a path failed. For i386: gcc -m32 -fwrapv for the C text, as
// --32 and gcc -m32 for the assembly, run natively or under qemu-i386; for
// x86-64: plain gcc -fwrapv for the C text, plain gcc for the assembly,
// run natively.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RandomProgram.h"

namespace ICR {
namespace RandomProgram {

struct Program {
    uint32_t seed = 0;
    std::vector<std::string> expected; // one result line per input vector
    std::string cText;
    std::string asmText;
    std::string asmRefused; // why decompile made no assembly, if it did not
    std::string failure;    // set when the program itself is not usable
    Target target = TARGET_I386;
};

// Why each failing seed failed, by seed.
using Failures = std::map<uint32_t, std::string>;

// Builds the program twice (emission rewinds the arena): once emitted as
// GNU C, once as assembly. The interpreter runs before and after
// flattening, with two memory layouts; all four must agree.
Program makeProgram(uint32_t seed, const Options& options);

// The program as built (before flattening), as a compact listing.
std::string listingOf(uint32_t seed, const Options& options, unsigned* removable = nullptr);

// Compile, run and compare one path for a batch of programs, all built for
// the same target.
void checkCPath(const std::vector<const Program*>& programs, Failures& failures);
void checkAsmPath(const std::vector<const Program*>& programs, Failures& failures);

} // namespace RandomProgram
} // namespace ICR

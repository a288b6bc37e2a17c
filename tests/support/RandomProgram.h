// Seeded generator of small integer programs for the random-program test.
// The same seed always builds the same program, so a unit can be built
// once for the C emitter and once more for the assembly emitter (emission
// clears the unit and rewinds the arena).
//
// Every program is one subprogram
//     unsigned int rp_<seed>(int a, unsigned int b, char c, unsigned char d, char *out)
// that works on temporaries of the four 8- and 32-bit integer types, on
// pointers into a stack buffer, and writes its variables and the buffer into
// `out` before it returns a checksum. Operands are guarded so that every run
// is defined: divisors are never 0 or -1, shift counts stay inside the
// operand's width, 8-bit negations and complements only stand where C
// narrows them at once, and no result depends on an address.
//
// For TARGET_X86_64 the same subprogram also works on 64-bit integers,
// FLOAT and DOUBLE values (NaN and infinities included), keeps 8-byte
// pointers in a stack buffer of pointers and in the integer buffer, and
// converts floating values to integers only inside a range check. Floating
// values stay in a buffer of their own and reach `out` with every NaN
// written as one bit pattern: IEEE arithmetic leaves a NaN's sign and
// payload unspecified, so no output may depend on them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ir/Target.h"

namespace ICR {

class ICR_file;
class SUBPROG;

namespace RandomProgram {

// Bytes of the area that `out` points to.
constexpr unsigned OUT_BYTES = 256;

struct Options {
    // Scales the number of statements: 1 gives programs of a handful of
    // statements (good for narrowing a fault down), 4 the usual size.
    unsigned size = 4;
    // The deepest operator nesting of an assignment's source; deeper trees
    // keep more values waiting at once.
    unsigned depth = 3;
    // Statements left out, by their number among the removable ones (all
    // but jumps and loop counting). The random choices do not change, so a
    // program can be cut down statement by statement to narrow a fault.
    std::set<unsigned> skip;
    // The machine the unit is built for; x86-64 adds the wide and floating
    // types. i386 programs are exactly what they always were for a seed.
    Target target = TARGET_I386;
};

std::string functionName(uint32_t seed);

// The C declaration shared by both emitted forms and the test driver.
std::string cPrototype(uint32_t seed);

// Builds the program of `seed` as a new subprogram of `unit`. `removable`,
// when given, receives the number of removable statements of the program.
SUBPROG* build(ICR_file& unit, uint32_t seed, const Options& options = Options(), unsigned* removable = nullptr);

// Argument vectors every program is run on, in the order of the parameters
// above except `out`: the edge values of each type (0, -1, the minimum and
// maximum, values >= 2^31 for the unsigned ones) and two drawn from `seed`;
// every seed gets the same number of vectors.
std::vector<std::vector<uint32_t>> inputs(uint32_t seed);

} // namespace RandomProgram
} // namespace ICR

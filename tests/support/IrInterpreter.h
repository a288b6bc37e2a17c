// A reference evaluator for integer programs built from the IR, used by the
// random-program test as the oracle that both emitted forms must match.
// It knows the 8- and 32-bit integer and pointer subset with the meaning the
// C text gives it (values promoted to int, wrapping arithmetic), and reports
// everything that would make that meaning undefined or layout dependent:
// division by zero, INT_MIN / -1, shift counts outside the operand's width,
// reads of unset temporaries or memory, and accesses outside a buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ICR {

class SUBPROG;

namespace IrInterpreter {

// Where the interpreter pretends the memory areas of one run lie. Running a
// program twice with different bases shows whether its results depend on
// addresses (they must not: C and assembly lay out the stack differently).
struct Layout {
    uint32_t pointerArgBase = 0x00010000; // the area a POINTER argument points to
    uint32_t bufferBase = 0x00100000;     // first stack buffer; the next ones follow
};

struct Outcome {
    bool ok = false;
    std::string error;        // why the run is not defined, when !ok
    uint32_t result = 0;      // the return temporary, as 32 bits
    std::vector<uint8_t> out; // the area of the POINTER argument afterwards
};

// Runs `s` from its start label to its return label. `args` gives one value
// per argument temporary; a POINTER argument gets a zeroed area of
// `pointerArgBytes` bytes instead of its value. `maxSteps` bounds the
// statements executed, so a generator bug cannot hang the test.
Outcome run(SUBPROG* s, const std::vector<uint32_t>& args, unsigned pointerArgBytes,
            const Layout& layout = Layout(), unsigned long maxSteps = 1000000);

} // namespace IrInterpreter
} // namespace ICR

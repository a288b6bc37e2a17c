// The machines a unit can be built for. A front end picks one when it makes
// the unit (ICR_file), because the target fixes the layout of the data it
// builds: a POINTER in memory takes pointerSize bytes, so the offsets of a
// record's fields and the steps through an array of pointers depend on it.
// The C text follows the same layout when it is compiled for that machine.
#pragma once

#include "Export.h"

namespace ICR {

enum Target : int { TARGET_I386 = 0, TARGET_X86_64 = 1 };
constexpr int TARGET_COUNT = 2;

struct TargetFacts {
    const char* name;   // as icrc's --target and the IR text write it
    int pointerSize;    // bytes of a POINTER in memory
};

// The facts of `t`; a value outside Target gives those of TARGET_I386.
VORNICR_API const TargetFacts& targetFacts(int t);
// The target called `name`; false (and `t` unchanged) for an unknown name.
VORNICR_API bool targetByName(const char* name, Target& t);

} // namespace ICR

/*
 * Keeps one row of facts per target and looks rows up by number or by name.
 */
#include "Target.h"

#include <cstring>

namespace ICR {

namespace {

constexpr TargetFacts kTargets[] = {
    {"i386", 4},
    {"x86-64", 8},
};
static_assert(sizeof kTargets / sizeof kTargets[0] == TARGET_COUNT, "one row per Target");

} // namespace

const TargetFacts& targetFacts(int t) {
    // The unsigned cast turns a negative value into a huge one, so one comparison rejects both
    // ends.
    return static_cast<unsigned>(t) < TARGET_COUNT ? kTargets[t] : kTargets[TARGET_I386];
}

bool targetByName(const char* name, Target& t) {
    for (int k = 0; k < TARGET_COUNT; ++k)
        if (std::strcmp(kTargets[k].name, name) == 0) {
            t = static_cast<Target>(k);
            return true;
        }
    return false;
}

} // namespace ICR

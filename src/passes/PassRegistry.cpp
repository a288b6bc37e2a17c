#include "PassRegistry.h"

#include "LivenessAnalysis.h"

namespace ICR {

namespace {

struct PassEntry {
    const char* name;
    void (*run)(SUBPROG* s);
};

void runLiveness(SUBPROG* s) { LivenessAnalysis pass(s); }

const PassEntry passTable[] = {
    {"liveness", runLiveness},
};

} // namespace

bool runPassByName(const std::string& name, SUBPROG* s) {
    for (const PassEntry& entry : passTable)
        if (name == entry.name) {
            entry.run(s);
            return true;
        }
    return false;
}

const std::vector<std::string>& passNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const PassEntry& entry : passTable) all.push_back(entry.name);
        return all;
    }();
    return names;
}

} // namespace ICR

// The prefixes of the identifiers the emitters make up: temporaries, labels
// and data are written as a prefix followed by the node's id (the assembly
// adds "_" and a subprogram number to labels and local data of every
// subprogram but the first). A unit may name its own subprograms, external
// functions or data in the same form (a function called "t0"); the defined
// symbol would then clash with the made-up one. So each prefix that some
// name of the unit could be mistaken for gains underscores until none can:
// a unit name collides with prefix P when it is P followed by a digit and
// then only digits and underscores. Without such names every prefix keeps
// its plain form, so the usual output does not change.
#pragma once

#include <string>
#include <vector>

#include "../ir/Export.h"

namespace ICR {

class ICR_file;
class CALL;
class SUBPROG;

class VORNICR_API GeneratedNames {
public:
    enum Kind { TEMP_NAME, C_LABEL, ASM_LABEL, LOCAL_DATA, GLOBAL_DATA, KIND_COUNT };

    // Every prefix in its plain form: "t", "LAB", ".La", "nl", "ng".
    GeneratedNames();

    // Lengthens the prefixes that a name of `unit` collides with.
    void avoidNamesOf(const ICR_file& unit);
    // The names of `unit` that avoidNamesOf looks at, without walking the
    // subprograms' statements for the names of called functions: a caller
    // that walks them anyway adds those through addCalledName.
    static void collectNamesOutsideCalls(const ICR_file& unit, std::vector<std::string>& names);
    // Adds the function `call` names by its text when it may collide.
    static void addCalledName(CALL* call, std::vector<std::string>& names);
    // The same for every call in the statements of `s`.
    static void collectCalledNames(SUBPROG* s, std::vector<std::string>& names);
    // The same for an explicit list of names.
    void avoid(const std::vector<std::string>& names);

    const std::string& prefix(Kind k) const { return prefixes[k]; }
    // Whether one of `names` collides with a prefix as it stands; when none
    // does, avoid(names) would leave every prefix as it is.
    bool anyCollides(const std::vector<std::string>& names) const;

    // Whether `name` has the form of an identifier made from `prefix`.
    static bool collides(const std::string& name, const std::string& prefix);

private:
    std::string prefixes[KIND_COUNT];
};

} // namespace ICR

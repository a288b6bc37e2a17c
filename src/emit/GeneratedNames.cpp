/*
 * Gathers the unit's names that could be mistaken for made-up identifiers and lengthens the
 * prefixes until none of them matches. Names come from the unit's own tables and from calls inside
 * subprogram statements, which take a tree walk to find. avoidNamesOf joins both into one list
 * before it calls avoid. Prefixes must be settled before text is written with them, since a later
 * change would give the same node a different name.
 */
#include "GeneratedNames.h"

#include <algorithm>
#include <cstring>

#include "../ir/ICR_file.h"
#include "../ir/Visitor.h"

namespace ICR {

namespace {

// Indexed by Kind, so the order here must follow the enum.
const char* const PLAIN_PREFIXES[GeneratedNames::KIND_COUNT] = {"t", "LAB", ".La", "nl", "ng"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every lengthened prefix begins with its plain form, so only names that
// begin with a plain prefix can ever collide.
bool mayCollide(const char* name) {
    for (const char* p : PLAIN_PREFIXES)
        if (std::strncmp(name, p, std::strlen(p)) == 0) return true;
    return false;
}

bool anyCollidesWith(const std::vector<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(),
                       [&prefix](const std::string& n) { return GeneratedNames::collides(n, prefix); });
}

// Duplicates are kept; they do no harm, because the lists are only asked whether some entry
// collides.
void addIfMayCollide(const char* name, std::vector<std::string>& names) {
    if (mayCollide(name)) names.emplace_back(name);
}

// Collects the names a unit defines or refers to by their own text (those
// that may collide).
class UnitNameCollector : public AllVisitor {
public:
    explicit UnitNameCollector(std::vector<std::string>& names) : AllVisitor(nullptr), names(names) {}

    void add(const char* s) { addIfMayCollide(s, names); }
    void add(const ArenaString& s) { add(s.c_str()); }

    // A NAME of another kind is skipped even when its text begins with a plain prefix.
    void addName(NAME* n) {
        NameKind k = n->getKind();
        if (k == SUBPROG_REF || k == EXTERN_DATA_REF || k == STATIC_DATA_REF) add(n->getStringValue());
    }

    // Functions called without a prototype are named only in their calls.
    void visit(CALL* c) override {
        GeneratedNames::addCalledName(c, names);
        // The override replaces the base visit, so it has to be called here for AllVisitor to
        // handle the call as well.
        AllVisitor::visit(c);
    }
    using AllVisitor::visit;

private:
    std::vector<std::string>& names;
};

} // namespace

GeneratedNames::GeneratedNames() {
    for (int k = 0; k < KIND_COUNT; ++k) prefixes[k] = PLAIN_PREFIXES[k];
}

bool GeneratedNames::collides(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    // The digit must come directly after the prefix: "t1_2" collides with "t", but "t_1" does not,
    // though it does collide with "t_".
    if (!isDigit(name[prefix.size()])) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!isDigit(name[i]) && name[i] != '_') return false;
    return true;
}

void GeneratedNames::avoid(const std::vector<std::string>& names) {
    // Each added underscore can bring a new collision, so the whole list is tested again: with
    // "t1" and "t_1", "t" grows to "t_" and then "t__". The loop ends at the latest when the
    // prefix is as long as the longest name. Names from an earlier call are not tested again, so
    // names that must all be avoided belong in one list.
    for (std::string& p : prefixes) {
        while (anyCollidesWith(names, p))
            p += '_';
    }
}

void GeneratedNames::avoidNamesOf(const ICR_file& unit) {
    std::vector<std::string> names;
    collectNamesOutsideCalls(unit, names);
    for (SUBPROG* s : unit.getSubprogs()) collectCalledNames(s, names);
    avoid(names);
}

void GeneratedNames::collectNamesOutsideCalls(const ICR_file& unit, std::vector<std::string>& names) {
    UnitNameCollector collector(names);
    for (NAME* n : unit.getGlobalNames()) collector.addName(n);
    for (SUBPROG* s : unit.getSubprogs()) {
        collector.add(s->getName());
        for (NAME* n : s->getAllLocalNames()) collector.addName(n);
    }
    for (const auto& entry : unit.getCallPrototypes()) collector.add(entry.first.c_str());
    for (const auto& entry : unit.getNamePrototypes()) collector.add(entry.first.c_str());
}

void GeneratedNames::collectCalledNames(SUBPROG* s, std::vector<std::string>& names) {
    UnitNameCollector collector(names);
    s->accept(&collector);
}

bool GeneratedNames::anyCollides(const std::vector<std::string>& names) const {
    for (const std::string& p : prefixes)
        if (anyCollidesWith(names, p)) return true;
    return false;
}

void GeneratedNames::addCalledName(CALL* call, std::vector<std::string>& names) {
    // A call through a pointer has no function name to collide, so it adds nothing.
    if (!call->getFunctionPointer()) addIfMayCollide(call->getFunctionName().c_str(), names);
}

} // namespace ICR

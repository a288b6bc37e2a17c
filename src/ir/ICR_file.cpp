/*
 * Builds up and looks up the contents of one compilation unit. Requests for constants, lists and
 * texts first consult the name index, and a miss creates a node that enters both the global list
 * and the index. Prototypes sit in separate maps by origin, and those derived from calls or names
 * are recorded only for functions the unit does not define at that moment. A process-wide count of
 * live units decides whether a constructor may rewind the arena.
 */
#include "ICR_file.h"

#include <iostream>

namespace ICR {

unsigned ICR_file::liveUnits = 0;

// Another unit's nodes live in the arena; rewinding it would hand their
// memory out again. (The arena initialises itself on first use.)
ICR_file::ICR_file(bool gcc, bool asmMode, bool initArena) : ICR_file(gcc, asmMode, initArena, TARGET_I386) {}

// The cast turns a negative `target` into a huge value, so one comparison catches both ends of the
// range and falls back to TARGET_I386.
ICR_file::ICR_file(bool gcc, bool asmMode, bool initArena, Target target)
    : gcc(gcc), asmMode(asmMode), target(static_cast<unsigned>(target) < TARGET_COUNT ? target : TARGET_I386),
      diagnostics(nullptr) {
    // Tested before this unit is counted, so zero means no other unit is alive.
    if (initArena && liveUnits == 0) MemMgr::init();
    ++liveUnits;
}

ICR_file::~ICR_file() {
    clear();
    --liveUnits;
}

SUBPROG* ICR_file::createSubprog(DataType returnType, const char* name, bool prototype) {
    SUBPROG* s = new SUBPROG(returnType, name);
    subprogs.push_back(s);
    subprogNames.insert(name);
    if (prototype) addFunctionPrototype(s);
    return s;
}

NAME* ICR_file::getName(LABEL* l) { return new NAME(l); }

NAME* ICR_file::getName(CONST* c) {
    if (NAME* found = nameIndex.findConst(c)) return found;
    // The id is the list's size before insertion: the first name gets 0, the next 1. A request the
    // index answers uses up no id.
    return addGlobalName(new NAME(globalNames.size(), c));
}

NAME* ICR_file::getName(const std::list<ExprBase*>& elems) {
    if (NAME* found = nameIndex.findList(elems)) return found;
    return addGlobalName(new NAME(globalNames.size(), elems));
}

NAME* ICR_file::getName(NameKind k, const char* s) {
    if (NAME* found = nameIndex.findKindText(k, s)) return found;
    NAME* n = addGlobalName(new NAME(globalNames.size(), k, s));
    if (k == SUBPROG_REF) addFunctionPrototype(n);
    return n;
}

NAME* ICR_file::addGlobalName(NAME* n) {
    globalNames.push_back(n);
    nameIndex.add(n);
    return n;
}

bool ICR_file::needsPrototype(const std::string& name) const { return !definesSubprog(name); }

void ICR_file::addFunctionPrototype(CALL* c) {
    std::string name(c->getFunctionName().c_str(), c->getFunctionName().size());
    // A later call of the same name replaces the earlier one as the source of the prototype.
    if (needsPrototype(name)) callPrototypes[name] = c;
}

void ICR_file::addFunctionPrototype(NAME* n) {
    std::string name(n->getStringValue().c_str(), n->getStringValue().size());
    if (needsPrototype(name)) namePrototypes[name] = n;
}

void ICR_file::addFunctionPrototype(SUBPROG* s) {
    subprogPrototypes[std::string(s->getName().c_str(), s->getName().size())] = s;
}

bool ICR_file::declareFunction(DataType returnType, const char* name, const std::vector<DataType>& params,
                               bool variadic, const char* header) {
    std::string included = header ? header : "";
    // Checked before the map is touched, so a refusal leaves an earlier declaration of `name` in
    // place.
    if (included.find_first_of(">\n\r") != std::string::npos) return false;
    declaredPrototypes[name] = FunctionPrototype{returnType, params, variadic, std::move(included)};
    return true;
}

const FunctionPrototype* ICR_file::getDeclaredPrototype(const std::string& name) const {
    auto found = declaredPrototypes.find(name);
    return found == declaredPrototypes.end() ? nullptr : &found->second;
}

bool ICR_file::optimize() {
    for (SUBPROG* s : subprogs)
        if (!s->optimize()) return false;
    return true;
}

OutputOptions ICR_file::outputOptions() const {
    OutputOptions options;
    options.language = asmMode ? ASM_OUTPUT : C_OUTPUT;
    options.flavour = gcc ? GNU_C : C_ASM_BLOCKS;
    options.target = target;
    // May be null, since the fallback stream of getDiagnostics is not applied here.
    options.diagnostics = diagnostics;
    return options;
}

// The index must be emptied along with the lists, or a later getName would return a node of the
// forgotten unit.
bool ICR_file::clear() {
    globalNames.clear();
    subprogs.clear();
    callPrototypes.clear();
    subprogPrototypes.clear();
    namePrototypes.clear();
    declaredPrototypes.clear();
    nameIndex.clear();
    subprogNames.clear();
    return true;
}

} // namespace ICR

// One compilation unit: its subprograms, its global names and the functions
// that need a prototype. The unit's own containers live on the heap; the
// nodes they point to live in the arena.
#pragma once

#include <list>
#include <map>
#include <ostream>
#include <string>
#include <unordered_set>

#include "NameIndex.h"
#include "SUBPROG.h"

namespace ICR {

class ICR_file {
public:
    using SubprogList = std::list<SUBPROG*>;
    using NameList = std::list<NAME*>;
    // Ordered by the names' bytes as unsigned characters.
    using CallMap = std::map<std::string, CALL*>;
    using SubprogMap = std::map<std::string, SUBPROG*>;
    using NameMap = std::map<std::string, NAME*>;

    ICR_file(bool gcc, bool asmMode, bool initArena);
    ~ICR_file();
    ICR_file(const ICR_file&) = delete;
    ICR_file& operator=(const ICR_file&) = delete;

    bool IsGcc() const { return gcc; }
    bool IsAsmMode() const { return asmMode; }

    SUBPROG* createSubprog(DataType returnType, const char* name, bool prototype);

    NAME* getName(LABEL* l);
    NAME* getName(CONST* c);
    NAME* getName(const std::list<ExprBase*>& elems);
    NAME* getName(NameKind k, const char* s);

    // Records that the called function needs a prototype, unless the unit
    // defines it.
    void addFunctionPrototype(CALL* c);

    bool optimize();
    bool clear();

    // Unit operations.
    bool flatten();
    bool dumpDot(std::ostream& stream);
    bool dumpAscii(std::ostream& stream);
    bool decompile(std::ostream& code, std::ostream& protos);

    unsigned getMemoryUsage() const { return MemMgr::getMemoryUsage(); }
    unsigned getTotalMemoryUsage() const { return MemMgr::getTotalMemoryUsage(); }

    const SubprogList& getSubprogs() const { return subprogs; }
    const NameList& getGlobalNames() const { return globalNames; }
    const CallMap& getCallPrototypes() const { return callPrototypes; }
    const SubprogMap& getSubprogPrototypes() const { return subprogPrototypes; }
    const NameMap& getNamePrototypes() const { return namePrototypes; }

private:
    void addFunctionPrototype(SUBPROG* s);
    void addFunctionPrototype(NAME* n);
    bool needsPrototype(const std::string& name) const;
    NAME* addGlobalName(NAME* n);

    bool gcc;
    bool asmMode;
    SubprogList subprogs;
    NameList globalNames;
    CallMap callPrototypes;
    SubprogMap subprogPrototypes;
    NameMap namePrototypes;
    // Indexes that give the answers of scanning the lists above.
    NameIndex<std::allocator<char>> nameIndex;
    std::unordered_multiset<std::string> subprogNames;
};

} // namespace ICR

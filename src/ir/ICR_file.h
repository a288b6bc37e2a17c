// One compilation unit: its subprograms, its global names and the functions
// that need a prototype. The unit's own containers live on the heap; the
// nodes they point to live in the arena.
#pragma once

#include <list>
#include <map>
#include <ostream>
#include <string>
#include <unordered_set>

#include "FunctionPrototype.h"
#include "NameIndex.h"
#include "SUBPROG.h"

namespace ICR {

class DecompileBase;

class ICR_file {
public:
    using SubprogList = std::list<SUBPROG*>;
    using NameList = std::list<NAME*>;
    // Ordered by the names' bytes as unsigned characters.
    using CallMap = std::map<std::string, CALL*>;
    using SubprogMap = std::map<std::string, SUBPROG*>;
    using NameMap = std::map<std::string, NAME*>;
    using DeclarationMap = std::map<std::string, FunctionPrototype>;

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

    // Declares the prototype of an external function `name`: its return
    // type, its fixed parameter types and whether more arguments may follow
    // (`variadic`). With a `header` the C text includes <header> instead of
    // declaring the function. Calls of `name` follow this prototype, and it
    // replaces any prototype derived from a call or a SUBPROG_REF name;
    // declaring a name again replaces the earlier declaration. False, and
    // nothing declared, when the header's name cannot stand in an #include
    // line (it holds '>' or a line break).
    bool declareFunction(DataType returnType, const char* name, const std::vector<DataType>& params,
                         bool variadic = false, const char* header = nullptr);
    // The declared prototype of `name`, or null.
    const FunctionPrototype* getDeclaredPrototype(const std::string& name) const;
    // Whether the unit defines a subprogram called `name`.
    bool definesSubprog(const std::string& name) const { return subprogNames.count(name) != 0; }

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
    const DeclarationMap& getDeclaredPrototypes() const { return declaredPrototypes; }

private:
    void addFunctionPrototype(SUBPROG* s);
    void writePrototypes(DecompileBase& coder, DecompileBase& declarer) const;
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
    DeclarationMap declaredPrototypes;
    // Indexes that give the answers of scanning the lists above.
    NameIndex<std::allocator<char>> nameIndex;
    std::unordered_multiset<std::string> subprogNames;
};

} // namespace ICR

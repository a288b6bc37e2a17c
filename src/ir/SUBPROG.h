// One function of a unit: the factory and container of its labels,
// temporaries and local names.
#pragma once

#include <list>
#include <unordered_map>

#include "NameIndex.h"
#include "Stmt.h"

namespace ICR {

class SUBPROG : public TreeBase {
public:
    using LabelTable = ArenaMap<unsigned, LABEL*>;
    using TempList = ArenaList<TEMP*>;
    using NameList = ArenaList<NAME*>;

    SUBPROG(DataType returnType, const char* name);
    ~SUBPROG() override = default;
    NodeType getNodeType() override { return NODE_SUBPROG; }
    void accept(VisitorBase* v) override;

    const ArenaString& getName() const { return name; }
    DataType getReturnType() const { return returnType; }
    TEMP* getReturnTemp() const { return returnTemp; }
    LABEL* getStartLabel() const { return startLabel; }
    LABEL* getReturnLabel() const { return returnLabel; }

    void makeStatic() { staticFlag = true; }
    bool isStatic() const { return staticFlag; }
    void makeExtern() { externFlag = true; }
    bool isExtern() const { return externFlag; }
    void makeResolutionFunction() { resolutionFlag = true; }
    bool isResolutionFunction() const { return resolutionFlag; }

    const TempList& getAllTemps() const { return allTemps; }
    const TempList& getAllArgTemps() const { return allArgTemps; }
    const NameList& getAllLocalNames() const { return allLocalNames; }
    const LabelTable& getAllLabels() const { return labels; }

    unsigned createTempId() { return tempIdCounter++; }
    unsigned createNameId() { return nameIdCounter++; }
    unsigned createLabelId() { return labelIdCounter++; }
    // Leave the next `count` ids unused at once, as `count` calls of the
    // create operation above would (a reader of a text whose ids have gaps
    // jumps a gap of millions in one step).
    void skipTempIds(unsigned count) { tempIdCounter += count; }
    void skipNameIds(unsigned count) { nameIdCounter += count; }
    void skipLabelIds(unsigned count) { labelIdCounter += count; }

    bool optimize() { return true; }

    // Temporaries. A freed temporary of the same shape is reused first.
    TEMP* getTemp(DataType t, unsigned size, TempState state);
    TEMP* getArgTemp(DataType t);
    void freeTemp(TEMP* t);
    void freeAllTemps();

    LABEL* createNewLabel(LabelKind k);
    void freeDeadLabel(LABEL* l);

    // Names. The three matching forms return an existing local name when one
    // matches; a label reference is new on every call.
    NAME* getName(LABEL* l);
    NAME* getName(CONST* c);
    NAME* getName(const std::list<ExprBase*>& elems);
    NAME* getName(NameKind k, const char* s);

    // First matching name in list order, or null.
    template <class NameSeq>
    static NAME* getMatchingName(CONST* c, const NameSeq& names);
    template <class NameSeq>
    static NAME* getMatchingName(const std::list<ExprBase*>& elems, const NameSeq& names);
    template <class NameSeq>
    static NAME* getMatchingName(NameKind k, const char* s, const NameSeq& names);
    template <class NameSeq>
    static NAME* getMatchingName(const char* s, const NameSeq& names);

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceReturnLabel(LABEL* l);
    void addLabel(LABEL* l) { labels[l->getId()] = l; }
    NAME* addLocalName(NAME* n);

    ArenaString name;
    DataType returnType;
    TEMP* returnTemp = nullptr;
    LABEL* startLabel = nullptr;
    LABEL* returnLabel = nullptr;
    bool staticFlag = false;
    bool externFlag = false;
    bool resolutionFlag = false;
    TempList allTemps;
    TempList allArgTemps;
    NameList allLocalNames;
    LabelTable labels;
    unsigned tempIdCounter = 0;
    unsigned nameIdCounter = 0;
    unsigned labelIdCounter = 0;
    ArenaSet<TEMP*> freeTemps;
    // Gives the same answers as scanning allLocalNames, without the scan.
    NameIndex<MemMgr_allocator<char>> nameIndex;
};

} // namespace ICR

#include "NameMatching.h"

// One function of a unit: the factory and container of its labels,
// temporaries and local names.
#pragma once

#include <list>
#include <unordered_map>

#include "Export.h"
#include "NameIndex.h"
#include "Stmt.h"

namespace ICR {

class VORNICR_API SUBPROG : public TreeBase {
public:
    using LabelTable = ArenaMap<unsigned, LABEL*>;
    using TempList = ArenaList<TEMP*>;
    using NameList = ArenaList<NAME*>;

    // Made by ICR_file::createSubprog, which also lists it in the unit.
    SUBPROG(DataType returnType, const char* name);
    ~SUBPROG() override = default;
    NodeType getNodeType() override { return NODE_SUBPROG; }
    void accept(VisitorBase* v) override;

    const ArenaString& getName() const { return name; }
    DataType getReturnType() const { return returnType; }
    // Move the result here, then JUMP to the return label, which returns it.
    TEMP* getReturnTemp() const { return returnTemp; }
    // Where the body begins: the front end's first statements go here.
    LABEL* getStartLabel() const { return startLabel; }
    // The function's exit: every path ends with a JUMP to it.
    LABEL* getReturnLabel() const { return returnLabel; }

    // Storage class of the function: static (local to the unit) or extern.
    // The resolution flag is kept for the IR text; the outputs ignore it.
    void makeStatic() { staticFlag = true; }
    bool isStatic() const { return staticFlag; }
    void makeExtern() { externFlag = true; }
    bool isExtern() const { return externFlag; }
    void makeResolutionFunction() { resolutionFlag = true; }
    bool isResolutionFunction() const { return resolutionFlag; }

    // Everything the subprogram made, in creation order.
    const TempList& getAllTemps() const { return allTemps; }
    const TempList& getAllArgTemps() const { return allArgTemps; }
    const NameList& getAllLocalNames() const { return allLocalNames; }
    const LabelTable& getAllLabels() const { return labels; }

    // The next unused id of each kind (temporaries are t<id>, labels L<id>).
    unsigned createTempId() { return tempIdCounter++; }
    unsigned createNameId() { return nameIdCounter++; }
    unsigned createLabelId() { return labelIdCounter++; }
    // Leave the next `count` ids unused at once, as `count` calls of the
    // create operation above would (a reader of a text whose ids have gaps
    // jumps a gap of millions in one step).
    void skipTempIds(unsigned count) { tempIdCounter += count; }
    void skipNameIds(unsigned count) { nameIdCounter += count; }
    void skipLabelIds(unsigned count) { labelIdCounter += count; }

    // Does nothing and returns true.
    bool optimize() { return true; }

    // Temporaries (the function's local variables). getTemp(t, 0, state):
    // a variable of type `t`. getTemp(POINTER, size, state) with a non-zero
    // `size`: a BUF_TEMP, the address of a stack buffer of `size` bytes
    // whose contents start undefined (neither output clears it). `state`:
    // IN_USE_TEMP for a temporary that freeTemp may later hand back for
    // reuse, PERMANENT_TEMP for one that stays the front end's for good; a
    // fresh temporary should take one of the two. A freed temporary of the
    // same type and size is reused first (and becomes IN_USE_TEMP).
    TEMP* getTemp(DataType t, unsigned size, TempState state);
    // The next parameter, of type `t`: parameters are in the order made.
    TEMP* getArgTemp(DataType t);
    // Offers an IN_USE_TEMP temporary for reuse by a later getTemp; others
    // are left alone. freeAllTemps frees every one.
    void freeTemp(TEMP* t);
    void freeAllTemps();

    // A new empty basic block of the function; front ends make REGULAR_LABEL
    // ones (start and return labels come with the subprogram).
    LABEL* createNewLabel(LabelKind k);
    // Removes a label that no statement can reach any more from the table.
    void freeDeadLabel(LABEL* l);

    // Names local to this function, as ICR_file::getName makes global ones
    // (static data is then a static of the function). The three matching
    // forms return an existing local name when one matches; a label
    // reference is new on every call.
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

// Indented, line-oriented text description of a node and, on request, of
// everything below it.
#pragma once

#include <ostream>
#include <unordered_set>

#include "../ir/Export.h"
#include "../ir/Visitor.h"

namespace ICR {

class VORNICR_API DumpTree : public VisitorBase {
public:
    // Writes the dump of `root` at once.
    DumpTree(TreeBase* root, std::ostream& out, bool recursive);
    ~DumpTree() override = default;

    ICR_OVERRIDE_ALL_VISITS
    void hook1(TreeBase*) override {}
    void hook2(TreeBase*) override {}
    void hook3(TreeBase*) override {}

private:
    std::ostream& line();
    void endLine();
    template <class Value>
    void field(const char* label, const Value& value);
    void pointerField(const char* label, const void* node);
    void operands(BinopKind op, ExprBase* left, ExprBase* right);
    void header(TreeBase* n);
    void tempFields(TEMP* n);
    void child(TreeBase* n);
    template <class Seq>
    void addressList(const char* label, const Seq& nodes);
    template <class Seq>
    void children(const Seq& nodes);

    int level = 0;
    TreeBase* root;
    std::ostream& out;
    bool recursive;
    // Labels whose dump is in progress: a jump back to one of them ends the
    // descent, so cycles of jumps terminate.
    std::unordered_set<LABEL*> openLabels;
};

// Dumps `node` to standard output; a null node writes nothing.
void dumpToStdout(TreeBase* node, bool recursive);

} // namespace ICR

// Indented, line-oriented text description of a node and, on request, of
// everything below it.
#pragma once

#include <ostream>
#include <unordered_set>

#include "../ir/Visitor.h"

namespace ICR {

class DumpTree : public VisitorBase {
public:
    // Writes the dump of `root` at once.
    DumpTree(TreeBase* root, std::ostream& out, bool recursive);
    ~DumpTree() override = default;

    void visit(UNOP* n) override;
    void visit(TEMP* n) override;
    void visit(SUBPROG* n) override;
    void visit(SEQ* n) override;
    void visit(NAME* n) override;
    void visit(NOP* n) override;
    void visit(MOVE* n) override;
    void visit(MEM* n) override;
    void visit(LABEL* n) override;
    void visit(JUMP* n) override;
    void visit(EXP* n) override;
    void visit(CONST* n) override;
    void visit(CJUMP* n) override;
    void visit(CALL* n) override;
    void visit(BUF_TEMP* n) override;
    void visit(BINOP* n) override;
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

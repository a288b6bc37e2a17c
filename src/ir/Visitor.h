// The visitor interface over the node classes and the default traversal
// that passes build on.
#pragma once

#include "SUBPROG.h"

namespace ICR {

// One visit per concrete node class, in a fixed order (emitters add their
// own operations after the three hooks).
class VisitorBase {
public:
    virtual void visit(UNOP* n) = 0;
    virtual void visit(TEMP* n) = 0;
    virtual void visit(SUBPROG* n) = 0;
    virtual void visit(SEQ* n) = 0;
    virtual void visit(NAME* n) = 0;
    virtual void visit(NOP* n) = 0;
    virtual void visit(MOVE* n) = 0;
    virtual void visit(MEM* n) = 0;
    virtual void visit(LABEL* n) = 0;
    virtual void visit(JUMP* n) = 0;
    virtual void visit(EXP* n) = 0;
    virtual void visit(CONST* n) = 0;
    virtual void visit(CJUMP* n) = 0;
    virtual void visit(CALL* n) = 0;
    virtual void visit(BUF_TEMP* n) = 0;
    virtual void visit(BINOP* n) = 0;
    // Extension hooks; nothing in the library calls them.
    virtual void hook1(TreeBase* n) = 0;
    virtual void hook2(TreeBase* n) = 0;
    virtual void hook3(TreeBase* n) = 0;

protected:
    VisitorBase() = default;
    virtual ~VisitorBase() = default;
};

// Visits every child of every node and does nothing else. Constructing one
// walks `root` once with these defaults; a pass derives from it, overrides
// what it needs, and walks the root again from its own constructor.
class AllVisitor : public VisitorBase {
public:
    explicit AllVisitor(TreeBase* root);
    ~AllVisitor() override = default;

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
};

} // namespace ICR

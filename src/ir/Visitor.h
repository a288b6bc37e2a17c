// The visitor interface over the node classes and the default traversal
// that passes build on.
#pragma once

#include "Export.h"
#include "SUBPROG.h"

// The concrete node classes in visit-slot order, for declaring one visit
// per class without writing the list again in every visitor.
#define ICR_NODE_CLASSES(X) \
    X(UNOP) X(TEMP) X(SUBPROG) X(SEQ) X(NAME) X(NOP) X(MOVE) X(MEM) \
    X(LABEL) X(JUMP) X(EXP) X(CONST) X(CJUMP) X(CALL) X(BUF_TEMP) X(BINOP)
#define ICR_DECLARE_PURE_VISIT(Node) virtual void visit(Node* n) = 0;
#define ICR_DECLARE_VISIT_OVERRIDE(Node) void visit(Node* n) override;
// Declares the sixteen visits of a visitor that implements every one.
#define ICR_OVERRIDE_ALL_VISITS ICR_NODE_CLASSES(ICR_DECLARE_VISIT_OVERRIDE)

namespace ICR {

// One visit per concrete node class, in a fixed order (emitters add their
// own operations after the three hooks).
class VORNICR_API VisitorBase {
public:
    ICR_NODE_CLASSES(ICR_DECLARE_PURE_VISIT)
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
class VORNICR_API AllVisitor : public VisitorBase {
public:
    explicit AllVisitor(TreeBase* root);
    ~AllVisitor() override = default;

    ICR_OVERRIDE_ALL_VISITS
    // Called by the default SEQ visit for every SEQ of the tree it walks,
    // after the SEQ's parts, the outermost last.
    virtual void afterSeq(SEQ*) {}
    void hook1(TreeBase*) override {}
    void hook2(TreeBase*) override {}
    void hook3(TreeBase*) override {}
};

} // namespace ICR

// Statement node classes and LABEL, the basic block that owns a statement
// list. Jumps refer to labels by pointer.
#pragma once

#include <list>

#include "Export.h"
#include "Expr.h"

namespace ICR {

class LABEL;

class VORNICR_API CJUMP : public StmtBase {
public:
    // Goes to `ifTrue` when `left` `relOp` `right` holds (relOp is EQ to
    // GE), to `ifFalse` otherwise; it ends its label.
    CJUMP(BinopKind relOp, ExprBase* left, ExprBase* right, LABEL* ifTrue, LABEL* ifFalse)
        : relOp(relOp), left(left), right(right), ifTrue(ifTrue), ifFalse(ifFalse) {}
    CJUMP(const CJUMP&) = default;
    NodeType getNodeType() override { return NODE_CJUMP; }
    void accept(VisitorBase* v) override;

    BinopKind getRelOp() const { return relOp; }
    ExprBase* getLeft() const { return left; }
    ExprBase* getRight() const { return right; }
    LABEL* getIfTrue() const { return ifTrue; }
    LABEL* getIfFalse() const { return ifFalse; }

    // The relation that holds exactly when `op` does not; MAX_BINOP for an
    // operator that is not a relation.
    static BinopKind notRel(BinopKind op);

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceLeft(ExprBase* e);
    void replaceRight(ExprBase* e);
    void replaceIfTrue(LABEL* l);
    void replaceIfFalse(LABEL* l);

    BinopKind relOp;
    ExprBase* left;
    ExprBase* right;
    LABEL* ifTrue;
    LABEL* ifFalse;
};

class VORNICR_API JUMP : public StmtBase {
public:
    // Goes to `target`, or to the address computed by `address` (a
    // label's NAME); it ends its label.
    explicit JUMP(LABEL* target) : kind(DIRECT_LABEL), expr(nullptr), target(target) {}
    explicit JUMP(ExprBase* address) : kind(DIRECT_EXPR), expr(address), target(nullptr) {}
    JUMP(const JUMP&) = default;
    NodeType getNodeType() override { return NODE_JUMP; }
    void accept(VisitorBase* v) override;

    JumpKind getKind() const { return kind; }
    ExprBase* getExpr() const { return expr; }
    LABEL* getTarget() const { return target; }

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceExpr(ExprBase* e);
    void replaceTarget(LABEL* l);

    JumpKind kind;
    ExprBase* expr;
    LABEL* target;
};

class VORNICR_API EXP : public StmtBase {
public:
    // Evaluates `e` for its effects (a call) and drops the value.
    explicit EXP(ExprBase* e) : expr(e) {}
    EXP(const EXP&) = default;
    EXP& operator=(const EXP&) = default;
    NodeType getNodeType() override { return NODE_EXP; }
    void accept(VisitorBase* v) override;
    ExprBase* getExpr() const { return expr; }

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceExpr(ExprBase* e);

    ExprBase* expr;
};

class VORNICR_API MOVE : public StmtBase {
public:
    // Stores both sides as given: no lvalue or type check, no conversion.
    MOVE(ExprBase* dst, ExprBase* src) : dst(dst), src(src) {}
    MOVE(const MOVE&) = default;
    MOVE& operator=(const MOVE&) = default;
    NodeType getNodeType() override { return NODE_MOVE; }
    void accept(VisitorBase* v) override;
    ExprBase* getDst() const { return dst; }
    ExprBase* getSrc() const { return src; }

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceDst(ExprBase* e);
    void replaceSrc(ExprBase* e);

    ExprBase* dst;
    ExprBase* src;
};

class VORNICR_API SEQ : public StmtBase {
public:
    // `left`, then `right`: several statements where one is expected.
    SEQ(StmtBase* left, StmtBase* right) : left(left), right(right) {}
    SEQ(const SEQ&) = default;
    SEQ& operator=(const SEQ&) = default;
    NodeType getNodeType() override { return NODE_SEQ; }
    void accept(VisitorBase* v) override;
    StmtBase* getLeft() const { return left; }
    StmtBase* getRight() const { return right; }

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceLeft(StmtBase* s);
    void replaceRight(StmtBase* s);

    StmtBase* left;
    StmtBase* right;
};

class VORNICR_API NOP : public StmtBase {
public:
    // Does nothing.
    NOP() = default;
    NOP(const NOP&) = default;
    NOP& operator=(const NOP&) = default;
    NodeType getNodeType() override { return NODE_NOP; }
    void accept(VisitorBase* v) override;
};

// One basic block: an ordered statement list ending, normally, in a jump.
class VORNICR_API LABEL : public TreeBase {
public:
    using StmtList = ArenaList<StmtBase*>;

    LABEL(const LABEL&) = default;
    NodeType getNodeType() override { return NODE_LABEL; }
    void accept(VisitorBase* v) override;

    unsigned getId() const { return id; }
    LabelKind getKind() const { return kind; }
    const StmtList& getStmts() const { return stmts; }
    bool isLastStmtDone() const { return lastStmtDone; }
    bool containsStmts() const { return hasStmts; }

    // Appends `s`; a JUMP or CJUMP marks the block as closed.
    void addStmt(StmtBase* s);

protected:
    friend class SUBPROG;
    LABEL(unsigned id, LabelKind kind) : id(id), kind(kind) {}

private:
    ICR_GRANT_TREE_SURGERY;
    // Splices copies of [first, last) in before `pos`; the flags stay.
    template <class It>
    void insert(StmtList::const_iterator pos, It first, It last) { stmts.insert(pos, first, last); }

    unsigned id;
    LabelKind kind;
    StmtList stmts;
    bool lastStmtDone = false;
    bool hasStmts = false;
};

} // namespace ICR

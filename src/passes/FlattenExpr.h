// Rewrites a subprogram into flat form: every BINOP or CALL that is an
// operand of another expression or of a conditional jump is first computed
// into a temporary by a MOVE placed before its statement: before the
// top-level statement, or, inside a SEQ chain, before the member that needs
// it, so that it sees what the chain's earlier members assigned. The
// emitters can then rely on operands of bounded depth.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"

namespace ICR {

class VORNICR_API FlattenExpr : public AllVisitor {
public:
    // Flattens `subprog` in place; the object is of no use afterwards.
    explicit FlattenExpr(SUBPROG* subprog);
    // The same, given the statements of `subprog` that may need it, in the
    // order of its label table and of each label's statements (as the
    // Verifier's nestedStatements lists them): the others are left as they
    // are without a walk.
    FlattenExpr(SUBPROG* subprog, const std::vector<StmtBase*>& candidates);
    ~FlattenExpr() override = default;

    // The temporaries the pass took from the subprogram to hold what it
    // computed first, each once: with them, what a walk found the
    // statements use before the pass holds afterwards too.
    const std::vector<TEMP*>& takenTemps() const { return taken; }

    void visit(UNOP* n) override;
    void visit(BINOP* n) override;
    void visit(CALL* n) override;
    void visit(MEM* n) override;
    void visit(CJUMP* n) override;
    void visit(SEQ* n) override;
    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    bool isCandidate(StmtBase* s);
    TEMP* takeTemp(DataType type);
    TEMP* hoistExpr(ExprBase* expr);
    // The temporary that now stands for `operand`, or null when it stays.
    ExprBase* flatOperand(ExprBase* operand);
    // `member` of a SEQ, visited, with the statements it needs before it.
    StmtBase* flatMember(StmtBase* member);

    SUBPROG* subprog;
    // The statements still to flatten, the next first; null for all.
    const std::vector<StmtBase*>* candidates = nullptr;
    size_t nextCandidate = 0;
    // Statements made for the current top-level statement, in creation order.
    std::vector<MOVE*> pendingStmts;
    // Per data type: temporaries this pass made that later labels may reuse
    // (a queue), and those handed out in the current label.
    std::array<std::deque<TEMP*>, DATATYPE_COUNT> reusableTemps;
    std::array<std::vector<TEMP*>, DATATYPE_COUNT> usedTemps;
    std::vector<TEMP*> taken;
};

} // namespace ICR

// Constant folding and propagation inside each label of one subprogram:
// BINOPs of constants are computed, BINOPs with one constant operand are
// simplified (x + 0, x * 1, ...), and the constants and temporaries that
// MOVEs assign to temporaries replace later reads of those temporaries
// until the label ends or either side is assigned again.
#pragma once

#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "StmtLeaves.h"

namespace ICR {

class VORNICR_API OptimizeConst : public AllVisitor {
public:
    // What a node is known to equal. On a temporary that others were bound
    // to, `dependents` lists them, so that assigning it forgets them too.
    class ExprAnnotation : public TreeAnnotation {
    public:
        ~ExprAnnotation() override = default;
        ArenaList<ExprBase*> dependents;
        ExprBase* replacement = nullptr;
    };

    // Every label, in ascending id order; facts end with each label.
    explicit OptimizeConst(SUBPROG* subprog);
    // One label only; the facts known at its end stay attached.
    OptimizeConst(SUBPROG* subprog, LABEL* label);
    ~OptimizeConst() override = default;

    // The recorded replacement of `node`, or null when it has none.
    static ExprBase* getReplacement(TreeBase* node);

    void visit(UNOP* n) override;
    void visit(BINOP* n) override;
    void visit(CJUMP* n) override;
    void visit(CALL* n) override;
    void visit(MEM* n) override;
    void visit(MOVE* n) override;
    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    void bind(ExprBase* node, ExprBase* value);
    void fold(BINOP* n);
    ExprBase* simplify(BINOP* n);
    void forgetTemps();
    void forgetStaleFacts();
    void noteCalls(ExprBase* n, std::initializer_list<ExprBase*> parts);

    SUBPROG* subprog;
    bool keepFacts = false;
    std::vector<TEMP*> boundTemps;  // temporaries that carry facts now
    std::vector<StmtSlot> leaves;
    // The expressions walked so far that call a function somewhere inside,
    // so that simplifying a deep expression asks its operand in constant
    // time instead of walking it again at every level.
    std::unordered_set<const ExprBase*> withCalls;
};

} // namespace ICR

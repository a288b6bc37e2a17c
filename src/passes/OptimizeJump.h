// Jump optimization over one subprogram: a conditional jump between two
// constants becomes an unconditional jump to the label the comparison
// selects, references to each label are counted, and regular labels that
// nothing references any more are freed.
#pragma once

#include <ostream>
#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "StmtLeaves.h"

namespace ICR {

class VORNICR_API OptimizeJump : public AllVisitor {
public:
    // On every label of the subprogram.
    class LABELAnnotation : public TreeAnnotation {
    public:
        ~LABELAnnotation() override = default;
        LABEL* replacement = nullptr;  // where references are redirected
        int count = 0;                 // references met in the current sweep
    };
    // On a CJUMP whose two operands are constants.
    class CJUMPAnnotation : public TreeAnnotation {
    public:
        ~CJUMPAnnotation() override = default;
        JUMP* jump = nullptr;  // the jump that takes the CJUMP's place
        int direction = 0;     // 1: to the true label, -1: to the false label
    };

    explicit OptimizeJump(SUBPROG* subprog);
    ~OptimizeJump() override = default;

    // One line per label this pass freed, in ascending id order.
    void reportOptimizedOut(std::ostream& out) const;

    void visit(JUMP* n) override;
    void visit(CJUMP* n) override;
    void visit(NAME* n) override;
    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    enum Phase { REWRITE, FINAL };

    LABEL* reference(LABEL* l);
    void evaluate(CJUMP* n);
    void freeDeadLabels();

    SUBPROG* subprog;
    bool changed = false;
    Phase phase = REWRITE;
    std::vector<StmtSlot> leaves;
    std::vector<unsigned> optimizedOut;  // ids of the freed labels
};

} // namespace ICR

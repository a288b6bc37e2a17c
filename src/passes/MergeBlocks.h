// Gathers, for one subprogram, what merging a label into the label that
// jumps to it would need: how often each label is referenced, whether only
// by unconditional jumps, and its first referrer. Changes nothing.
#pragma once

#include <list>
#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "StmtLeaves.h"

namespace ICR {

class VORNICR_API MergeBlocks : public AllVisitor {
public:
    // On each referenced label.
    class LABELAnnotation : public TreeAnnotation {
    public:
        ~LABELAnnotation() override = default;
        LABEL* referrer = nullptr;  // label whose statements held the first reference
        JUMP* jump = nullptr;       // that reference, when it was an unconditional jump
        bool onlyJumps = true;      // every reference so far is an unconditional jump
        int count = 0;              // references met
    };

    explicit MergeBlocks(SUBPROG* subprog);
    ~MergeBlocks() override = default;

    // Each referenced label once, in the order of first reference.
    const std::list<LABEL*>& getReferenced() const { return referenced; }

    void visit(JUMP* n) override;
    void visit(CJUMP* n) override;
    void visit(NAME* n) override;
    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    void record(LABEL* l, bool byJump, JUMP* jump);

    SUBPROG* subprog;
    std::list<LABEL*> referenced;
    LABEL* currentLabel = nullptr;
    std::vector<StmtSlot> leaves;
};

} // namespace ICR

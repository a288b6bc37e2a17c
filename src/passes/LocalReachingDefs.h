// Reaching definitions inside each label of one subprogram, used for one
// rewrite: a conditional jump that tests a temporary holding the result of
// a comparison against 0 or 1 becomes a jump on the comparison itself.
//
// A label is straight-line code, and every MOVE to a temporary kills all
// the others to it: what reaches a statement is, for each temporary, its
// last MOVE before the statement, alone. So the facts are not stored as a
// set per statement (which costs the number of temporaries times the
// number of statements) but as one sorted list of the label's MOVEs that
// each statement's annotation points into; the sets are made on request.
#pragma once

#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "Set.h"
#include "StmtLeaves.h"

namespace ICR {

class VORNICR_API LocalReachingDefs : public AllVisitor {
public:
    // The MOVEs to temporaries of one label, ordered by temporary (by
    // address) and, for each temporary, by position in execution order.
    // Positions count the label's MOVEs, EXPs and jumps from 0.
    class LabelDefs : public TreeAnnotation {
    public:
        struct Def {
            TEMP* temp;
            unsigned position;
            MOVE* move;
        };
        ~LabelDefs() override = default;
        // The last MOVE to `t` before `position`; null when there is none.
        MOVE* lastBefore(TEMP* t, unsigned position) const;
        // Every temporary's last MOVE before `position`.
        Set allBefore(unsigned position) const;
        // The MOVEs to `t` other than `except`.
        Set othersTo(TEMP* t, MOVE* except) const;

        ArenaVector<Def> defs;
    };

    // On each EXP, JUMP and CJUMP.
    class StmtAnnotation : public TreeAnnotation {
    public:
        ~StmtAnnotation() override = default;
        // The MOVE to `t` that reaches the statement's start; null when none.
        MOVE* reachingDef(TEMP* t) const { return labelDefs->lastBefore(t, position); }
        Set inSet() const { return labelDefs->allBefore(position); }       // MOVEs reaching the start
        Set outSet() const { return labelDefs->allBefore(position + 1); }  // MOVEs reaching the end

        const LabelDefs* labelDefs = nullptr;
        unsigned position = 0;
        StmtBase* replacement = nullptr;  // statement to take this one's place
    };
    // On each MOVE.
    class MoveAnnotation : public StmtAnnotation {
    public:
        ~MoveAnnotation() override = default;
        Set genSet() const;   // the MOVE itself when it assigns a TEMP
        Set killSet() const;  // the label's other MOVEs to the same TEMP

        MOVE* move = nullptr;
    };

    explicit LocalReachingDefs(SUBPROG* subprog);
    ~LocalReachingDefs() override = default;

    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    void generate();
    void rewrite();
    StmtBase* replacementFor(CJUMP* jump);

    SUBPROG* subprog;
    std::vector<StmtSlot> leaves;
};

} // namespace ICR

// Reaching definitions inside each label of one subprogram, used for one
// rewrite: a conditional jump that tests a temporary holding the result of
// a comparison against 0 or 1 becomes a jump on the comparison itself.
#pragma once

#include <vector>

#include "../ir/Visitor.h"
#include "Set.h"
#include "StmtLeaves.h"

namespace ICR {

class LocalReachingDefs : public AllVisitor {
public:
    // On each EXP, JUMP and CJUMP.
    class StmtAnnotation : public TreeAnnotation {
    public:
        ~StmtAnnotation() override = default;
        Set inSet;                        // MOVEs of the label reaching the start
        Set outSet;                       // MOVEs of the label reaching the end
        StmtBase* replacement = nullptr;  // statement to take this one's place
    };
    // On each MOVE.
    class MoveAnnotation : public StmtAnnotation {
    public:
        ~MoveAnnotation() override = default;
        Set genSet;   // the MOVE itself when it assigns a TEMP
        Set killSet;  // the label's other MOVEs to the same TEMP
    };
    // On each TEMP assigned in the label being processed.
    class TempAnnotation : public TreeAnnotation {
    public:
        ~TempAnnotation() override = default;
        Set defSet;  // the label's MOVEs to this TEMP
    };

    explicit LocalReachingDefs(SUBPROG* subprog);
    ~LocalReachingDefs() override = default;

    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    enum Phase { GENERATE, KILL, ITERATE, REWRITE };

    void forgetTemps();
    void generate();
    void kill();
    void iterate();
    void step(StmtBase* stmt);
    void rewrite();
    StmtBase* replacementFor(CJUMP* jump);
    // The one MOVE of `defs` that assigns `t`; null when none or several.
    MOVE* uniqueDef(const Set& defs, TEMP* t);

    SUBPROG* subprog;
    LABEL* currentLabel = nullptr;
    StmtBase* predecessorStmt = nullptr;
    Phase phase = GENERATE;
    bool stable = true;
    std::vector<StmtSlot> leaves;
    std::vector<TEMP*> annotatedTemps;
};

} // namespace ICR

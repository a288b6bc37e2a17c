// Which temporaries are live before and after each statement and at the
// entry and exit of each label of one subprogram. The results stay behind as
// annotations: memory-access optimization and dead-statement removal read
// them, and the assembly emitter consults a statement's inSet when present.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "Set.h"
#include "StmtLeaves.h"

namespace ICR {

// Facts about one leaf statement (never a SEQ).
class VORNICR_API LivenessAnnotation : public TreeAnnotation {
public:
    ~LivenessAnnotation() override = default;

    // Debug listing of the four facts on standard output.
    void print() const;

    Set inSet;                 // live before the statement
    Set outSet;                // live after the statement
    Set useSet;                // read by the statement
    TEMP* defTemp = nullptr;   // assigned by the statement (a MOVE to a TEMP)
    bool removable = false;    // its work has been folded elsewhere
};

// Facts about one label (basic block).
class VORNICR_API LabelLivenessAnnotation : public TreeAnnotation {
public:
    ~LabelLivenessAnnotation() override = default;

    Set inSet;                     // live at entry
    Set defSet;                    // assigned anywhere in the label
    Set outSet;                    // live at exit
    ArenaList<LABEL*> successors;  // labels control can reach from the end
    StmtBase* lastJump = nullptr;  // last JUMP or CJUMP met
};

// Runs to completion in its constructor; only the annotations survive it.
class VORNICR_API LivenessAnalysis : public AllVisitor {
public:
    explicit LivenessAnalysis(SUBPROG* subprog);
    ~LivenessAnalysis() override = default;

    // The walk for uses: every TEMP met is read by the current statement.
    void visit(TEMP* n) override;
    // A label whose address is taken may be reached by a computed jump.
    void visit(NAME* n) override;
    using AllVisitor::visit;

private:
    enum Phase { LOCAL, ACROSS_LABELS, FINAL };

    void analyseLabel(LABEL* label);
    void collect(StmtBase* stmt);
    void collectMove(MOVE* move);
    void iterateLocally();
    bool localStep(LivenessAnnotation* stmt);
    void addComputedJumpTargets();
    void solveAcrossLabels();
    void propagateFinal(LABEL* label);
    void walkUses(ExprBase* e) { e->accept(this); }

    SUBPROG* subprog;
    LivenessAnnotation* currentStmt = nullptr;
    LivenessAnnotation* successorStmt = nullptr;
    LabelLivenessAnnotation* currentLabel = nullptr;
    Phase phase = LOCAL;
    bool stable = true;

    // Working data of the pass (heap, gone with the object).
    std::vector<LABEL*> labels;                         // ascending id
    std::unordered_map<LABEL*, LabelLivenessAnnotation*> labelFacts;
    std::vector<LABEL*> addressTaken;                   // first reference order
    std::unordered_set<LABEL*> addressTakenSeen;
    std::vector<LABEL*> computedJumpers;                // labels with a computed jump
    std::vector<StmtSlot> leaves;
    std::vector<LivenessAnnotation*> leafFacts;         // facts of `leaves` that take part
};

} // namespace ICR

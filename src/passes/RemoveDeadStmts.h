// Removes assignments to temporaries whose value is never read afterwards,
// by the liveness facts that LivenessAnalysis left on the statements.
#pragma once

#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "StmtLeaves.h"

namespace ICR {

class VORNICR_API RemoveDeadStmts : public AllVisitor {
public:
    explicit RemoveDeadStmts(SUBPROG* subprog);
    ~RemoveDeadStmts() override = default;

    void visit(MOVE* n) override;
    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    bool isDead(MOVE* n) const;

    SUBPROG* subprog;
    bool dead = false;  // set by a dead MOVE, consumed by the SEQ that holds it
    std::vector<StmtSlot> leaves;
};

} // namespace ICR

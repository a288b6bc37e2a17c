// Folds an address computation into the memory access that uses it: after
// t := BINOP(op, a, b), a MOVE one or two statements later that reads or
// writes MEM(t) gets the BINOP itself as its address, so that the emitters
// can use an addressing mode; the defining MOVE goes when t is not needed
// any more. Reads the facts of LivenessAnalysis.
#pragma once

#include <vector>

#include "../ir/Export.h"
#include "../ir/Visitor.h"
#include "StmtLeaves.h"

namespace ICR {

class VORNICR_API OptimizeMemAccess : public AllVisitor {
public:
    explicit OptimizeMemAccess(SUBPROG* subprog);
    ~OptimizeMemAccess() override = default;

    void visit(MEM* n) override;
    void visit(LABEL* n) override;
    using AllVisitor::visit;

private:
    enum Phase { ANALYSE, CLEAN };

    void analyse(StmtBase* stmt);
    MOVE* definitionOf(TEMP* t) const;
    bool middleInterferes(MOVE* def, BINOP* address) const;
    bool stillReads(TEMP* t) const;
    void clean();

    SUBPROG* subprog;
    LABEL* currentLabel = nullptr;
    // The window over the most recent statements: a MOVE, or null for a
    // jump or an EXP.
    MOVE* lastMove = nullptr;
    MOVE* previousMove = nullptr;
    StmtBase* lastStmt = nullptr;  // the statement that filled lastMove's place
    MOVE* currentMove = nullptr;
    Phase phase = ANALYSE;
    std::vector<StmtSlot> leaves;
};

} // namespace ICR

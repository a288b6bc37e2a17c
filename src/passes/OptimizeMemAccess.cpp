#include "OptimizeMemAccess.h"

#include "../ir/TreeSurgery.h"

#include "ExprQueries.h"
#include "LivenessAnalysis.h"

namespace ICR {

namespace {

LivenessAnnotation* factsOf(StmtBase* s) {
    return s ? dynamic_cast<LivenessAnnotation*>(s->getAnnotation()) : nullptr;
}

bool isTempOrConst(ExprBase* e) {
    return e->getNodeType() == NODE_TEMP || e->getNodeType() == NODE_CONST;
}

bool assigns(StmtBase* s, ExprBase* e) {
    return s && s->getNodeType() == NODE_MOVE && static_cast<MOVE*>(s)->getDst() == e;
}

// Whether statement `s` reads temporary `t` anywhere.
bool stmtReads(StmtBase* s, TEMP* t) {
    switch (s->getNodeType()) {
    case NODE_MOVE: {
        MOVE* m = static_cast<MOVE*>(s);
        return readsTemp(m->getSrc(), t) || (m->getDst() != t && readsTemp(m->getDst(), t));
    }
    case NODE_EXP: return readsTemp(static_cast<EXP*>(s)->getExpr(), t);
    case NODE_JUMP: return readsTemp(static_cast<JUMP*>(s)->getExpr(), t);
    case NODE_CJUMP:
        return readsTemp(static_cast<CJUMP*>(s)->getLeft(), t) ||
               readsTemp(static_cast<CJUMP*>(s)->getRight(), t);
    default: return false;
    }
}

} // namespace

OptimizeMemAccess::OptimizeMemAccess(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    phase = ANALYSE;
    subprog->accept(this);
    phase = CLEAN;
    subprog->accept(this);
}

// The window starts empty in every label: the statements that end one label
// need not run just before those that start the next.
void OptimizeMemAccess::visit(LABEL* n) {
    currentLabel = n;
    collectLeaves(n, leaves);
    if (phase == CLEAN) {
        clean();
        return;
    }
    lastMove = previousMove = currentMove = nullptr;
    lastStmt = nullptr;
    for (const StmtSlot& slot : leaves) analyse(slot.stmt);
}

void OptimizeMemAccess::analyse(StmtBase* stmt) {
    switch (stmt->getNodeType()) {
    case NODE_MOVE: {
        currentMove = static_cast<MOVE*>(stmt);
        if (currentMove->getDst()->getNodeType() == NODE_MEM) currentMove->getDst()->accept(this);
        if (currentMove->getSrc()->getNodeType() == NODE_MEM) currentMove->getSrc()->accept(this);
        previousMove = lastMove;
        lastMove = currentMove;
        currentMove = nullptr;
        break;
    }
    case NODE_CJUMP:
    case NODE_EXP:
    case NODE_JUMP:
        previousMove = lastMove;
        lastMove = nullptr;
        break;
    default:
        return;  // a NOP does not move the window
    }
    lastStmt = stmt;
}

MOVE* OptimizeMemAccess::definitionOf(TEMP* t) const {
    if (assigns(lastMove, t)) return lastMove;
    if (assigns(previousMove, t)) return previousMove;
    return nullptr;
}

// With one statement between the definition and the access, that statement
// must not change an operand of the address nor read the temporary whose
// definition may go.
bool OptimizeMemAccess::middleInterferes(MOVE* def, BINOP* address) const {
    if (def != previousMove || !lastStmt) return false;
    TEMP* t = static_cast<TEMP*>(def->getDst());
    return assigns(lastStmt, address->getLeft()) || assigns(lastStmt, address->getRight()) ||
           stmtReads(lastStmt, t);
}

// Whether the current MOVE reads t other than as the address of a MEM that
// stands directly on one of its sides (those are all folded).
bool OptimizeMemAccess::stillReads(TEMP* t) const {
    auto foldedHere = [t](ExprBase* e) {
        return e->getNodeType() == NODE_MEM && static_cast<MEM*>(e)->getExpr() == t;
    };
    ExprBase* dst = currentMove->getDst();
    ExprBase* src = currentMove->getSrc();
    if (dst != t && !foldedHere(dst) && readsTemp(dst, t)) return true;
    return !foldedHere(src) && readsTemp(src, t);
}

void OptimizeMemAccess::visit(MEM* n) {
    if (phase != ANALYSE || !currentMove || n->getExpr()->getNodeType() != NODE_TEMP) return;
    TEMP* t = static_cast<TEMP*>(n->getExpr());
    MOVE* def = definitionOf(t);
    if (!def || def->getSrc()->getNodeType() != NODE_BINOP) return;
    BINOP* address = static_cast<BINOP*>(def->getSrc());
    if (!isTempOrConst(address->getLeft()) || !isTempOrConst(address->getRight())) return;
    // t := t + 4 computes from the old t; where the definition stays, the
    // access would see the new one.
    if (address->getLeft() == t || address->getRight() == t) return;
    ExprBase* src = currentMove->getSrc();
    if (src->getNodeType() == NODE_NAME && static_cast<NAME*>(src)->isLabelRef()) return;
    if (middleInterferes(def, address)) return;
    LivenessAnnotation* useFacts = factsOf(currentMove);
    const bool reassigned = currentMove->getDst() == t;
    const bool deadAfter = useFacts && !useFacts->outSet.contains(t);
    LivenessAnnotation* defFacts = factsOf(def);
    // The return temporary is read at the return label, which liveness
    // does not see.
    if (defFacts && (reassigned || deadAfter) && t != subprog->getReturnTemp() && !stillReads(t))
        defFacts->removable = true;
    // A copy of its own: the definition may stay, and another access may
    // fold the same address; an operator has one place in the tree.
    TreeSurgery::replaceExpr(n, new BINOP(address->getDataType(), address->getOp(), address->getLeft(),
                                          address->getRight()));
}

void OptimizeMemAccess::clean() {
    for (const StmtSlot& slot : leaves) {
        LivenessAnnotation* facts = factsOf(slot.stmt);
        if (!slot.parent || !facts || !facts->removable) continue;
        if (slot.isLeft)
            TreeSurgery::replaceLeft(slot.parent, nullptr);
        else
            TreeSurgery::replaceRight(slot.parent, nullptr);
    }
}

} // namespace ICR

/*
 * Gives statement nodes and LABEL their visitor dispatch, child replacement and block building.
 * Each class needs its own accept, since the type of `this` there picks the visit overload; the
 * replace methods all pass the child field to one shared helper.
 */
#include "Stmt.h"

#include "TypeFacts.h"
#include "Visitor.h"

namespace ICR {

void CJUMP::accept(VisitorBase* v) { v->visit(this); }
void JUMP::accept(VisitorBase* v) { v->visit(this); }
void EXP::accept(VisitorBase* v) { v->visit(this); }
void MOVE::accept(VisitorBase* v) { v->visit(this); }
void SEQ::accept(VisitorBase* v) { v->visit(this); }
void NOP::accept(VisitorBase* v) { v->visit(this); }
void LABEL::accept(VisitorBase* v) { v->visit(this); }

BinopKind CJUMP::notRel(BinopKind op) {
    return binopFacts(op).negation;
}

void CJUMP::replaceLeft(ExprBase* e) { detail::replaceChild(left, e); }
void CJUMP::replaceRight(ExprBase* e) { detail::replaceChild(right, e); }
void CJUMP::replaceIfTrue(LABEL* l) { detail::replaceChild(ifTrue, l); }
void CJUMP::replaceIfFalse(LABEL* l) { detail::replaceChild(ifFalse, l); }
void JUMP::replaceExpr(ExprBase* e) { detail::replaceChild(expr, e); }
void JUMP::replaceTarget(LABEL* l) { detail::replaceChild(target, l); }
void EXP::replaceExpr(ExprBase* e) { detail::replaceChild(expr, e); }
void MOVE::replaceDst(ExprBase* e) { detail::replaceChild(dst, e); }
void MOVE::replaceSrc(ExprBase* e) { detail::replaceChild(src, e); }
void SEQ::replaceLeft(StmtBase* s) { detail::replaceChild(left, s); }
void SEQ::replaceRight(StmtBase* s) { detail::replaceChild(right, s); }

// Only the node type of `s` itself is looked at, so a jump nested in a SEQ leaves lastStmtDone
// unset. The flag does not stop later appends, and `s` must not be null.
void LABEL::addStmt(StmtBase* s) {
    stmts.push_back(s);
    hasStmts = true;
    NodeType t = s->getNodeType();
    if (t == NODE_JUMP || t == NODE_CJUMP) lastStmtDone = true;
}

} // namespace ICR

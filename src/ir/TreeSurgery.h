// The one door to the private tree-rewriting operations of the node
// classes, for the passes and emitters that rewrite trees. It is not part
// of the installed interface: a front end builds trees, the library's own
// components rewrite them.
#pragma once

#include <vector>

#include "SUBPROG.h"

namespace ICR {

class TreeSurgery {
public:
    static void replaceLeft(BINOP* b, ExprBase* e) { b->replaceLeft(e); }
    static void replaceRight(BINOP* b, ExprBase* e) { b->replaceRight(e); }
    static void replaceExpr(UNOP* u, ExprBase* e) { u->replaceExpr(e); }
    // Entry i replaces argument i unless it is null; the count never changes.
    static void replaceArgs(CALL* c, const std::vector<ExprBase*>& v) { c->replaceArgs(v); }
    static void replaceLabelRef(NAME* n, LABEL* l) { n->replaceLabelRef(l); }
    static void replaceExpr(MEM* m, ExprBase* e) { m->replaceExpr(e); }

    static void replaceLeft(CJUMP* c, ExprBase* e) { c->replaceLeft(e); }
    static void replaceRight(CJUMP* c, ExprBase* e) { c->replaceRight(e); }
    static void replaceIfTrue(CJUMP* c, LABEL* l) { c->replaceIfTrue(l); }
    static void replaceIfFalse(CJUMP* c, LABEL* l) { c->replaceIfFalse(l); }
    static void replaceExpr(JUMP* j, ExprBase* e) { j->replaceExpr(e); }
    static void replaceTarget(JUMP* j, LABEL* l) { j->replaceTarget(l); }
    static void replaceExpr(EXP* x, ExprBase* e) { x->replaceExpr(e); }
    static void replaceDst(MOVE* m, ExprBase* e) { m->replaceDst(e); }
    static void replaceSrc(MOVE* m, ExprBase* e) { m->replaceSrc(e); }
    static void replaceLeft(SEQ* s, StmtBase* t) { s->replaceLeft(t); }
    static void replaceRight(SEQ* s, StmtBase* t) { s->replaceRight(t); }

    // Splices copies of [first, last) into `l` before `pos`; the flags stay.
    template <class It>
    static void insert(LABEL* l, LABEL::StmtList::const_iterator pos, It first, It last) {
        l->insert(pos, first, last);
    }
    // Makes `only` the label's whole statement list; the flags stay.
    static void replaceStmts(LABEL* l, StmtBase* only) { l->stmts.assign(1, only); }
    static void replaceReturnLabel(SUBPROG* s, LABEL* l) { s->replaceReturnLabel(l); }
};

} // namespace ICR

/*
 * Implements the expression nodes' visitor dispatch, child replacement and longer constructors.
 * Each accept passes this with its own class, which selects the matching visit overload. Children
 * are exchanged through detail::replaceChild, and a MEM keeps no state of its own but uses that of
 * the temporary it addresses through.
 */
#include "Expr.h"

#include "Stmt.h"
#include "Visitor.h"

namespace ICR {

void BINOP::accept(VisitorBase* v) { v->visit(this); }
void UNOP::accept(VisitorBase* v) { v->visit(this); }
void TEMP::accept(VisitorBase* v) { v->visit(this); }
void BUF_TEMP::accept(VisitorBase* v) { v->visit(this); }
void CALL::accept(VisitorBase* v) { v->visit(this); }
void CONST::accept(VisitorBase* v) { v->visit(this); }
void NAME::accept(VisitorBase* v) { v->visit(this); }
void MEM::accept(VisitorBase* v) { v->visit(this); }

void BINOP::replaceLeft(ExprBase* e) { detail::replaceChild(left, e); }
void BINOP::replaceRight(ExprBase* e) { detail::replaceChild(right, e); }
void UNOP::replaceExpr(ExprBase* e) { detail::replaceChild(expr, e); }

// Only the three pointer casts preserve an lvalue, and only over an operand that is one itself;
// nested casts are followed recursively.
bool UNOP::isLValue() const {
    if (!expr || !expr->isLValue()) return false;
    return op == CONV22_PCHAR || op == CONV23_PINT || op == CONV24_PUINT;
}

CALL::CALL(DataType t, const char* name, const std::vector<ExprBase*>& args)
    : ExprBase(t), functionName(name), args(args.begin(), args.end()) {}
CALL::CALL(DataType t, const char* name) : ExprBase(t), functionName(name) {}
CALL::CALL(DataType t, TEMP* fp, const std::vector<ExprBase*>& args)
    : ExprBase(t), functionPointer(fp), args(args.begin(), args.end()) {}
CALL::CALL(DataType t, TEMP* fp) : ExprBase(t), functionPointer(fp) {}

// Pairs by position up to the shorter list, and a null keeps the old argument: {null, x} given to
// three arguments replaces just the second.
void CALL::replaceArgs(const std::vector<ExprBase*>& v) {
    size_t count = args.size();
    for (size_t i = 0; i < count && i < v.size(); ++i)
        if (v[i]) detail::replaceChild(args[i], v[i]);
}

NAME::NAME(unsigned id, NameKind k, const char* s)
    : ExprBase(POINTER), id(id), kind(k), declaredLocal(false), stringValue(s) {}

NAME::NAME(LABEL* l)
    : ExprBase(POINTER), id(l->getId()), kind(LABEL_REF), declaredLocal(false), labelRef(l) {}

// Takes the constant's own type instead of POINTER, because this NAME is used by value.
NAME::NAME(unsigned id, CONST* c)
    : ExprBase(c->getDataType()), id(id), kind(STATIC_DATA_REF), declaredLocal(false) {
    list.push_back(c);
}

NAME::NAME(unsigned id, const std::list<ExprBase*>& elems)
    : ExprBase(POINTER), id(id), kind(CONST_ARRAY_REF), declaredLocal(false),
      list(elems.begin(), elems.end()) {}

void NAME::replaceLabelRef(LABEL* l) {
    detail::replaceChild(labelRef, l);
    // The id repeats the label's, as in the constructor, so it has to follow the reference; l must
    // not be null.
    id = l->getId();
}

void MEM::replaceExpr(ExprBase* e) {
    if (e) detail::replaceChild(expr, e);
}

static TEMP* addressTemp(ExprBase* e) {
    // A null expression gets a type that matches neither test, so it ends in null as well.
    NodeType t = e ? e->getNodeType() : NODE_EXPR_BASE;
    return t == NODE_TEMP || t == NODE_BUF_TEMP ? static_cast<TEMP*>(e) : nullptr;
}

bool MEM::setState(TempState s) {
    TEMP* t = addressTemp(expr);
    if (t) t->setState(s);
    return t != nullptr;
}

// An address that is not a plain temporary counts as permanent, and setState returns false for it.
TempState MEM::getState() const {
    TEMP* t = addressTemp(expr);
    return t ? t->getState() : PERMANENT_TEMP;
}

} // namespace ICR

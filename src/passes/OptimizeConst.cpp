#include "OptimizeConst.h"

#include "../ir/TreeSurgery.h"

#include "ConstArith.h"

namespace ICR {

namespace {

using ExprAnnotation = OptimizeConst::ExprAnnotation;

ExprAnnotation* factsOf(TreeBase* n) { return dynamic_cast<ExprAnnotation*>(n->getAnnotation()); }

bool isTemp(ExprBase* e) {
    return e->getNodeType() == NODE_TEMP || e->getNodeType() == NODE_BUF_TEMP;
}

bool isConst(ExprBase* e) { return e->getNodeType() == NODE_CONST; }

} // namespace

OptimizeConst::OptimizeConst(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    forgetStaleFacts();
    subprog->accept(this);
}

OptimizeConst::OptimizeConst(SUBPROG* subprog, LABEL* label)
    : AllVisitor(nullptr), subprog(subprog), keepFacts(true) {
    forgetStaleFacts();
    label->accept(this);
}

ExprBase* OptimizeConst::getReplacement(TreeBase* node) {
    ExprAnnotation* a = factsOf(node);
    return a ? a->replacement : nullptr;
}

// Facts left by an earlier run (a one-label run keeps them) describe the end
// of some label, not the start of the next one walked here.
void OptimizeConst::forgetStaleFacts() {
    for (TEMP* t : subprog->getAllTemps())
        if (factsOf(t)) bind(t, nullptr);
}

void OptimizeConst::bind(ExprBase* node, ExprBase* value) {
    if (!value) {
        if (ExprAnnotation* a = factsOf(node)) {
            for (ExprBase* dependent : a->dependents)
                if (ExprAnnotation* d = factsOf(dependent)) d->replacement = nullptr;
            a->dependents.clear();
        }
        node->setAnnotation(nullptr, true);
        return;
    }
    ExprAnnotation* fact = new ExprAnnotation;
    fact->replacement = value;
    if (isTemp(value)) {
        ExprAnnotation* v = factsOf(value);
        if (!v) {
            v = new ExprAnnotation;
            value->setAnnotation(v, true);
            boundTemps.push_back(static_cast<TEMP*>(value));
        }
        v->dependents.push_back(node);
    }
    node->setAnnotation(fact, true);
    if (isTemp(node)) boundTemps.push_back(static_cast<TEMP*>(node));
}

// Only the temporaries that received facts need forgetting, which keeps the
// end of a label independent of the number of temporaries.
void OptimizeConst::forgetTemps() {
    for (TEMP* t : boundTemps) bind(t, nullptr);
    boundTemps.clear();
}

void OptimizeConst::visit(LABEL* n) {
    collectLeaves(n, leaves);
    for (const StmtSlot& slot : leaves) slot.stmt->accept(this);
    if (!keepFacts) forgetTemps();
}

// Replacements are constants, temporaries or operands already walked, so
// what the parts of `n` hold is known once they are in place.
void OptimizeConst::noteCalls(ExprBase* n, std::initializer_list<ExprBase*> parts) {
    for (ExprBase* part : parts)
        if (part && withCalls.count(part)) {
            withCalls.insert(n);
            return;
        }
}

void OptimizeConst::visit(UNOP* n) {
    AllVisitor::visit(n);
    if (ExprBase* r = getReplacement(n->getExpr())) TreeSurgery::replaceExpr(n, r);
    noteCalls(n, {n->getExpr()});
}

void OptimizeConst::visit(BINOP* n) {
    AllVisitor::visit(n);
    if (ExprBase* r = getReplacement(n->getLeft())) TreeSurgery::replaceLeft(n, r);
    if (ExprBase* r = getReplacement(n->getRight())) TreeSurgery::replaceRight(n, r);
    noteCalls(n, {n->getLeft(), n->getRight()});
    fold(n);
}

void OptimizeConst::visit(CJUMP* n) {
    AllVisitor::visit(n);
    if (ExprBase* r = getReplacement(n->getLeft())) TreeSurgery::replaceLeft(n, r);
    if (ExprBase* r = getReplacement(n->getRight())) TreeSurgery::replaceRight(n, r);
}

void OptimizeConst::visit(CALL* n) {
    AllVisitor::visit(n);
    std::vector<ExprBase*> replacements;
    replacements.reserve(n->getArgs().size());
    for (ExprBase* arg : n->getArgs()) replacements.push_back(getReplacement(arg));
    TreeSurgery::replaceArgs(n, replacements);
    withCalls.insert(n);
}

void OptimizeConst::visit(MEM* n) {
    AllVisitor::visit(n);
    TreeSurgery::replaceExpr(n, getReplacement(n->getExpr()));
    noteCalls(n, {n->getExpr()});
}

// A temporary is bound only to a value of its own type: a MOVE between
// types converts, and the converted value is not the source's.
void OptimizeConst::visit(MOVE* n) {
    AllVisitor::visit(n);
    if (ExprBase* r = getReplacement(n->getSrc())) TreeSurgery::replaceSrc(n, r);
    ExprBase* dst = n->getDst();
    ExprBase* src = n->getSrc();
    bind(dst, nullptr);
    if (isTemp(dst) && (isConst(src) || isTemp(src)) && dst->getDataType() == src->getDataType())
        bind(dst, src);
}

void OptimizeConst::fold(BINOP* n) {
    ExprBase* left = n->getLeft();
    ExprBase* right = n->getRight();
    if (isConst(left) && isConst(right))
        bind(n, foldConsts(n->getDataType(), n->getOp(), static_cast<CONST*>(left),
                           static_cast<CONST*>(right)));
    else if (isConst(left) || isConst(right))
        bind(n, simplify(n));
    else
        bind(n, nullptr);
}

// x + 0, x - 0, x * 1, x / 1 give x (when x has the BINOP's type, so the
// value keeps its meaning); x * 0, x AND 0, x OR 1 and the certain MOD
// results give a constant, unless evaluating x calls a function.
ExprBase* OptimizeConst::simplify(BINOP* n) {
    const bool constLeft = isConst(n->getLeft());
    CONST* c = static_cast<CONST*>(constLeft ? n->getLeft() : n->getRight());
    ExprBase* x = constLeft ? n->getRight() : n->getLeft();
    const DataType type = n->getDataType();
    if (type == VOID || constForm(c->getDataType()) == OTHER_FORM) return nullptr;
    const bool floating = constForm(type) == FLOATING_FORM;
    const bool zero = floating ? c->getFValue() == 0.0 : c->getIValue() == 0;
    const bool one = floating ? c->getFValue() == 1.0 : c->getIValue() == 1;
    const bool keepsX = x->getDataType() == type;
    const bool dropsX = withCalls.count(x) == 0;
    switch (n->getOp()) {
    case PLUS: return zero && keepsX ? x : nullptr;
    case MINUS: return zero && !constLeft && keepsX ? x : nullptr;
    case MUL:
        if (one && keepsX) return x;
        return zero && dropsX ? makeConst(INT_S, 0) : nullptr;
    case DIV: return one && !constLeft && keepsX ? x : nullptr;
    case MOD:
        if (floating || !dropsX) return nullptr;
        return (zero && constLeft) || (one && !constLeft) ? makeConst(INT_S, 0) : nullptr;
    case AND: return zero && dropsX ? makeConst(INT_S, 0) : nullptr;
    case OR: return one && dropsX ? makeConst(INT_S, 1) : nullptr;
    default: return nullptr;
    }
}

} // namespace ICR

#include "Visitor.h"

#include "SeqWalk.h"

#include <vector>

namespace ICR {

AllVisitor::AllVisitor(TreeBase* root) {
    if (root) root->accept(this);
}

void AllVisitor::visit(UNOP* n) { n->getExpr()->accept(this); }
void AllVisitor::visit(TEMP*) {}
void AllVisitor::visit(NOP*) {}
void AllVisitor::visit(CONST*) {}
void AllVisitor::visit(BUF_TEMP*) {}
void AllVisitor::visit(MEM* n) { n->getExpr()->accept(this); }
void AllVisitor::visit(EXP* n) { n->getExpr()->accept(this); }

void AllVisitor::visit(BINOP* n) {
    n->getLeft()->accept(this);
    n->getRight()->accept(this);
}

void AllVisitor::visit(CALL* n) {
    if (n->getFunctionPointer()) n->getFunctionPointer()->accept(this);
    for (ExprBase* arg : n->getArgs()) arg->accept(this);
}

// A label reference is not followed: labels are reached through their
// subprogram only.
void AllVisitor::visit(NAME* n) {
    for (ExprBase* e : n->getList()) e->accept(this);
}

void AllVisitor::visit(MOVE* n) {
    n->getDst()->accept(this);
    n->getSrc()->accept(this);
}

// The SEQs below `n` are not visited one by one (that would recurse once
// per link of a chain); each is announced to afterSeq once its parts are.
void AllVisitor::visit(SEQ* n) {
    walkSeqTree(n, [this](StmtBase* s) { s->accept(this); }, [this](SEQ* q) { afterSeq(q); });
}

void AllVisitor::visit(JUMP* n) {
    if (n->getKind() == DIRECT_EXPR) n->getExpr()->accept(this);
}

void AllVisitor::visit(CJUMP* n) {
    n->getLeft()->accept(this);
    n->getRight()->accept(this);
}

void AllVisitor::visit(LABEL* n) {
    if (!n->containsStmts()) return;
    for (StmtBase* s : n->getStmts()) s->accept(this);
}

// Walks a copy of the label table, so labels that visits add or remove do
// not change which labels this walk reaches.
void AllVisitor::visit(SUBPROG* n) {
    std::vector<LABEL*> labels;
    labels.reserve(n->getAllLabels().size());
    for (auto& entry : n->getAllLabels()) labels.push_back(entry.second);
    for (LABEL* l : labels) l->accept(this);
    if (n->getReturnTemp()) n->getReturnTemp()->accept(this);
}

} // namespace ICR

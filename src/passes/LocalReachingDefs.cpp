#include "LocalReachingDefs.h"

namespace ICR {

namespace {

using StmtAnnotation = LocalReachingDefs::StmtAnnotation;
using MoveAnnotation = LocalReachingDefs::MoveAnnotation;
using TempAnnotation = LocalReachingDefs::TempAnnotation;

template <class A>
A* annotationOf(TreeBase* n) { return dynamic_cast<A*>(n->getAnnotation()); }

bool isOperandLeaf(ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_TEMP: case NODE_BUF_TEMP: case NODE_CONST: case NODE_NAME: return true;
    default: return false;
    }
}

TEMP* assignedTemp(MOVE* m) {
    return m->getDst()->getNodeType() == NODE_TEMP ? static_cast<TEMP*>(m->getDst()) : nullptr;
}

} // namespace

LocalReachingDefs::LocalReachingDefs(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    subprog->accept(this);
}

void LocalReachingDefs::visit(LABEL* n) {
    currentLabel = n;
    forgetTemps();
    collectLeaves(n, leaves);
    if (leaves.empty()) return;
    generate();
    kill();
    iterate();
    rewrite();
}

// Definitions of the previous label mean nothing here. Only temporaries that
// this pass annotated are visited, so a label costs nothing per temporary of
// the subprogram.
void LocalReachingDefs::forgetTemps() {
    for (TEMP* t : annotatedTemps) t->setAnnotation(nullptr, true);
    annotatedTemps.clear();
}

// Every statement starts from fresh facts, so that a second run never sees
// definitions that are no longer in the tree.
void LocalReachingDefs::generate() {
    phase = GENERATE;
    for (const StmtSlot& slot : leaves) {
        StmtBase* s = slot.stmt;
        if (!takesPartInDataFlow(s)) continue;
        if (s->getNodeType() != NODE_MOVE) {
            s->setAnnotation(new StmtAnnotation, true);
            continue;
        }
        MOVE* move = static_cast<MOVE*>(s);
        MoveAnnotation* facts = new MoveAnnotation;
        move->setAnnotation(facts, true);
        TEMP* t = assignedTemp(move);
        if (!t) continue;
        facts->genSet.insert(move);
        TempAnnotation* defs = annotationOf<TempAnnotation>(t);
        if (!defs) {
            defs = new TempAnnotation;
            t->setAnnotation(defs, true);
            annotatedTemps.push_back(t);
        }
        defs->defSet.insert(move);
    }
}

void LocalReachingDefs::kill() {
    phase = KILL;
    for (const StmtSlot& slot : leaves) {
        if (slot.stmt->getNodeType() != NODE_MOVE) continue;
        MOVE* move = static_cast<MOVE*>(slot.stmt);
        MoveAnnotation* facts = annotationOf<MoveAnnotation>(move);
        if (facts->genSet.size() == 0) continue;
        facts->killSet.unite(annotationOf<TempAnnotation>(assignedTemp(move))->defSet);
        facts->killSet.remove(move);
    }
}

void LocalReachingDefs::iterate() {
    phase = ITERATE;
    do {
        stable = true;
        predecessorStmt = nullptr;
        for (const StmtSlot& slot : leaves)
            if (takesPartInDataFlow(slot.stmt)) step(slot.stmt);
    } while (!stable);
    predecessorStmt = nullptr;
}

void LocalReachingDefs::step(StmtBase* stmt) {
    StmtAnnotation* facts = annotationOf<StmtAnnotation>(stmt);
    if (predecessorStmt) {
        const unsigned before = facts->inSet.size();
        facts->inSet.unite(annotationOf<StmtAnnotation>(predecessorStmt)->outSet);
        if (facts->inSet.size() != before) stable = false;
    }
    Set out = facts->inSet;
    if (MoveAnnotation* move = dynamic_cast<MoveAnnotation*>(facts)) {
        out.subtract(move->killSet);
        out.unite(move->genSet);
    }
    if (out != facts->outSet) {
        facts->outSet = out;
        stable = false;
    }
    predecessorStmt = stmt;
}

// Only a jump that is a child of a SEQ can be put in place.
void LocalReachingDefs::rewrite() {
    phase = REWRITE;
    for (const StmtSlot& slot : leaves) {
        if (slot.stmt->getNodeType() != NODE_CJUMP) continue;
        StmtAnnotation* facts = annotationOf<StmtAnnotation>(slot.stmt);
        facts->replacement = replacementFor(static_cast<CJUMP*>(slot.stmt));
        if (!facts->replacement || !slot.parent) continue;
        if (slot.isLeft)
            slot.parent->replaceLeft(facts->replacement);
        else
            slot.parent->replaceRight(facts->replacement);
    }
}

MOVE* LocalReachingDefs::uniqueDef(const Set& defs, TEMP* t) {
    MOVE* found = nullptr;
    for (TreeBase* d : defs) {
        MOVE* move = static_cast<MOVE*>(d);
        if (move->getDst() != t) continue;
        if (found) return nullptr;
        found = move;
    }
    return found;
}

// CJUMP(EQ/NE, t, CONST 0/1) after t := BINOP(rel, a, b), with a and b
// unchanged since, tests the relation itself. The negated forms are used
// only for integer operands: with a NaN both a relation and its negation
// are false.
StmtBase* LocalReachingDefs::replacementFor(CJUMP* jump) {
    ExprBase* left = jump->getLeft();
    ExprBase* right = jump->getRight();
    const BinopKind rel = jump->getRelOp();
    if (left->getNodeType() != NODE_TEMP || right->getNodeType() != NODE_CONST) return nullptr;
    if (rel != EQ && rel != NE) return nullptr;
    StmtAnnotation* facts = annotationOf<StmtAnnotation>(jump);
    MOVE* def = uniqueDef(facts->inSet, static_cast<TEMP*>(left));
    if (!def || def->getSrc()->getNodeType() != NODE_BINOP) return nullptr;
    BINOP* test = static_cast<BINOP*>(def->getSrc());
    const BinopKind op = test->getOp();
    if (op < EQ || op > GE || !isOperandLeaf(test->getLeft()) || !isOperandLeaf(test->getRight()))
        return nullptr;
    const Set& defIn = annotationOf<StmtAnnotation>(def)->inSet;
    for (ExprBase* operand : {test->getLeft(), test->getRight()}) {
        if (operand->getNodeType() != NODE_TEMP) continue;
        TEMP* t = static_cast<TEMP*>(operand);
        if (uniqueDef(defIn, t) != uniqueDef(facts->inSet, t)) return nullptr;
    }
    const long long value = static_cast<CONST*>(right)->getIValue();
    if (value != 0 && value != 1) return nullptr;
    const bool negate = (rel == EQ) == (value == 0);
    if (negate && (test->getLeft()->isFloatType() || test->getRight()->isFloatType())) return nullptr;
    return new CJUMP(negate ? CJUMP::notRel(op) : op, test->getLeft(), test->getRight(),
                     jump->getIfTrue(), jump->getIfFalse());
}

} // namespace ICR

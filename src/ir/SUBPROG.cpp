/*
 * Builds a function's labels, temporaries and local names, numbering each kind with its own
 * counter and recording it in the subprogram's containers. Temporaries cycle between use and a
 * pool: freeTemp puts them in, getTemp looks there before making a new one. The matching getName
 * forms ask the name index first and add a name only on a miss.
 */
#include "SUBPROG.h"

#include "Visitor.h"

namespace ICR {

SUBPROG::SUBPROG(DataType returnType, const char* name) : name(name), returnType(returnType) {
    // Counters start at 0, so the prologue is label 0, the epilogue label 1 and the return
    // temporary, if there is one, temporary 0.
    startLabel = createNewLabel(PROLOGUE_LABEL);
    startLabel->setComment("prologue");
    returnLabel = createNewLabel(EPILOGUE_LABEL);
    returnLabel->setComment("epilogue");
    if (returnType != VOID) {
        returnTemp = new TEMP(createTempId(), returnType, RETURN_TEMP);
        returnTemp->setComment("return temp");
        allTemps.push_back(returnTemp);
    }
}

void SUBPROG::accept(VisitorBase* v) { v->visit(this); }

TEMP* SUBPROG::getTemp(DataType t, unsigned size, TempState state) {
    // The pool is ordered by node address, so the first match is the lowest-addressed one, not the
    // one freed last.
    for (auto it = freeTemps.begin(); it != freeTemps.end(); ++it) {
        TEMP* pooled = *it;
        bool isBuffer = pooled->getNodeType() == NODE_BUF_TEMP;
        if (pooled->getDataType() != t || isBuffer != (size != 0)) continue;
        // Sizes must be equal: a freed 32-byte buffer does not serve a request for 16.
        if (isBuffer && static_cast<BUF_TEMP*>(pooled)->getArraySize() != size) continue;
        freeTemps.erase(it);
        pooled->setState(IN_USE_TEMP);
        return pooled;
    }
    TEMP* fresh = size == 0 ? new TEMP(createTempId(), t) : new BUF_TEMP(createTempId(), size);
    fresh->setState(state);
    allTemps.push_back(fresh);
    return fresh;
}

TEMP* SUBPROG::getArgTemp(DataType t) {
    TEMP* arg = new TEMP(createTempId(), t, ARGUMENT_TEMP);
    allTemps.push_back(arg);
    allArgTemps.push_back(arg);
    return arg;
}

void SUBPROG::freeTemp(TEMP* t) {
    // Besides keeping return, argument and permanent temporaries out of the pool, this makes a
    // second free do nothing.
    if (t->getState() != IN_USE_TEMP) return;
    t->setState(AVAILABLE_TEMP);
    freeTemps.insert(t);
}

void SUBPROG::freeAllTemps() {
    for (TEMP* t : allTemps) freeTemp(t);
}

LABEL* SUBPROG::createNewLabel(LabelKind k) {
    LABEL* l = new LABEL(createLabelId(), k);
    addLabel(l);
    return l;
}

void SUBPROG::freeDeadLabel(LABEL* l) {
    labels.erase(l->getId());
    if (l == returnLabel) returnLabel = nullptr;
    l->freeNode();
}

void SUBPROG::replaceReturnLabel(LABEL* l) {
    if (returnLabel) returnLabel->freeNode();
    returnLabel = l;
}

NAME* SUBPROG::getName(LABEL* l) { return new NAME(l); }

NAME* SUBPROG::getName(CONST* c) {
    if (NAME* found = nameIndex.findConst(c)) return found;
    return addLocalName(new NAME(createNameId(), c));
}

NAME* SUBPROG::getName(const std::list<ExprBase*>& elems) {
    if (NAME* found = nameIndex.findList(elems)) return found;
    return addLocalName(new NAME(createNameId(), elems));
}

NAME* SUBPROG::getName(NameKind k, const char* s) {
    if (NAME* found = nameIndex.findKindText(k, s)) return found;
    return addLocalName(new NAME(createNameId(), k, s));
}

// The list and the index must grow together and in the same order, because the index keeps the
// first name stored under a key.
NAME* SUBPROG::addLocalName(NAME* n) {
    n->setDeclaredLocal();
    allLocalNames.push_back(n);
    nameIndex.add(n);
    return n;
}

} // namespace ICR

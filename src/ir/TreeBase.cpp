/*
 * Shares annotation replacement among nodes and answers type questions from the data type table.
 */
#include "TreeBase.h"

#include "TypeFacts.h"

namespace ICR {

// Pure virtual destructors still need bodies, because derived destructors call them.
TreeAnnotation::~TreeAnnotation() {}
ExprBase::~ExprBase() {}
StmtBase::~StmtBase() {}

void TreeBase::setAnnotation(TreeAnnotation* a, bool owned) {
    if (owned && annotation && annotation != a) delete annotation;
    annotation = a;
}

unsigned ExprBase::sizeOfDataType(DataType t) {
    return dataTypeFacts(t).size;
}

bool ExprBase::isIntegerDataType(DataType t) {
    return dataTypeFacts(t).typeClass == INTEGER_CLASS;
}

} // namespace ICR

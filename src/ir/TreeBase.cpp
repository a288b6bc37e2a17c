#include "TreeBase.h"

namespace ICR {

TreeAnnotation::~TreeAnnotation() {}
ExprBase::~ExprBase() {}
StmtBase::~StmtBase() {}

void TreeBase::setAnnotation(TreeAnnotation* a, bool owned) {
    if (owned && annotation && annotation != a) delete annotation;
    annotation = a;
}

unsigned ExprBase::sizeOfDataType(DataType t) {
    static const unsigned kSizes[] = {1, 4, 8, 1, 4, 8, 4, 8, 4, 0};
    return static_cast<unsigned>(t) < sizeof kSizes / sizeof kSizes[0] ? kSizes[t] : 0;
}

bool ExprBase::isIntegerDataType(DataType t) {
    return static_cast<unsigned>(t) <= INT64_S;
}

} // namespace ICR

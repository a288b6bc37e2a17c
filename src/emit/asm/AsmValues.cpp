// What a value is, as C sees it: 8-bit storage (temporaries, memory, call
// results, constants) is read as a byte and promoted; an operator's result
// is always a whole 32-bit value of type int or unsigned, whatever data
// type the node declares, and only a conversion with a cast narrows it.
#include "AsmModel.h"

#include "../../ir/TypeFacts.h"

namespace ICR {

namespace {

bool isOperator(ExprBase* e) {
    NodeType k = e->getNodeType();
    return k == NODE_BINOP || k == NODE_UNOP;
}

} // namespace

// The cast a conversion operator stands for in 32-bit code: a narrowing
// to a byte or a whole register of either signedness. Floating and 64-bit
// conversions are never translated, and a conversion without a cast lets
// the promoted operand pass (KEEP).
DecompileASM::Conversion DecompileASM::conversionOf(UnopKind op) {
    if (op < CONV4_INT || op >= MAX_UNOP) return NOT_A_CONVERSION;
    const ConversionFact& fact = conversionFact(op);
    const DataTypeFacts& to = dataTypeFacts(fact.to);
    if (!fact.casts || to.typeClass == FLOATING_CLASS || to.size == 8) return KEEP;
    if (to.size == 1) return to.isSigned ? TO_SCHAR : TO_UCHAR;
    return to.isSigned ? TO_INT : TO_UINT;
}

bool DecompileASM::isNarrow(ExprBase* e) {
    return dataTypeFacts(e->getDataType()).size == 1 && !isOperator(e);
}

bool DecompileASM::holdsUnsigned(ExprBase* e) {
    if (e->getNodeType() == NODE_BINOP) {
        auto* b = static_cast<BINOP*>(e);
        BinopKind op = b->getOp();
        if (binopFacts(op).isRelation || op == AND || op == OR) return false;
        if (op == LSHIFT || op == RSHIFT) return holdsUnsigned(b->getLeft());
        return holdsUnsigned(b->getLeft()) || holdsUnsigned(b->getRight());
    }
    if (e->getNodeType() == NODE_UNOP) {
        auto* u = static_cast<UNOP*>(e);
        switch (conversionOf(u->getOp())) {
        case NOT_A_CONVERSION: return u->getOp() != NOT && holdsUnsigned(u->getExpr());
        case KEEP: return holdsUnsigned(u->getExpr());
        case TO_UINT: return true;
        default: return false;
        }
    }
    const DataTypeFacts& f = dataTypeFacts(e->getDataType());
    return !f.isSigned && f.size >= 4 && (f.typeClass == INTEGER_CLASS || f.typeClass == POINTER_CLASS);
}

} // namespace ICR

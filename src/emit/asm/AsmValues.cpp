// What a value is, as C sees it: 8-bit storage (temporaries, memory, call
// results, constants) is read as a byte and promoted; an operator's result
// is always a whole 32-bit value of type int or unsigned, whatever data
// type the node declares, and only a conversion with a cast narrows it.
#include "DecompileASM.h"

namespace ICR {

namespace {

// The cast each conversion operator stands for (KEEP: none, the promoted
// operand passes through).
const DecompileASM::Conversion conversions[] = {
    DecompileASM::NOT_A_CONVERSION, DecompileASM::NOT_A_CONVERSION, DecompileASM::NOT_A_CONVERSION,
    DecompileASM::NOT_A_CONVERSION,
    DecompileASM::TO_INT,     // 4
    DecompileASM::KEEP,       // 5
    DecompileASM::TO_UCHAR,   // 6
    DecompileASM::TO_SCHAR,   // 7
    DecompileASM::KEEP, DecompileASM::KEEP, DecompileASM::KEEP, DecompileASM::KEEP, DecompileASM::KEEP, // 8-12
    DecompileASM::KEEP, DecompileASM::KEEP,   // 13, 14: floating, never translated
    DecompileASM::TO_UCHAR,   // 15
    DecompileASM::TO_SCHAR,   // 16
    DecompileASM::TO_UINT,    // 17
    DecompileASM::TO_INT,     // 18
    DecompileASM::KEEP,       // 19
    DecompileASM::TO_INT,     // 20
    DecompileASM::TO_UINT,    // 21
    DecompileASM::TO_UINT, DecompileASM::TO_UINT, DecompileASM::TO_UINT, // 22-24: pointers
    DecompileASM::KEEP,       // 25: 64-bit, never translated
    DecompileASM::TO_SCHAR,   // 26
    DecompileASM::TO_UCHAR,   // 27
    DecompileASM::KEEP,       // 28: 64-bit, never translated
};
static_assert(sizeof conversions / sizeof conversions[0] == MAX_UNOP, "one entry per UnopKind");

bool isOperator(ExprBase* e) {
    NodeType k = e->getNodeType();
    return k == NODE_BINOP || k == NODE_UNOP;
}

} // namespace

DecompileASM::Conversion DecompileASM::conversionOf(UnopKind op) {
    return (op >= 0 && op < MAX_UNOP) ? conversions[op] : NOT_A_CONVERSION;
}

bool DecompileASM::isNarrow(ExprBase* e) {
    DataType t = e->getDataType();
    return (t == CHAR_U || t == CHAR_S) && !isOperator(e);
}

bool DecompileASM::holdsUnsigned(ExprBase* e) {
    if (e->getNodeType() == NODE_BINOP) {
        auto* b = static_cast<BINOP*>(e);
        BinopKind op = b->getOp();
        if ((op >= EQ && op <= GE) || op == AND || op == OR) return false;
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
    DataType t = e->getDataType();
    return t == INT_U || t == POINTER || t == INT64_U;
}

} // namespace ICR

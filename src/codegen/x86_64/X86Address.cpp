// Memory operands and names. An address is folded into the operand where
// x86 allows it: a stack buffer as [rbp - offset], data of the unit as
// symbol[rip], a pointer plus a constant as [base + disp], a pointer plus
// an integer as [base + index]; anything else is computed into a register.
// Data outside the unit is reached through its GOT entry, which the
// position-independent executables of plain gcc require.
#include "../../ir/TypeFacts.h"
#include "X86Lowering.h"

namespace ICR {

namespace {

bool fitsDisplacement(long long v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The C type of an operand, known without generating its code.
DataType staticType(ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_BUF_TEMP: return POINTER;
    case NODE_NAME: {
        NameKind k = static_cast<NAME*>(e)->getKind();
        return k == STATIC_DATA_REF || k == EXTERN_DATA_REF ? e->getDataType() : POINTER;
    }
    case NODE_UNOP: {
        auto* u = static_cast<UNOP*>(e);
        if (u->getOp() == NOT) return INT_S;
        if (u->getOp() <= BITWISE_NOT) return promotedType(staticType(u->getExpr()));
        const ConversionFact& fact = conversionFact(u->getOp());
        return fact.casts ? fact.to : staticType(u->getExpr());
    }
    default: return e->getDataType();
    }
}

bool isDataAddress(NameKind k) { return k == CONST_ARRAY_REF || k == DATA_ARRAY_REF || k == STRINGLIT_REF; }

} // namespace

MachineOperand X86Lowering::address(ExprBase* a, DataType t) {
    MachineOperand m;
    m.kind = MachineOperand::MEM;
    if (!foldAddress(a, m)) {
        m = MachineOperand();
        m.kind = MachineOperand::MEM;
        m.reg = inReg(convert(valueOf(a), POINTER));
    }
    m.width = static_cast<uint8_t>(t == VOID ? 0 : dataTypeBytes(t, TARGET_X86_64));
    return m;
}

// Fills `m` (a MEM operand) with the address `a` when it folds; false
// leaves `m` for the caller to fill from a register.
bool X86Lowering::foldAddress(ExprBase* a, MachineOperand& m) {
    switch (a->getNodeType()) {
    case NODE_BUF_TEMP: {
        auto* b = static_cast<BUF_TEMP*>(a);
        auto found = bufferSlots.find(b);
        int slot = found != bufferSlots.end() ? found->second
                                              : bufferSlots[b] = f.newSlot((b->getArraySize() + 15) / 16 * 16, 16);
        m.setSlot(slot);
        return true;
    }
    case NODE_NAME: {
        auto* n = static_cast<NAME*>(a);
        if (!isDataAddress(n->getKind())) return false;
        m.symbol = f.symbol(host.nameSymbol(n));
        return true;
    }
    case NODE_BINOP: break;
    default: return false;
    }
    auto* b = static_cast<BINOP*>(a);
    ExprBase* l = b->getLeft();
    ExprBase* r = b->getRight();
    bool plus = b->getOp() == PLUS;
    if (!plus && b->getOp() != MINUS) return false;
    if (plus && staticType(l) != POINTER) std::swap(l, r);
    if (staticType(l) != POINTER || staticType(r) == POINTER || staticType(r) == FLOAT || staticType(r) == DOUBLE)
        return false;
    if (r->getNodeType() == NODE_CONST) {
        long long k = constant(static_cast<CONST*>(r)).value;
        if (!plus) k = -k;
        if (!fitsDisplacement(k)) return false;
        MachineOperand base = m;
        if (!foldAddress(l, base) || !fitsDisplacement(base.value + k)) {
            base = m;
            base.reg = inReg(convert(operandOf(l), POINTER));
        }
        m = base;
        m.value += k;
        return true;
    }
    if (!plus) return false;
    // A symbol cannot take an index register beside rip.
    MachineOperand base = m;
    if (!foldAddress(l, base) || base.hasSymbol()) {
        base = m;
        base.reg = inReg(convert(operandOf(l), POINTER));
    }
    Val index = operandOf(r);
    DataType wide = index.type == INT_U || index.type == CHAR_U ? INT64_U : INT64_S;
    m = base;
    m.index = inReg(convert(index, index.type == INT64_U || index.type == INT64_S ? index.type : wide));
    m.scale = 1;
    return true;
}

MachineOperand X86Lowering::symbolMem(const std::string& text, DataType t) {
    MachineOperand m;
    m.kind = MachineOperand::MEM;
    m.symbol = f.symbol(text);
    m.width = static_cast<uint8_t>(t == VOID ? 0 : dataTypeBytes(t, TARGET_X86_64));
    return m;
}

// Where a variable named by `n` lives: the unit's own static data by its
// symbol, an external variable at the address its GOT entry holds.
MachineOperand X86Lowering::nameLocation(NAME* n, DataType t) {
    if (n->getKind() != EXTERN_DATA_REF) return symbolMem(host.nameSymbol(n), t);
    MachineOperand m;
    m.kind = MachineOperand::MEM;
    m.reg = inReg(gotEntry(host.nameSymbol(n)));
    m.width = static_cast<uint8_t>(dataTypeBytes(t, TARGET_X86_64));
    return m;
}

X86Lowering::Val X86Lowering::nameValue(NAME* n) {
    DataType t = n->getDataType();
    switch (n->getKind()) {
    case STATIC_DATA_REF:
    case EXTERN_DATA_REF: return load(nameLocation(n, t), t);
    case EXTERN_ADDRESS_REF: return gotEntry(host.nameSymbol(n));
    case SUBPROG_REF:
        if (!host.isLocalFunction(n->getStringValue().c_str())) return gotEntry(host.nameSymbol(n));
        break;
    default: break;
    }
    int r = newReg(POINTER);
    emit(X_LEA, {reg(r, POINTER), symbolMem(host.nameSymbol(n), VOID)});
    return regVal(r, POINTER);
}

X86Lowering::Val X86Lowering::gotEntry(const std::string& symbol) {
    int r = newReg(POINTER);
    emit(X_MOV, {reg(r, POINTER), symbolMem(symbol + "@GOTPCREL", POINTER)});
    return regVal(r, POINTER);
}

} // namespace ICR

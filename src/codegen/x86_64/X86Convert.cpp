// Conversions between the data types, as C converts: integers truncate or
// extend by the source's sign, floating values truncate toward zero, and
// the unsigned 64-bit ones take the long way round the signed instructions.
#include "../../ir/TypeFacts.h"
#include "X86Lowering.h"

namespace ICR {

namespace {

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }
bool is64(DataType t) { return t == INT64_U || t == INT64_S || t == POINTER; }


const unsigned long long TWO_TO_63_DOUBLE = 0x43E0000000000000ULL;
const unsigned long long TWO_TO_63_FLOAT = 0x5F000000ULL;

} // namespace

X86Lowering::Val X86Lowering::convertType(Val v, DataType to) {
    DataType from = v.type;
    if (from == to || to == VOID || static_cast<unsigned>(to) >= DATATYPE_COUNT) return v;
    if (isFloating(to)) return toFloating(v, to);
    if (v.imm && !isFloating(from)) return immVal(integerInType(v.value, to), to);
    return toInteger(v, to);
}

// Into an integer type or a pointer.
X86Lowering::Val X86Lowering::toInteger(Val v, DataType to) {
    DataType from = v.type;
    int x = newReg(to);
    if (isFloating(from)) {
        int op = from == FLOAT ? X_CVTTSS2SI : X_CVTTSD2SI;
        if (to == INT64_U) return floatToUint64(v);
        // An unsigned int takes the low half of the 64-bit conversion.
        bool wide = is64(to) || to == INT_U;
        emit(op, {MachineOperand::regOp(x, wide ? 8 : 4), reg(inReg(v), from)});
        if (to == CHAR_U || to == CHAR_S) return convert(regVal(x, INT_S), to);
        return regVal(x, to);
    }
    int r = inReg(v);
    switch (to) {
    case CHAR_U:
    case CHAR_S:
        emit(to == CHAR_U ? X_MOVZX : X_MOVSX, {reg(x, to), MachineOperand::regOp(r, 1)});
        return regVal(x, to);
    case INT_U:
    case INT_S: return regVal(r, to); // the low half, as it is
    default:
        if (is64(from)) return regVal(r, to);
        if (from == INT_U) emit(X_ZEXT32, {MachineOperand::regOp(x, 4), MachineOperand::regOp(r, 4)});
        else emit(X_MOVSXD, {MachineOperand::regOp(x, 8), MachineOperand::regOp(r, 4)});
        return regVal(x, to);
    }
}

X86Lowering::Val X86Lowering::toFloating(Val v, DataType to) {
    DataType from = v.type;
    int x = newReg(to);
    if (isFloating(from)) {
        emit(to == DOUBLE ? X_CVTSS2SD : X_CVTSD2SS, {reg(x, to), reg(inReg(v), from)});
        return regVal(x, to);
    }
    if (from == INT64_U) return uint64ToFloat(v, to);
    int op = to == FLOAT ? X_CVTSI2SS : X_CVTSI2SD;
    // An unsigned int converts exactly as the 64-bit value it extends to;
    // an 8-bit value is already extended to 32 bits.
    if (from == INT_U) v = convert(v, INT64_U);
    unsigned width = is64(v.type) ? 8 : 4;
    emit(op, {reg(x, to), MachineOperand::regOp(inReg(v), width)});
    return regVal(x, to);
}

// Below 2^63 the signed conversion is right; above, the value less 2^63
// converts and the top bit goes back in.
X86Lowering::Val X86Lowering::floatToUint64(Val v) {
    DataType from = v.type;
    int value = inReg(v);
    int x = newReg(INT64_U);
    int limit = newReg(from);
    MachineOperand limitMem = symbolMem(host.poolConstant(from == FLOAT ? TWO_TO_63_FLOAT : TWO_TO_63_DOUBLE,
                                                          from == FLOAT ? 4 : 8), from);
    emit(from == FLOAT ? X_MOVSS : X_MOVSD, {reg(limit, from), limitMem});
    emit(from == FLOAT ? X_UCOMISS : X_UCOMISD, {reg(value, from), reg(limit, from)});
    int big = internalBlock();
    int done = internalBlock();
    jumpToBlock(X_JCC + CC_AE, big);
    int op = from == FLOAT ? X_CVTTSS2SI : X_CVTTSD2SI;
    emit(op, {reg(x, INT64_U), reg(value, from)});
    jumpToBlock(X_JMP, done);
    startBlock(big);
    int reduced = copyOf(regVal(value, from));
    emit(from == FLOAT ? X_SUBSS : X_SUBSD, {reg(reduced, from), reg(limit, from)});
    emit(op, {reg(x, INT64_U), reg(reduced, from)});
    int top = newReg(INT64_U);
    emit(X_MOVABS, {reg(top, INT64_U), MachineOperand::imm(static_cast<long long>(0x8000000000000000ULL))});
    emit(X_XOR, {reg(x, INT64_U), reg(top, INT64_U)});
    jumpToBlock(X_JMP, done);
    startBlock(done);
    return regVal(x, INT64_U);
}

// A value with the top bit set is halved (keeping its lowest bit, so that
// it rounds as the whole value would), converted and doubled.
X86Lowering::Val X86Lowering::uint64ToFloat(Val v, DataType to) {
    int value = inReg(v);
    int x = newReg(to);
    int op = to == FLOAT ? X_CVTSI2SS : X_CVTSI2SD;
    emit(X_TEST, {reg(value, INT64_U), reg(value, INT64_U)});
    int big = internalBlock();
    int done = internalBlock();
    jumpToBlock(X_JCC + CC_S, big);
    emit(op, {reg(x, to), reg(value, INT64_U)});
    jumpToBlock(X_JMP, done);
    startBlock(big);
    int half = copyOf(regVal(value, INT64_U));
    emit(X_SHR, {reg(half, INT64_U), MachineOperand::imm(1)});
    int low = copyOf(regVal(value, INT64_U));
    emit(X_AND, {reg(low, INT64_U), MachineOperand::imm(1)});
    emit(X_OR, {reg(half, INT64_U), reg(low, INT64_U)});
    emit(op, {reg(x, to), reg(half, INT64_U)});
    emit(to == FLOAT ? X_ADDSS : X_ADDSD, {reg(x, to), reg(x, to)});
    jumpToBlock(X_JMP, done);
    startBlock(done);
    return regVal(x, to);
}

} // namespace ICR

// Expressions: each node's value in a virtual register (or an immediate),
// computed in the type the C text computes it in.
#include <cstring>
#include <utility>

#include "../../ir/TypeFacts.h"
#include "X86Lowering.h"

namespace ICR {

namespace {

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }
bool is64(DataType t) { return t == INT64_U || t == INT64_S || t == POINTER; }
bool isUnsigned(DataType t) { return t == INT_U || t == INT64_U || t == POINTER || t == CHAR_U; }
bool fitsImmediate(long long v) { return v >= INT32_MIN && v <= INT32_MAX; }


// The two-address operation of an integer operator, by BinopKind.
const int INT_OPS[MAX_BINOP] = {X_ADD, X_SUB, X_IMUL, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                X_SHL, X_SAR, X_AND, X_OR, X_XOR};
// The scalar SSE operation of a floating operator: [op][FLOAT, DOUBLE].
const int FLOAT_OPS[4][2] = {{X_ADDSS, X_ADDSD}, {X_SUBSS, X_SUBSD}, {X_MULSS, X_MULSD}, {X_DIVSS, X_DIVSD}};
// The condition of an integer relation (EQ to GE): [relation][unsigned].
const X86Cond INT_CONDS[6][2] = {{CC_E, CC_E},   {CC_NE, CC_NE}, {CC_L, CC_B},
                                 {CC_LE, CC_BE}, {CC_G, CC_A},   {CC_GE, CC_AE}};
// The relation that holds with the operands swapped.
const BinopKind MIRRORED[6] = {EQ, NE, GT, GE, LT, LE};

} // namespace

// ---- values of the leaves

X86Lowering::Val X86Lowering::valueOf(ExprBase* e, NodeType n) {
    switch (n) {
    case NODE_TEMP: return regVal(tempReg(static_cast<TEMP*>(e)), e->getDataType());
    case NODE_BUF_TEMP: {
        int r = newReg(POINTER);
        emit(X_LEA, {MachineOperand::regOp(r, 8), address(e, VOID)});
        return regVal(r, POINTER);
    }
    case NODE_CONST: return constant(static_cast<CONST*>(e));
    case NODE_NAME: return nameValue(static_cast<NAME*>(e));
    case NODE_MEM: {
        auto* m = static_cast<MEM*>(e);
        return load(address(m->getExpr(), m->getDataType()), m->getDataType());
    }
    case NODE_UNOP: return lowerUnop(static_cast<UNOP*>(e));
    case NODE_BINOP: return lowerBinop(static_cast<BINOP*>(e));
    case NODE_CALL: return lowerCall(static_cast<CALL*>(e));
    default: return immVal(0, INT_S);
    }
}

// A BINOP or CALL standing as an operand has its node's own type: the
// flattened C text narrows it into a temporary of that type.
X86Lowering::Val X86Lowering::operandOf(ExprBase* e, NodeType n) {
    Val v = valueOf(e, n);
    if ((n == NODE_BINOP || n == NODE_CALL) && e->getDataType() != VOID) return convert(v, e->getDataType());
    return v;
}

// A floating constant is loaded from the pool; a pointer one is its value,
// or 0 for the null pointer.
X86Lowering::Val X86Lowering::otherConstant(CONST* c) {
    DataType t = c->getDataType();
    if (isFloating(t)) {
        double d = c->getFValue();
        int r = newReg(t);
        MachineOperand m;
        if (t == FLOAT) {
            float v = static_cast<float>(d);
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            m = symbolMem(host.poolConstant(bits, 4), t);
        } else {
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            m = symbolMem(host.poolConstant(bits, 8), t);
        }
        emit(t == FLOAT ? X_MOVSS : X_MOVSD, {reg(r, t), m});
        return regVal(r, t);
    }
    return immVal(static_cast<long long>(reinterpret_cast<uintptr_t>(c->getPValue()) ? c->getIValue() : 0), t);
}

// A load widens an 8-bit value to 32 bits and a 32-bit one clears the
// upper half; floating values go to an xmm register.
X86Lowering::Val X86Lowering::load(const MachineOperand& mem, DataType t) {
    int r = newReg(t);
    MachineOperand m = mem;
    m.width = static_cast<uint8_t>(dataTypeBytes(t, TARGET_X86_64));
    int op = t == CHAR_U ? X_MOVZX : t == CHAR_S ? X_MOVSX : t == FLOAT ? X_MOVSS : t == DOUBLE ? X_MOVSD : X_MOV;
    emit(op, {reg(r, t), m});
    return regVal(r, t);
}

// A copy of a constant or a floating value (copyOf, copyInto). A 64-bit
// constant beyond 32 bits takes movabs; a narrower one is written as the
// instruction's width reads it.
void X86Lowering::copyOtherInto(int r, const Val& v) {
    DataType t = v.type == VOID ? INT_S : v.type;
    if (isFloating(t)) {
        emit(X_MOVAPS, {reg(r, t), reg(inReg(v), t)});
    } else if (v.imm) {
        long long value = is64(t) ? v.value : static_cast<int>(v.value);
        emit(fitsImmediate(value) ? X_MOV : X_MOVABS, {reg(r, t), MachineOperand::imm(value)});
    } else {
        emit(X_MOV, {reg(r, t), reg(static_cast<int>(v.value), t)});
    }
}

// A constant for the second place of an instruction (source()): an
// immediate when it fits in 32 bits (an instruction sign-extends it), a
// register otherwise.
MachineOperand X86Lowering::immediateSource(const Val& v) {
    long long value = v.value;
    if (!is64(v.type)) value = static_cast<int>(value);
    if (fitsImmediate(value)) return MachineOperand::imm(value);
    return reg(copyOf(v), v.type);
}

int X86Lowering::floatZero(DataType t) {
    int r = newReg(t);
    emit(X_FZERO, {reg(r, t)});
    return r;
}

// ---- binary operators

X86Lowering::Val X86Lowering::lowerBinop(BINOP* b, const Val& into) {
    BinopKind op = b->getOp();
    if (op == AND || op == OR) return logical(op, operandOf(b->getLeft()), b->getRight());
    Val l = operandOf(b->getLeft());
    Val r = operandOf(b->getRight());
    if (op >= EQ && op <= GE) return relation(op, l, r);
    if (op == LSHIFT || op == RSHIFT) return shift(op, l, r);
    if ((op == PLUS || op == MINUS) && (l.type == POINTER || r.type == POINTER)) return pointerArithmetic(op, l, r);
    DataType t = commonType(l.type, r.type);
    if (isFloating(t)) return floatArithmetic(op, l, r, t);
    if (op == DIV || op == MOD) return divide(op, l, r, t);
    return arithmetic(op, l, r, t, into);
}

int X86Lowering::integerOperation(BinopKind op) { return static_cast<unsigned>(op) < MAX_BINOP ? INT_OPS[op] : -1; }

// Into the MOVE's destination `into` when it has the operation's type and
// the right operand is not the destination itself (its old value is still
// to be read); the left one was read already when it is copied there.
X86Lowering::Val X86Lowering::arithmetic(BinopKind op, Val l, Val r, DataType t, const Val& into) {
    if (integerOperation(op) < 0) return immVal(0, t);
    int x;
    if (into.type == t && (r.imm || r.value != into.value)) {
        x = static_cast<int>(into.value);
        copyInto(x, convert(l, t));
    } else {
        x = copyOf(convert(l, t));
    }
    emit(integerOperation(op), {reg(x, t), source(convert(r, t))});
    return regVal(x, t);
}

X86Lowering::Val X86Lowering::floatArithmetic(BinopKind op, Val l, Val r, DataType t) {
    int x = copyOf(convert(l, t));
    int y = inReg(convert(r, t));
    if (op > DIV) return regVal(x, t);
    emit(FLOAT_OPS[op][t == DOUBLE], {reg(x, t), reg(y, t)});
    return regVal(x, t);
}

// The dividend goes to rax, extended into rdx (by sign, or zeroed); the
// quotient comes back in rax, the remainder in rdx.
X86Lowering::Val X86Lowering::divide(BinopKind op, Val l, Val r, DataType t) {
    int divisor = inReg(convert(r, t));
    MachineOperand rax = reg(RAX, t), rdx = reg(RDX, t);
    emit(X_MOV, {rax, source(convert(l, t))});
    if (isUnsigned(t)) emit(X_ZERO, {reg(RDX, INT_S)});
    else emit(is64(t) ? X_CQO : X_CDQ);
    emit(isUnsigned(t) ? X_DIV : X_IDIV, {reg(divisor, t)});
    int x = newReg(t);
    emit(X_MOV, {reg(x, t), op == DIV ? rax : rdx});
    return regVal(x, t);
}

// The left operand's promoted type decides; a variable count goes to cl.
X86Lowering::Val X86Lowering::shift(BinopKind op, Val l, Val r) {
    DataType t = promotedType(l.type);
    int x = copyOf(convert(l, t));
    int kind = op == LSHIFT ? X_SHL : isUnsigned(t) ? X_SHR : X_SAR;
    if (r.imm) {
        emit(kind, {reg(x, t), MachineOperand::imm(r.value & (is64(t) ? 63 : 31))});
    } else {
        DataType ct = promotedType(r.type);
        emit(X_MOV, {reg(RCX, ct), reg(inReg(convert(r, ct)), ct)});
        emit(kind, {reg(x, t), MachineOperand::regOp(RCX, 1)});
    }
    return regVal(x, t);
}

// Pointers are byte addresses: an integer is widened by its own sign and
// added; two pointers subtract to an int64.
X86Lowering::Val X86Lowering::pointerArithmetic(BinopKind op, Val l, Val r) {
    if (op == PLUS && l.type != POINTER) std::swap(l, r);
    if (op == MINUS && l.type == POINTER && r.type == POINTER) {
        int x = copyOf(l);
        emit(X_SUB, {reg(x, POINTER), source(r)});
        return regVal(x, INT64_S);
    }
    DataType wide = isUnsigned(promotedType(r.type)) && !is64(r.type) ? INT64_U : INT64_S;
    int x = copyOf(convert(l, POINTER));
    emit(op == PLUS ? X_ADD : X_SUB, {reg(x, POINTER), source(convert(r, is64(r.type) ? r.type : wide))});
    return regVal(x, POINTER);
}

// && and || read their right operand only when C does. Every block made
// here ends with an explicit jump to where it continues: an operand's own
// blocks may come between (the jump is left out when nothing does).
X86Lowering::Val X86Lowering::logical(BinopKind op, Val l, ExprBase* right) {
    int x = newReg(INT_S);
    emit(X_MOV, {reg(x, INT_S), MachineOperand::imm(op == OR ? 1 : 0)});
    Test lt = truthTest(l);
    int rest = internalBlock();
    int done = internalBlock();
    if (op == AND) {
        // Done when the left is false: zero, and for a floating value ordered.
        if (lt.shape == Test::OR_PARITY) jumpToBlock(X_JCC + CC_P, rest);
        jumpToBlock(X_JCC + CC_E, done);
    } else {
        if (lt.shape == Test::OR_PARITY) jumpToBlock(X_JCC + CC_P, done);
        jumpToBlock(X_JCC + CC_NE, done);
    }
    jumpToBlock(X_JMP, rest);
    startBlock(rest);
    Val r = truthValue(truthTest(operandOf(right)));
    emit(X_MOV, {reg(x, INT_S), operand(r)});
    jumpToBlock(X_JMP, done);
    startBlock(done);
    return regVal(x, INT_S);
}

X86Lowering::Val X86Lowering::relation(BinopKind op, Val l, Val r) { return truthValue(compare(op, l, r)); }

// 0 or 1 in an int, from the flags.
X86Lowering::Val X86Lowering::truthValue(const Test& t) {
    int b = newReg(INT_S);
    emit(X_SETCC + t.cc, {MachineOperand::regOp(b, 1)});
    if (t.shape != Test::SINGLE) {
        int p = newReg(INT_S);
        emit(X_SETCC + (t.shape == Test::OR_PARITY ? CC_P : CC_NP), {MachineOperand::regOp(p, 1)});
        emit(t.shape == Test::OR_PARITY ? X_OR : X_AND, {MachineOperand::regOp(b, 1), MachineOperand::regOp(p, 1)});
    }
    int x = newReg(INT_S);
    emit(X_MOVZX, {reg(x, INT_S), MachineOperand::regOp(b, 1)});
    return regVal(x, INT_S);
}

// Sets the flags for `l op r` in the operands' common type. Floating
// relations use the unsigned conditions of ucomis, which a NaN (unordered:
// zero, parity and carry all set) fails, except !=, which it passes.
X86Lowering::Test X86Lowering::compare(BinopKind op, Val l, Val r) {
    int rel = op - EQ;
    if (rel < 0 || rel > 5) return {CC_E, Test::SINGLE};
    DataType t = commonType(l.type, r.type);
    if (isFloating(t)) {
        int x = inReg(convert(l, t)), y = inReg(convert(r, t));
        int cmp = t == FLOAT ? X_UCOMISS : X_UCOMISD;
        if (op == LT || op == LE) std::swap(x, y);
        emit(cmp, {reg(x, t), reg(y, t)});
        switch (op) {
        case EQ: return {CC_E, Test::AND_NOT_PARITY};
        case NE: return {CC_NE, Test::OR_PARITY};
        case LT:
        case GT: return {CC_A, Test::SINGLE};
        default: return {CC_AE, Test::SINGLE};
        }
    }
    if (l.imm && !r.imm) {
        std::swap(l, r);
        op = MIRRORED[rel];
        rel = op - EQ;
    }
    emit(X_CMP, {reg(inReg(convert(l, t)), t), source(convert(r, t))});
    return {INT_CONDS[rel][isUnsigned(t)], Test::SINGLE};
}

// Whether a value is non-zero (a NaN is).
X86Lowering::Test X86Lowering::truthTest(const Val& v) {
    if (isFloating(v.type)) {
        emit(v.type == FLOAT ? X_UCOMISS : X_UCOMISD, {reg(inReg(v), v.type), reg(floatZero(v.type), v.type)});
        return {CC_NE, Test::OR_PARITY};
    }
    DataType t = promotedType(v.type);
    int x = inReg(convert(v, t));
    emit(X_TEST, {reg(x, t), reg(x, t)});
    return {CC_NE, Test::SINGLE};
}

// ---- unary operators

X86Lowering::Val X86Lowering::lowerUnop(UNOP* u) {
    Val v = operandOf(u->getExpr());
    switch (u->getOp()) {
    case NEG: return negate(v);
    case ABS: return absolute(v);
    case NOT: {
        Test t = truthTest(v);
        Test inverted = t.shape == Test::OR_PARITY ? Test{CC_E, Test::AND_NOT_PARITY} : Test{CC_E, Test::SINGLE};
        return truthValue(inverted);
    }
    case BITWISE_NOT: {
        DataType t = promotedType(v.type);
        int x = copyOf(convert(v, t));
        emit(X_NOT, {reg(x, t)});
        return regVal(x, t);
    }
    default: break;
    }
    const ConversionFact& fact = conversionFact(u->getOp());
    return fact.casts ? convert(v, fact.to) : v;
}

// A floating value changes sign by its sign bit (so -0.0 and NaNs come
// out as C's unary minus gives them).
X86Lowering::Val X86Lowering::negate(Val v) {
    if (isFloating(v.type)) {
        int x = copyOf(v);
        unsigned long long sign = v.type == FLOAT ? 0x80000000ULL : 0x8000000000000000ULL;
        MachineOperand mask = symbolMem(host.poolConstant(sign, 16), v.type);
        mask.width = 16;
        emit(X_XORPS, {reg(x, v.type), mask});
        return regVal(x, v.type);
    }
    DataType t = promotedType(v.type);
    int x = copyOf(convert(v, t));
    emit(X_NEG, {reg(x, t)});
    return regVal(x, t);
}

// C's (e >= 0 ? e : -e): the negation is kept unless it is negative.
X86Lowering::Val X86Lowering::absolute(Val v) {
    if (isFloating(v.type)) {
        int x = copyOf(v);
        emit(v.type == FLOAT ? X_UCOMISS : X_UCOMISD, {reg(x, v.type), reg(floatZero(v.type), v.type)});
        int negative = internalBlock();
        int done = internalBlock();
        jumpToBlock(X_JCC + CC_AE, done);
        jumpToBlock(X_JMP, negative);
        startBlock(negative);
        Val n = negate(regVal(x, v.type));
        emit(X_MOVAPS, {reg(x, v.type), operand(n)});
        jumpToBlock(X_JMP, done);
        startBlock(done);
        return regVal(x, v.type);
    }
    DataType t = promotedType(v.type);
    if (isUnsigned(t)) return convert(v, t); // never below zero
    int original = inReg(convert(v, t));
    int x = copyOf(regVal(original, t));
    emit(X_NEG, {reg(x, t)});
    emit(X_CMOVCC + CC_S, {reg(x, t), reg(original, t)});
    return regVal(x, t);
}

} // namespace ICR

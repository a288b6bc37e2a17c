// Statements: the entry's parameters, moves, jumps, conditional jumps and
// the return.
#include "X86Lowering.h"

#include "../../ir/SeqWalk.h"
#include "../../ir/TypeFacts.h"

namespace ICR {

namespace {

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }

// The condition that holds exactly when `c` does not.
X86Cond inverse(X86Cond c) {
    static const X86Cond INVERSE[CC_COUNT] = {CC_NE, CC_E,  CC_GE, CC_G, CC_LE, CC_L, CC_AE,
                                              CC_A,  CC_BE, CC_B,  CC_NP, CC_P, CC_S};
    return INVERSE[c];
}

} // namespace

// Parameters arrive in the argument registers of their class, the rest on
// the stack above the return address; each is copied into its temporary's
// register at once (an 8-bit one extended, as the caller need not have).
void X86Lowering::lowerEntry(SUBPROG* s) {
    const X86CallingConvention& cc = x86CallingConvention();
    emit(X_ENTRY);
    size_t entryIndex = pending.size() - 1;
    RegMask defined = 0;
    int ints = 0, sses = 0, stack = 0;
    for (TEMP* t : s->getAllArgTemps()) {
        DataType type = t->getDataType();
        int r = tempReg(t);
        bool sse = isFloating(type);
        int* used = sse ? &sses : &ints;
        if (*used < (sse ? cc.sseArgCount : cc.intArgCount)) {
            int p = sse ? cc.sseArgs[*used] : cc.intArgs[*used];
            ++*used;
            defined |= regBit(p);
            MachineOperand incoming = MachineOperand::regOp(p, type == CHAR_U || type == CHAR_S ? 1 : reg(p, type).width);
            if (type == CHAR_U || type == CHAR_S)
                emit(type == CHAR_U ? X_MOVZX : X_MOVSX, {reg(r, type), incoming});
            else
                emit(sse ? X_MOVAPS : X_MOV, {reg(r, type), incoming});
            continue;
        }
        MachineOperand slot;
        slot.kind = MachineOperand::MEM;
        slot.reg = RBP;
        slot.value = 16 + cc.stackSlotBytes * stack++;
        Val v = load(slot, type);
        emit(sse ? X_MOVAPS : X_MOV, {reg(r, type), operand(v)});
    }
    f.setImplicit(pending[entryIndex], 0, defined);
}

// A label that ends without a jump goes on to the label laid out after it,
// as in the C text; the jump says so explicitly, since blocks made inside
// its statements may lie in between (it is left out when none do).
void X86Lowering::lowerLabel(LABEL* l, size_t position) {
    int b = newBlock(host.labelSymbol(l));
    labelBlocks.set(l, b);
    layoutBlocks.push_back(b);
    startBlock(b);
    if (l->containsStmts())
        for (StmtBase* s : l->getStmts())
            if (s) lowerStmt(s);
    if (l->getKind() == EPILOGUE_LABEL) {
        lowerReturn(subprog);
        return;
    }
    const MachineInstr* last = lastInstr();
    bool ended = last && (last->op == X_JMP || last->op == X_JMP_INDIRECT);
    if (!ended && position + 1 < layout.size()) jumpToLabel(X_JMP, layout[position + 1]);
}

// A SEQ tree's parts in order; a label's statements are seldom one, and
// the walk goes out of line (lowerSeq) so that the other statements pass
// through here without saving what it needs.
void X86Lowering::lowerStmt(StmtBase* s) {
    switch (s->getNodeType()) {
    case NODE_SEQ: lowerSeq(s); return;
    case NODE_MOVE: {
        auto* m = static_cast<MOVE*>(s);
        lowerMove(m->getDst(), m->getSrc());
        return;
    }
    case NODE_EXP: {
        ExprBase* e = static_cast<EXP*>(s)->getExpr();
        if (e) valueOf(e);
        return;
    }
    case NODE_JUMP: lowerJump(static_cast<JUMP*>(s)); return;
    case NODE_CJUMP: lowerCJump(static_cast<CJUMP*>(s)); return;
    default: return;
    }
}

void X86Lowering::lowerSeq(StmtBase* s) {
    walkSeqTree(s, [this](StmtBase* part) { lowerStmt(part); });
}

// C's assignment: the source converted to the destination's type.
void X86Lowering::lowerMove(ExprBase* dst, ExprBase* src) {
    DataType t = dst->getDataType();
    switch (dst->getNodeType()) {
    case NODE_TEMP: {
        // Only an operator whose left operand is the destination itself
        // can update it in place; most are not, and are told so here.
        NodeType from = src->getNodeType();
        if (from == NODE_BINOP && static_cast<BINOP*>(src)->getLeft() == dst &&
            updateInPlace(static_cast<TEMP*>(dst), static_cast<BINOP*>(src)))
            return;
        if (from == NODE_BINOP && !isFloating(t)) {
            int r = tempReg(static_cast<TEMP*>(dst));
            Val v = convert(lowerBinop(static_cast<BINOP*>(src), {r, t, false}), t);
            if (!v.imm && v.value == r) return; // computed in place
            assign(r, t, v);
            return;
        }
        Val v = convert(valueOf(src, from), t);
        assign(tempReg(static_cast<TEMP*>(dst)), t, v);
        return;
    }
    case NODE_MEM: {
        MachineOperand m = address(static_cast<MEM*>(dst)->getExpr(), t);
        store(m, convert(valueOf(src), t));
        return;
    }
    case NODE_NAME: store(nameLocation(static_cast<NAME*>(dst), t), convert(valueOf(src), t)); return;
    case NODE_UNOP: lowerMove(static_cast<UNOP*>(dst)->getExpr(), src); return;
    default: return;
    }
}

// The temporary in register `r` takes `v`, of its type `t`.
void X86Lowering::assignOther(int r, DataType t, const Val& v) {
    emit(isFloating(t) ? X_MOVAPS : X_MOV, {reg(r, t), isFloating(t) ? reg(inReg(v), t) : source(v).withWidth(reg(r, t).width)});
}

// t := t op r, for an integer operator whose result C gives t's own type,
// is the one instruction `op t, r`. `b`'s left operand is `dst`.
bool X86Lowering::updateInPlace(TEMP* dst, BINOP* b) {
    DataType t = dst->getDataType();
    BinopKind op = b->getOp();
    bool twoAddress = op == PLUS || op == MINUS || op == MUL || op == BITWISE_AND || op == BITWISE_OR || op == XOR;
    bool wholeInteger = t == INT_S || t == INT_U || t == INT64_S || t == INT64_U;
    if (!twoAddress || !wholeInteger) return false;
    Val r = operandOf(b->getRight());
    if (commonType(t, r.type) != t) return false;
    emit(integerOperation(op), {reg(tempReg(dst), t), source(convert(r, t))});
    return true;
}

// A value of the memory operand's type into memory; an integer constant
// that fits an instruction's immediate goes there directly.
void X86Lowering::store(const MachineOperand& mem, const Val& v) {
    DataType t = v.type;
    if (isFloating(t)) {
        emit(t == FLOAT ? X_MOVSS : X_MOVSD, {mem, reg(inReg(v), t)});
        return;
    }
    MachineOperand src = source(v);
    if (src.kind == MachineOperand::REG) src.width = mem.width;
    emit(X_MOV, {mem, src});
}

void X86Lowering::lowerJump(JUMP* j) {
    if (j->getKind() == DIRECT_LABEL) {
        jumpToLabel(X_JMP, j->getTarget());
        return;
    }
    ExprBase* e = j->getExpr();
    if (e->getNodeType() == NODE_NAME && static_cast<NAME*>(e)->getLabelRef()) {
        jumpToLabel(X_JMP, static_cast<NAME*>(e)->getLabelRef());
        return;
    }
    emit(X_JMP_INDIRECT, {MachineOperand::regOp(inReg(convert(valueOf(e), POINTER)), 8)});
}

void X86Lowering::lowerCJump(CJUMP* c) {
    Test t = compare(c->getRelOp(), operandOf(c->getLeft()), operandOf(c->getRight()));
    branch(t, c->getIfTrue(), c->getIfFalse());
}

// Jumps to `ifTrue` when the test holds, to `ifFalse` otherwise; when the
// true target comes next, a single condition is turned round.
void X86Lowering::branch(const Test& t, LABEL* ifTrue, LABEL* ifFalse) {
    bool trueIsNext = layoutIndex + 1 < layout.size() && layout[layoutIndex + 1] == ifTrue;
    switch (t.shape) {
    case Test::SINGLE:
        if (trueIsNext) {
            jumpToLabel(X_JCC + inverse(t.cc), ifFalse);
            jumpToLabel(X_JMP, ifTrue);
            return;
        }
        jumpToLabel(X_JCC + t.cc, ifTrue);
        break;
    case Test::AND_NOT_PARITY:
        jumpToLabel(X_JCC + CC_P, ifFalse);
        jumpToLabel(X_JCC + t.cc, ifTrue);
        break;
    case Test::OR_PARITY:
        jumpToLabel(X_JCC + CC_P, ifTrue);
        jumpToLabel(X_JCC + t.cc, ifTrue);
        break;
    }
    jumpToLabel(X_JMP, ifFalse);
}

// The return temporary goes to rax or xmm0 (an 8-bit one extended to 32
// bits, as callers compiled by gcc do not assume but others may).
void X86Lowering::lowerReturn(SUBPROG* s) {
    MachineInstr ret;
    ret.op = X_RET;
    TEMP* r = s->getReturnTemp();
    DataType t = s->getReturnType();
    if (r && t != VOID && static_cast<unsigned>(t) < VOID) {
        const X86CallingConvention& cc = x86CallingConvention();
        int p = isFloating(t) ? cc.sseResult : cc.intResult;
        emit(isFloating(t) ? X_MOVAPS : X_MOV, {reg(p, t), reg(tempReg(r), t)});
        f.setImplicit(ret, regBit(p), 0);
    }
    pending.push_back(ret);
}

} // namespace ICR

// Statement visits of the assembly emitter. Every MOVE to a temporary
// writes its slot; the register it came through stays a cached copy.
#include "AsmModel.h"

#include "../../ir/SeqWalk.h"
#include "../../ir/TypeFacts.h"

namespace ICR {

namespace {

bool isByteType(DataType t) { return dataTypeFacts(t).size == 1; }

// Every size other than one byte gives the 32-bit class, so stores and compares sized through this
// helper use either a byte or a 32-bit register name.
DecompileASM::WidthClass widthOf(ExprBase* e) {
    return isByteType(e->getDataType()) ? DecompileASM::BYTE_CLASS : DecompileASM::DWORD_CLASS;
}

} // namespace

// Only pairs made of TEMP and MEM have their own routine; a constant, a name or any other kind on
// either side goes to moveGeneral.
void DecompileASM::visit(MOVE* m) {
    writeNodeComment(m);
    ExprBase* d = m->getDst();
    ExprBase* s = m->getSrc();
    NodeType dk = d->getNodeType();
    NodeType sk = s->getNodeType();
    if (dk == NODE_TEMP && sk == NODE_TEMP)
        moveTempFromTemp(static_cast<TEMP*>(d), static_cast<TEMP*>(s));
    else if (dk == NODE_TEMP && sk == NODE_MEM)
        moveTempFromMem(static_cast<TEMP*>(d), static_cast<MEM*>(s));
    else if (dk == NODE_MEM && sk == NODE_TEMP)
        moveMemFromTemp(static_cast<MEM*>(d), static_cast<TEMP*>(s));
    else if (dk == NODE_MEM && sk == NODE_MEM)
        moveMemFromMem(static_cast<MEM*>(d), static_cast<MEM*>(s));
    else
        moveGeneral(d, s);
}

// The register of a value of width w (a 32-bit destination of an 8-bit
// source needs the source extended first).
void DecompileASM::moveTempFromTemp(TEMP* d, TEMP* s) {
    visitOperand(s);
    visitOperand(d);
    WidthClass w = widthOf(d);
    unsigned r = (w == DWORD_CLASS && widthOf(s) == BYTE_CLASS) ? valueRegister(s) : loadToRegister(s, false);
    line("mov ", operandText(d, false), ", ", regName(regOfWidth(r, w), false));
    bindRegister(d, r, false);
}

void DecompileASM::moveTempFromMem(TEMP* d, MEM* s) {
    unsigned r;
    if (isIndexed(s)) {
        visitOperand(d);
        r = loadIndexed(s);
    } else {
        s->accept(this);
        visitOperand(d);
        r = valueRegister(s);
    }
    line("mov ", operandText(d, false), ", ", regName(regOfWidth(r, widthOf(d)), false));
    bindRegister(d, r, false);
}

void DecompileASM::moveMemFromTemp(MEM* d, TEMP* s) {
    WidthClass w = widthOf(d);
    bool sameWidth = w == widthOf(s);
    if (isIndexed(d)) {
        visitOperand(s);
        std::string source = sameWidth ? regName(loadToRegister(s, false), false) : sourceText(s, w, false);
        storeIndexed(d, source, true);
        return;
    }
    visitOperand(s);
    d->accept(this);
    std::string source = sameWidth ? regName(loadToRegister(s, false), false) : sourceText(s, w, false);
    line("mov ", operandText(d, true), ", ", source);
}

// Copies through a register: the source's address register unless the
// destination's address is in the same one.
void DecompileASM::moveMemFromMem(MEM* d, MEM* s) {
    s->accept(this);
    acceptWhileWaiting(d, s);
    // Both registers are read only after both visits: s may have been spilled while d was visited
    // and come back in a different register.
    unsigned from = regOfWidth(annotationOf(s)->reg, DWORD_CLASS);
    unsigned to = regOfWidth(annotationOf(d)->reg, DWORD_CLASS);
    // With s at [eax] and d at [ebx], the code is mov eax, [eax] and then mov [ebx], eax. If both
    // addresses are in eax, loading there would destroy the destination address, so a new register
    // takes the value.
    unsigned v = from == to ? allocDwordRegister() : from;
    std::string keyword = isByteType(s->getDataType()) ? "BYTE PTR " : "";
    line(loadMnemonic(s, v), regName(v, false), ", ", keyword, regName(from, true));
    // The load replaced what v held, so addresses and temporaries recorded there are stale. This
    // also ends s's holding as an address, before s is bound again as a plain value.
    evictOverlapping(v);
    setRegBusy(v, true);
    bindRegister(s, v, false);
    line("mov ", regName(to, true), ", ", regName(regOfWidth(v, widthOf(d)), false));
}

// Every other pair. The source is an immediate or a register (a memory
// source goes through a register, as two memory operands cannot meet).
void DecompileASM::moveGeneral(ExprBase* d, ExprBase* s) {
    ExprAnnotation* S = visitedOperand(s);
    ExprAnnotation* D = acceptWhileWaiting(d, s, S);
    if (!D) D = ensureAnnotation(d);
    if (D->kind == NODE_NAME && D->text.compare(0, 6, "OFFSET") == 0) return; // not storable
    Operand source = sourceText(s, D->byte ? BYTE_CLASS : DWORD_CLASS, false);
    if (D->kind == NODE_TEMP) {
        line("mov ", operandText(d, D, false), ", ", source);
        if (!S) S = annotationOf(s); // a constant may have got one meanwhile
        if (S && S->reg != NO_REGISTER && !S->indirect)
            bindRegister(d, D, S->reg, false);
        else
            forget(d); // the slot changed; an older cached copy is stale
        return;
    }
    line("mov ", operandText(d, true), ", ", source);
}

void DecompileASM::prepareJumpOperands(CJUMP* c) {
    ExprBase* left = c->getLeft();
    ExprBase* right = c->getRight();
    NodeType lk = left->getNodeType();
    NodeType rk = right->getNodeType();
    if (lk == NODE_MEM && rk == NODE_MEM) {
        auto* l = static_cast<MEM*>(left);
        auto* r = static_cast<MEM*>(right);
        if (isIndexed(l) || isIndexed(r)) {
            visitMemOperand(l);
            WaitingValue wait(*this, l);
            visitMemOperand(r);
            return;
        }
        l->accept(this);
        acceptWhileWaiting(r, l);
        unsigned reg = allocRegisterFor(r);
        line("mov ", regName(reg, false), ", ", operandText(r, true));
        bindRegister(r, reg, false);
    } else if (lk == NODE_TEMP && rk == NODE_MEM) {
        visitOperand(left);
        loadToRegister(left, false);
        WaitingValue wait(*this, left);
        visitMemOperand(static_cast<MEM*>(right));
    } else if (lk == NODE_MEM && rk == NODE_TEMP) {
        visitMemOperand(static_cast<MEM*>(left));
        visitOperand(right);
    } else {
        left->accept(this);
        acceptWhileWaiting(right, left);
        loadToRegister(left, false);
    }
}

// Writes the comparison; returns whether it compares unsigned values.
// Two 8-bit operands of one type are compared as bytes; everything else as
// 32-bit values, with 8-bit operands extended first.
bool DecompileASM::compareOperands(CJUMP* c) {
    ExprBase* left = c->getLeft();
    ExprBase* right = c->getRight();
    auto isMemory = [this](ExprBase* e) {
        ExprAnnotation* a = ensureAnnotation(e);
        if (a->reg != NO_REGISTER) return a->indirect;
        return e->getNodeType() != NODE_CONST && a->text.compare(0, 6, "OFFSET") != 0;
    };
    auto inRegister = [this](ExprBase* e) {
        ExprAnnotation* a = ensureAnnotation(e);
        return a->reg != NO_REGISTER && !a->indirect;
    };
    DataType lt = left->getDataType();
    DataType rt = right->getDataType();
    bool narrowLeft = isNarrow(left);
    if (narrowLeft && isNarrow(right) && lt == rt) {
        Operand l;
        if (inRegister(left))
            l = regName(regOfWidth(annotationOf(left)->reg, BYTE_CLASS), false);
        else if (isMemory(left))
            l = byteOperandText(left);
        else
            l = regName(regOfWidth(valueRegister(left), BYTE_CLASS), false);
        Operand r;
        if (right->getNodeType() == NODE_CONST)
            r = immediate(static_cast<CONST*>(right), BYTE_CLASS);
        else if (inRegister(right))
            r = regName(regOfWidth(annotationOf(right)->reg, BYTE_CLASS), false);
        else if (isMemory(left))
            r = regName(regOfWidth(valueRegister(right), BYTE_CLASS), false);
        else
            r = byteOperandText(right);
        line("cmp ", l, ", ", r);
        return lt == CHAR_U;
    }
    Operand l;
    if (inRegister(left) && !narrowLeft)
        l = regName(regOfWidth(annotationOf(left)->reg, DWORD_CLASS), false);
    else if (isMemory(left) && !narrowLeft)
        l = operandText(left, true);
    else
        l = regName(valueRegister(left), false);
    Operand r = (isMemory(left) && isMemory(right) && !narrowLeft) ? Operand(regName(valueRegister(right), false))
                                                                         : rightOperand32(right, true);
    line("cmp ", l, ", ", r);
    return isUnsignedComparison(left, right);
}

void DecompileASM::visit(CJUMP* c) {
    prepareJumpOperands(c);
    bool isUnsigned = compareOperands(c);
    const char* cc = conditionCode(c->getRelOp(), isUnsigned);
    if (cc)
        indent(indentLevel) << "j" << cc << " " << labelText(c->getIfTrue()) << '\n';
    else
        indent(0) << labelText(c->getIfTrue()) << '\n';
    if (!fallsThrough(c)) line("jmp ", labelText(c->getIfFalse()));
}

void DecompileASM::visit(JUMP* j) {
    if (j->getKind() == DIRECT_LABEL) {
        if (!fallsThrough(j)) line("jmp ", labelText(j->getTarget()));
        return;
    }
    if (j->getKind() != DIRECT_EXPR) return;
    ExprBase* e = j->getExpr();
    e->accept(this);
    if (e->getNodeType() == NODE_NAME && static_cast<NAME*>(e)->getKind() == LABEL_REF)
        line("jmp ", nameSymbol(static_cast<NAME*>(e)));
    else
        line("jmp ", operandText(e, true));
}

// The result is not used; a register it occupies is released at the next statement boundary.
void DecompileASM::visit(EXP* e) { e->getExpr()->accept(this); }

void DecompileASM::visit(SEQ* s) {
    walkSeqTree(s, [this](StmtBase* part) {
        // Called before the part is written, this closes the preceding statement and uses the
        // coming part's liveness to drop cached temporaries that are dead from here on.
        releaseAfterStatement(part);
        part->accept(this);
    });
}

void DecompileASM::visit(NOP* n) {
    const char* comment = n->getComment();
    // One hash per comment character, so a four-character comment gives ####; a null comment gives
    // none.
    std::string hashes(comment ? std::char_traits<char>::length(comment) : 0, '#');
    indent(0) << "    # " << hashes << "    ";
    writeNodeComment(n);
    indent(0) << '\n';
    indent(0) << "    # " << hashes << '\n';
}

} // namespace ICR

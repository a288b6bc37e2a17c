// Expression visits of the assembly emitter: operands get their text or
// their register, and computed values are written into registers.
#include "AsmModel.h"
#include "../NumberText.h"
#include "../../ir/TypeFacts.h"

#include <charconv>
#include <cmath>

namespace ICR {

namespace {

// Every digit the value needs, so that the assembler reads back the very
// same value; the assembler's names for the special values otherwise.
std::string floatText(double v, bool single) {
    std::string text = exactDecimal(v, single);
    if (!text.empty()) return text;
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    return v < 0 ? "-inf" : "inf";
}

// Plain decimal digits, formatted by hand: constants are among the most
// frequent operands.
template <class Int>
std::string decimal(Int v) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// An integer constant counts as its data type's width and signedness: a
// 64-bit type takes all 64 bits, the others the low 32 as a signed value.
std::string formatConst(CONST* c) {
    switch (c->getDataType()) {
    case INT64_U: return decimal(static_cast<uint64_t>(c->getIValue()));
    case INT64_S: return decimal(static_cast<int64_t>(c->getIValue()));
    case FLOAT:
    case DOUBLE: return floatText(c->getFValue(), c->getDataType() == FLOAT);
    case POINTER: {
        // A pointer constant carries its own text (a symbol or an address
        // expression) or is an address of the 32-bit target.
        if (const char* text = c->getPointerText()) return text;
        return decimal(static_cast<uint32_t>(c->getIValue()));
    }
    case VOID: return "0";
    default: return decimal(static_cast<int32_t>(c->getIValue()));
    }
}

} // namespace

void DecompileASM::visit(TEMP* t) {
    ExprAnnotation* a = ensureAnnotation(t);
    if (a->reg != NO_REGISTER || !a->text.empty()) return;
    a->text = (tempSymbol(t) + "[ebp]").c_str();
}

void DecompileASM::visit(BUF_TEMP* b) {
    if (ensureAnnotation(b)->reg == NO_REGISTER) bufferAddress(b);
}

// A buffer's value is its address, which no slot keeps: whenever the
// buffer holds no register, the address is computed again.
unsigned DecompileASM::bufferAddress(BUF_TEMP* b) {
    unsigned r = allocRegisterFor(b);
    line("lea ", regName(r, false), ", ", ptrPrefix(b), tempSymbol(b), "[ebp]");
    bindRegister(b, r, false);
    return r;
}

// A constant needs nothing until an operand is formed from it.
void DecompileASM::visit(CONST* c) { writeNodeComment(c); }

const ArenaString& DecompileASM::constText(CONST* c, ExprAnnotation* a) {
    if (a->text.empty()) {
        std::string text = formatConst(c);
        a->text.assign(text.data(), text.size());
    }
    return a->text;
}

// The address is brought into a register (its value, even when the address
// itself is read from memory), and the MEM node holds that register as an
// address.
void DecompileASM::visit(MEM* m) {
    ExprAnnotation* a = ensureAnnotation(m, NODE_MEM);
    if (a->reg != NO_REGISTER) return;
    ExprBase* address = m->getExpr();
    visitOperand(address);
    unsigned r = valueRegister(address);
    releaseOperand(address, r);
    bindRegister(m, r, true);
}

void DecompileASM::visit(UNOP* u) {
    ExprAnnotation* a = ensureAnnotation(u, NODE_UNOP);
    if (a->reg != NO_REGISTER) return;
    visitOperand(u->getExpr());
    unsigned r = emitUnary(u);
    releaseOperand(u->getExpr(), r);
    bindRegister(u, r, false);
}

void DecompileASM::visit(BINOP* b) {
    ExprAnnotation* a = ensureAnnotation(b, NODE_BINOP);
    if (a->reg != NO_REGISTER) return;
    ExprBase* left = b->getLeft();
    ExprBase* right = b->getRight();
    ExprAnnotation* L = visitedOperand(left);
    ExprAnnotation* R = acceptWhileWaiting(right, left, L);
    unsigned r = emitBinop(b->getOp(), left, right);
    // A constant may have got its annotation meanwhile.
    releaseOperand(left, L ? L : annotationOf(left), r);
    releaseOperand(right, R ? R : annotationOf(right), r);
    bindRegister(b, a, r, false);
}

// Indexed loads write no size keyword, except where the value is extended
// from a byte.
std::string DecompileASM::narrowKeyword(ExprBase* e) {
    return dataTypeFacts(e->getDataType()).size == 1 ? "BYTE PTR " : "";
}

bool DecompileASM::isIndexed(ExprBase* e) {
    return e->getNodeType() == NODE_MEM && static_cast<MEM*>(e)->getExpr()->getNodeType() == NODE_BINOP;
}

// Brings the two parts of an indexed address into registers (constants stay
// immediates) and forms the text between the brackets. A subtracted
// register cannot stand in an address: the difference is computed into the
// left part's register instead.
bool DecompileASM::prepareIndexedOperands(MEM* m, IndexedAddress& addr) {
    auto* b = static_cast<BINOP*>(m->getExpr());
    if (b->getOp() != PLUS && b->getOp() != MINUS) return false;
    ExprBase* left = b->getLeft();
    ExprBase* right = b->getRight();
    left->accept(this);
    acceptWhileWaiting(right, left);
    bool leftConst = left->getNodeType() == NODE_CONST;
    bool rightConst = right->getNodeType() == NODE_CONST;
    auto load = [this, &addr](ExprBase* part) {
        bool fresh = ensureAnnotation(part)->reg == NO_REGISTER || ensureAnnotation(part)->indirect ||
                     dataTypeFacts(part->getDataType()).size == 1;
        unsigned r = valueRegister(part);
        if (fresh) addr.last = r;
        return r;
    };
    bool leftChanges = b->getOp() == MINUS && !rightConst;
    if (!leftConst || leftChanges) addr.left = load(left);
    if (!rightConst) addr.right = load(right);
    if (leftChanges && sharedWithOtherValues(addr.left, left)) {
        unsigned fresh = allocDwordRegister();
        line("mov ", regName(fresh, false), ", ", regName(addr.left, false));
        bindRegister(left, fresh, false);
        addr.left = fresh;
    }
    if (addr.last == NO_REGISTER) addr.last = addr.left != NO_REGISTER ? addr.left : addr.right;
    std::string leftText = addr.left != NO_REGISTER ? std::string(regName(addr.left, false))
                                                    : immediate(static_cast<CONST*>(left), DWORD_CLASS);
    std::string rightText = rightConst ? immediate(static_cast<CONST*>(right), DWORD_CLASS)
                                       : std::string(regName(addr.right, false));
    if (b->getOp() == MINUS && !rightConst) {
        line("sub ", leftText, ", ", rightText);
        evictOverlapping(addr.left);
        setRegBusy(addr.left, true);
        addr.text = leftText;
        addr.last = addr.left;
    } else {
        addr.text = leftText + (b->getOp() == PLUS ? " + " : " - ") + rightText;
    }
    return true;
}

// Address parts that are no longer needed give their registers back, unless
// a register also holds another value of the statement (one that waits,
// say). A part's register that a subtraction changed holds no node.
void DecompileASM::releaseIndexedParts(MEM* m, const IndexedAddress& a, unsigned keep) {
    auto* address = static_cast<BINOP*>(m->getExpr());
    const std::pair<ExprBase*, unsigned> parts[] = {{address->getLeft(), a.left}, {address->getRight(), a.right}};
    for (const auto& part : parts) {
        unsigned r = part.second;
        if (r == NO_REGISTER) continue;
        if (heldInFamily(part.first, regOfWidth(r, DWORD_CLASS)))
            releaseOperand(part.first, keep);
        else if (regOfWidth(r, DWORD_CLASS) != regOfWidth(keep, DWORD_CLASS) && !sharedWithOtherValues(r, nullptr))
            releaseScratch(r);
    }
}

// Loads the value at an indexed address into one of the address parts'
// registers (or a new one when both parts are constants).
unsigned DecompileASM::loadIndexed(MEM* m) {
    IndexedAddress addr;
    if (!prepareIndexedOperands(m, addr)) {
        m->accept(this);
        return valueRegister(m);
    }
    unsigned d = addr.last;
    auto* address = static_cast<BINOP*>(m->getExpr());
    if (d == NO_REGISTER || sharedWithOtherValues(d, address->getLeft(), address->getRight()))
        d = allocDwordRegister();
    line(loadMnemonic(m, d), regName(d, false), ", ", narrowKeyword(m), "[", addr.text, "]");
    evictOverlapping(d);
    setRegBusy(d, true);
    releaseIndexedParts(m, addr, d);
    bindRegister(m, d, false);
    return d;
}

// A register source gives the store its width; an immediate needs the
// size keyword.
void DecompileASM::storeIndexed(MEM* m, const std::string& source, bool sourceIsRegister) {
    IndexedAddress addr;
    if (!prepareIndexedOperands(m, addr)) {
        m->accept(this);
        line("mov ", operandText(m, true), ", ", source);
        return;
    }
    line("mov ", (sourceIsRegister ? std::string() : ptrPrefix(m)), "[", addr.text, "], ", source);
}

unsigned DecompileASM::loadIndexedFresh(MEM* m) {
    IndexedAddress addr;
    if (!prepareIndexedOperands(m, addr)) {
        m->accept(this);
        return valueRegister(m);
    }
    ensureAnnotation(m);
    unsigned d = allocDwordRegister();
    line(loadMnemonic(m, d), regName(d, false), ", ", narrowKeyword(m), "[", addr.text, "]");
    releaseIndexedParts(m, addr, d);
    return d;
}

void DecompileASM::visitMemOperand(MEM* m) {
    if (isIndexed(m))
        bindRegister(m, loadIndexedFresh(m), false);
    else
        m->accept(this);
}

} // namespace ICR

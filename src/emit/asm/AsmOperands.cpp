// Operand texts of the assembly emitter and the ways a value is brought
// into a register.
#include "AsmModel.h"

#include "../../ir/TypeFacts.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ICR {

namespace {

// Register width that holds a value of the type.
DecompileASM::WidthClass valueWidth(DataType t) {
    unsigned size = dataTypeFacts(t).size;
    return size == 1 ? DecompileASM::BYTE_CLASS : size == 8 ? DecompileASM::QWORD_CLASS : DecompileASM::DWORD_CLASS;
}

bool isByteType(DataType t) { return dataTypeFacts(t).size == 1; }

const char* const OFFSET_PREFIX = "OFFSET FLAT:";
constexpr std::string_view BYTE_PTR = "BYTE PTR ";

} // namespace

std::string_view DecompileASM::ptrPrefix(ExprBase* e) {
    return dataTypeFacts(e->getDataType()).sizeKeyword;
}

namespace {

// What an annotation keeps of its node's data type, by type (the last entry
// for a value outside DataType).
struct TypeWidths {
    bool byte;
    DecompileASM::WidthClass width;
    std::string_view sizeKeyword;
};

// Filled when the library is loaded (the type facts it reads are
// constants), so that making an annotation asks no guard.
const std::array<TypeWidths, DATATYPE_COUNT + 1> TYPE_WIDTHS = [] {
    std::array<TypeWidths, DATATYPE_COUNT + 1> widths{};
    for (int k = 0; k <= DATATYPE_COUNT; ++k) {
        const DataTypeFacts& facts = dataTypeFacts(k);
        widths[k] = {facts.size == 1, valueWidth(static_cast<DataType>(k)), facts.sizeKeyword};
    }
    return widths;
}();

const TypeWidths& typeWidths(DataType t) {
    return TYPE_WIDTHS[static_cast<unsigned>(t) < DATATYPE_COUNT ? t : DATATYPE_COUNT];
}

} // namespace

DecompileASM::ExprAnnotation::ExprAnnotation(ExprBase* e, NodeType kind, int offset)
    : kind(kind), offset(offset) {
    const TypeWidths& facts = typeWidths(e->getDataType());
    byte = facts.byte;
    narrow = byte && kind != NODE_BINOP && kind != NODE_UNOP;
    width = facts.width;
    sizeKeyword = facts.sizeKeyword;
}

DecompileASM::ExprAnnotation* DecompileASM::newAnnotation(ExprBase* e) { return newAnnotation(e, e->getNodeType()); }

DecompileASM::ExprAnnotation* DecompileASM::newAnnotation(ExprBase* e, NodeType kind) {
    auto* a = new ExprAnnotation(e, kind, 0);
    e->setAnnotation(a, true);
    return a;
}

// A register operand carries no size keyword: the register's own width
// says it, and the assembler rejects the keyword there.
DecompileASM::Operand DecompileASM::operandText(ExprBase* e, bool useReg) {
    return operandText(e, ensureAnnotation(e), useReg);
}

DecompileASM::Operand DecompileASM::operandText(ExprBase* e, ExprAnnotation* a, bool useReg) {
    if (a->reg == NO_REGISTER && a->kind == NODE_BUF_TEMP) {
        // The register that held the address was taken since the visit.
        unsigned r = bufferAddress(static_cast<BUF_TEMP*>(e));
        setRegBusy(r, true);
        return regName(r, false);
    }
    if (a->reg != NO_REGISTER && useReg) {
        if (a->indirect) return Operand(a->sizeKeyword, regName(regOfWidth(a->reg, DWORD_CLASS), true));
        unsigned view = regOfWidth(a->reg, a->width);
        return regName(view == NO_REGISTER ? a->reg : view, false);
    }
    if (a->kind == NODE_CONST) return Operand(constText(static_cast<CONST*>(e), a));
    if (a->kind == NODE_NAME) return Operand(a->text);
    return Operand(a->sizeKeyword, a->text);
}

DecompileASM::Operand DecompileASM::byteOperandText(ExprBase* e) {
    ExprAnnotation* a = ensureAnnotation(e);
    NodeType kind = a->kind;
    if (a->reg == NO_REGISTER) {
        if (kind == NODE_CONST) return Operand(constText(static_cast<CONST*>(e), a));
        if (kind == NODE_NAME) return Operand(a->text);
        return Operand(BYTE_PTR, a->text);
    }
    if (a->indirect) return Operand(BYTE_PTR, regName(regOfWidth(a->reg, DWORD_CLASS), true));
    return regName(regOfWidth(a->reg, BYTE_CLASS), false);
}

// The value of a constant as the data type means it (an 8-bit constant
// counts by its low byte), in a register of width w.
DecompileASM::Operand DecompileASM::immediate(CONST* c, WidthClass w) {
    long long v = c->getIValue();
    switch (c->getDataType()) {
    case CHAR_U: v = static_cast<uint8_t>(v); break;
    case CHAR_S: v = static_cast<int8_t>(v); break;
    case POINTER:
    case VOID: return Operand(constText(c, ensureAnnotation(c)));
    default: v = static_cast<int32_t>(v); break;
    }
    if (w == BYTE_CLASS) v = static_cast<int8_t>(v);
    return Operand::number(v);
}

std::string DecompileASM::extendMnemonic(ExprBase* e) {
    return e->getDataType() == CHAR_S ? "movsx " : "movzx ";
}

std::string DecompileASM::loadMnemonic(ExprBase* e, unsigned target) {
    if (isByteType(e->getDataType()) && inClass(target, DWORD_CLASS)) return extendMnemonic(e);
    return "mov ";
}

// Brings e into a register of its own width. A node already held keeps its
// register (viewed in its width), which is reserved for the statement.
unsigned DecompileASM::loadToRegister(ExprBase* e, bool) { return loadToRegister(e, ensureAnnotation(e)); }

unsigned DecompileASM::loadToRegister(ExprBase* e, ExprAnnotation* a) {
    if (a->reg == NO_REGISTER && a->kind == NODE_BUF_TEMP) return bufferAddress(static_cast<BUF_TEMP*>(e));
    if (a->reg == NO_REGISTER) {
        unsigned r = allocRegisterFor(e);
        line("mov ", regName(r, false), ", ", operandText(e, a, true));
        bindRegister(e, a, r, false);
        return r;
    }
    if (e->getDataType() != VOID) {
        WidthClass w = (a->byte && !a->narrow) ? DWORD_CLASS : a->width;
        unsigned view = regOfWidth(a->reg, w);
        if (view != NO_REGISTER) a->reg = static_cast<RegCode>(view);
    }
    setRegBusy(a->reg, true);
    a->pinned = true;
    return a->reg;
}

// Brings e's value into a 32-bit register, extended by e's data type, that
// the caller may read and overwrite; e is bound to it.
unsigned DecompileASM::valueRegister(ExprBase* e) {
    ExprAnnotation* a = ensureAnnotation(e);
    bool narrow = a->narrow;
    if (a->kind == NODE_CONST) {
        unsigned r = allocDwordRegister();
        line("mov ", regName(r, false), ", ", immediate(static_cast<CONST*>(e), DWORD_CLASS));
        bindRegister(e, a, r, false);
        return r;
    }
    if (a->reg != NO_REGISTER && a->indirect) {
        unsigned r = regOfWidth(a->reg, DWORD_CLASS);
        Operand source = operandText(e, a, true);
        if (sharedWithOtherValues(r, e)) r = allocDwordRegister(); // the address serves another operand too
        line(loadMnemonic(e, r), regName(r, false), ", ", source);
        evictOverlapping(r);
        setRegBusy(r, true);
        bindRegister(e, a, r, false);
        return r;
    }
    if (a->reg != NO_REGISTER && !narrow) {
        unsigned r = regOfWidth(a->reg, DWORD_CLASS);
        setRegBusy(r, true);
        a->pinned = true;
        return r;
    }
    if (a->reg == NO_REGISTER && !narrow) return loadToRegister(e, a);
    Operand source = byteOperandText(e);
    unsigned r = allocDwordRegister();
    line(extendMnemonic(e), regName(r, false), ", ", source);
    bindRegister(e, a, r, false);
    return r;
}

// Whether a node other than `self` and `other` needs what r holds: a value
// or an address that exists nowhere else. Cached temporaries do not count,
// their slots are up to date.
bool DecompileASM::sharedWithOtherValues(unsigned r, ExprBase* self, ExprBase* other) const {
    unsigned family = dwordView(r);
    for (uint32_t slots = takenSlots; slots != 0; slots &= slots - 1) {
        unsigned i = static_cast<unsigned>(__builtin_ctz(slots));
        ExprBase* h = holders[i];
        if (h == self || h == other) continue;
        ExprAnnotation* a = holderAnn[i];
        if (dwordView(a->reg) != family) continue;
        if (!a->temp || a->indirect) return true;
    }
    return false;
}

// Like valueRegister, for a caller that overwrites the register: when the
// register also serves another operand of the statement, the value is
// copied to a register of its own first.
unsigned DecompileASM::ownedValueRegister(ExprBase* e) {
    unsigned r = valueRegister(e);
    if (!sharedWithOtherValues(r, e)) return r;
    unsigned fresh = allocDwordRegister();
    line("mov ", regName(fresh, false), ", ", regName(r, false));
    bindRegister(e, fresh, false);
    return fresh;
}

// The value of s as the source of a store of width w: an immediate, a
// register, or (when allowed and of the same width) a memory operand.
DecompileASM::Operand DecompileASM::sourceText(ExprBase* s, WidthClass w, bool memoryAllowed) {
    ExprAnnotation* a = annotationUnlessConst(s);
    if (!a || a->kind == NODE_CONST) return immediate(static_cast<CONST*>(s), w);
    bool narrow = a->narrow;
    if (a->kind == NODE_NAME && a->text.compare(0, 12, OFFSET_PREFIX) == 0)
        return Operand(a->text);
    if (a->reg != NO_REGISTER && !a->indirect) {
        if (w == DWORD_CLASS && narrow) return regName(valueRegister(s), false);
        setRegBusy(regOfWidth(a->reg, DWORD_CLASS), true);
        return regName(regOfWidth(a->reg, w), false);
    }
    if (memoryAllowed && narrow == (w == BYTE_CLASS)) return operandText(s, true);
    return regName(regOfWidth(valueRegister(s), w), false);
}

// The right operand of a 32-bit instruction: an immediate (when allowed), a
// 32-bit register or a 32-bit memory operand.
DecompileASM::Operand DecompileASM::rightOperand32(ExprBase* right, bool immediateAllowed) {
    ExprAnnotation* a = annotationUnlessConst(right);
    bool isImmediate = !a || a->kind == NODE_CONST || (a->kind == NODE_NAME && a->text.compare(0, 12, OFFSET_PREFIX) == 0);
    if (isImmediate) {
        if (!immediateAllowed) return regName(valueRegister(right), false);
        if (!a || a->kind == NODE_CONST) return immediate(static_cast<CONST*>(right), DWORD_CLASS);
        return Operand(a->text);
    }
    if (a->narrow) return regName(valueRegister(right), false);
    if (a->reg != NO_REGISTER && !a->indirect) return regName(regOfWidth(a->reg, DWORD_CLASS), false);
    return operandText(right, true);
}

} // namespace ICR

// Code for the binary and unary operators. Every operator works on 32-bit
// registers: an 8-bit operand is extended by its own data type first, as C
// promotes it, and an 8-bit result is the low byte of the register.
#include "AsmModel.h"

#include "../../ir/TypeFacts.h"

namespace ICR {

namespace {

// Two-operand instructions by operator; empty where the operator needs more.
const std::string_view simpleMnemonics[MAX_BINOP] = {
    "add ", "sub ", {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {},
    {}, {}, "and ", "or ", "xor ",
};

// Condition codes of the relations EQ to GE, signed and unsigned.
const char* const signedConditions[6] = {"e", "ne", "l", "le", "g", "ge"};
const char* const unsignedConditions[6] = {"e", "ne", "b", "be", "a", "ae"};

// C's usual conversions: the operation is unsigned when either operand is
// an unsigned value of at least int size (8-bit operands promote to int).
bool unsignedOperation(ExprBase* l, ExprBase* r) {
    return DecompileASM::holdsUnsigned(l) || DecompileASM::holdsUnsigned(r);
}

bool isSignedType(DataType t) {
    const DataTypeFacts& f = dataTypeFacts(t);
    return f.isSigned || f.typeClass == FLOATING_CLASS;
}

} // namespace

const char* DecompileASM::conditionCode(BinopKind rel, bool isUnsigned) {
    if (rel < EQ || rel > GE) return nullptr;
    return (isUnsigned ? unsignedConditions : signedConditions)[rel - EQ];
}

bool DecompileASM::isUnsignedComparison(ExprBase* l, ExprBase* r) { return unsignedOperation(l, r); }

unsigned DecompileASM::emitBinop(BinopKind op, ExprBase* left, ExprBase* right) {
    using Handler = unsigned (DecompileASM::*)(BinopKind, ExprBase*, ExprBase*);
    static const Handler handlers[MAX_BINOP] = {
        &DecompileASM::emitAddLike, &DecompileASM::emitAddLike, &DecompileASM::emitMul,
        &DecompileASM::emitDivMod, &DecompileASM::emitDivMod,
        &DecompileASM::emitLogical, &DecompileASM::emitLogical,
        &DecompileASM::emitRelational, &DecompileASM::emitRelational, &DecompileASM::emitRelational,
        &DecompileASM::emitRelational, &DecompileASM::emitRelational, &DecompileASM::emitRelational,
        &DecompileASM::emitShift, &DecompileASM::emitShift,
        &DecompileASM::emitAddLike, &DecompileASM::emitAddLike, &DecompileASM::emitAddLike,
    };
    if (op < 0 || op >= MAX_BINOP) return NO_REGISTER;
    return (this->*handlers[op])(op, left, right);
}

// The register r was changed in place: holdings of its old value end, and
// it stays reserved for the value just computed.
void DecompileASM::overwritten(unsigned r) {
    evictOverlapping(r);
    setRegBusy(r, true);
}

unsigned DecompileASM::emitAddLike(BinopKind op, ExprBase* left, ExprBase* right) {
    unsigned r = ownedValueRegister(left);
    line(simpleMnemonics[op], regName(r, false), ", ", rightOperand32(right, true));
    overwritten(r);
    return r;
}

// With eax (and, for mul, edx) at hand the product is formed there; when
// they serve other values of the statement, imul works in any register
// (the low 32 bits of a product do not depend on signedness).
unsigned DecompileASM::emitMul(BinopKind, ExprBase* left, ExprBase* right) {
    ExprAnnotation* L = ensureAnnotation(left);
    bool narrow = isNarrow(left) && left->getNodeType() != NODE_CONST;
    bool inEax = L->reg != NO_REGISTER && !L->indirect && !narrow && regOfWidth(L->reg, DWORD_CLASS) == EAX &&
                 !sharedWithOtherValues(EAX, left);
    bool isSigned = isSignedType(left->getDataType());
    if ((!inEax && busy(EAX)) || (!isSigned && busy(EDX))) {
        unsigned r = ownedValueRegister(left);
        line("imul ", regName(r, false), ", ", rightOperand32(right, true));
        overwritten(r);
        return r;
    }
    if (!inEax) {
        claimRegister(EAX);
        if (narrow)
            line(extendMnemonic(left), "eax, ", byteOperandText(left));
        else
            line("mov eax, ", sourceText(left, DWORD_CLASS, true));
        bindRegister(left, EAX, false);
    }
    setRegBusy(EAX, true);
    if (isSigned) {
        line("imul eax, ", rightOperand32(right, true));
    } else {
        line("mul ", rightOperand32(right, false));
        evictOverlapping(EDX);
    }
    overwritten(EAX);
    return EAX;
}

bool DecompileASM::heldInFamily(ExprBase* e, unsigned r) {
    ExprAnnotation* a = annotationOf(e);
    return a && a->reg != NO_REGISTER && regOfWidth(a->reg, DWORD_CLASS) == r;
}

// Division needs the dividend in edx:eax. Registers of eax and edx that
// hold other values of the statement are saved on the stack around it; a
// divisor that is an immediate or lives in eax or edx is pushed and divided
// from the stack.
unsigned DecompileASM::emitDivMod(BinopKind op, ExprBase* left, ExprBase* right) {
    bool isUnsigned = unsignedOperation(left, right);
    unsigned r = ownedValueRegister(left);
    std::string divisor = rightOperand32(right, true);
    bool pushDivisor = right->getNodeType() == NODE_CONST || heldInFamily(right, EAX) || heldInFamily(right, EDX) ||
                       (right->getNodeType() == NODE_NAME && divisor.compare(0, 6, "OFFSET") == 0);
    bool saveA = r != EAX && busy(EAX);
    bool saveD = r != EDX && busy(EDX);
    if (saveA) line("push eax");
    if (saveD) line("push edx");
    if (pushDivisor) {
        line("push ", divisor);
        divisor = "DWORD PTR [esp]";
    }
    if (r != EAX) line("mov eax, ", regName(r, false));
    line(isUnsigned ? "xor edx, edx" : "cdq");
    line((isUnsigned ? "div " : "idiv "), divisor);
    if (pushDivisor) line("add esp, 4");
    unsigned result = op == DIV ? EAX : EDX;
    if (r != result) line("mov ", regName(r, false), ", ", regName(result, false));
    if (saveD) line("pop edx");
    if (saveA) line("pop eax");
    if (!saveA) evictOverlapping(EAX);
    if (!saveD) evictOverlapping(EDX);
    overwritten(r);
    return r;
}

// A variable shift count must be in cl; ecx is saved around the shift when
// it serves another value of the statement.
unsigned DecompileASM::emitShift(BinopKind op, ExprBase* left, ExprBase* right) {
    const bool arithmetic = op == RSHIFT && !holdsUnsigned(left);
    const std::string mnemonic = op == LSHIFT ? "shl " : (arithmetic ? "sar " : "shr ");
    unsigned r = ownedValueRegister(left);
    if (right->getNodeType() == NODE_CONST) {
        long long count = static_cast<CONST*>(right)->getIValue() & 31;
        line(mnemonic, regName(r, false), ", ", std::to_string(count));
        overwritten(r);
        return r;
    }
    if (r == ECX) {
        unsigned moved = allocDwordRegister();
        line("mov ", regName(moved, false), ", ecx");
        bindRegister(left, moved, false);
        r = moved;
    }
    std::string count = rightOperand32(right, true);
    bool countInEcx = heldInFamily(right, ECX) && !annotationOf(right)->indirect;
    bool saveC = !countInEcx && busy(ECX);
    if (saveC) line("push ecx");
    if (!countInEcx) line("mov ecx, ", count);
    line(mnemonic, regName(r, false), ", cl");
    if (saveC)
        line("pop ecx");
    else if (!countInEcx)
        evictOverlapping(ECX);
    overwritten(r);
    return r;
}

// Normalises the register to 0 or 1: whether it was not zero.
void DecompileASM::truthValue(unsigned r, const char* condition) {
    const std::string_view low = regName(regOfWidth(r, BYTE_CLASS), false);
    line("cmp ", regName(r, false), ", 0");
    line("set", condition, " ", low);
    line("movzx ", regName(r, false), ", ", low);
}

unsigned DecompileASM::emitLogical(BinopKind op, ExprBase* left, ExprBase* right) {
    unsigned r = ownedValueRegister(left);
    if (right->getNodeType() == NODE_CONST) {
        bool rightTrue = std::string(immediate(static_cast<CONST*>(right), DWORD_CLASS)) != "0";
        if (op == AND && !rightTrue)
            line("mov ", regName(r, false), ", 0");
        else if (op == OR && rightTrue)
            line("mov ", regName(r, false), ", 1");
        else
            truthValue(r, "ne");
        overwritten(r);
        return r;
    }
    unsigned s = ownedValueRegister(right);
    if (s == r) {
        truthValue(r, "ne");
        overwritten(r);
        return r;
    }
    const std::string_view rl = regName(regOfWidth(r, BYTE_CLASS), false);
    const std::string_view sl = regName(regOfWidth(s, BYTE_CLASS), false);
    line("cmp ", regName(r, false), ", 0");
    line("setne ", rl);
    line("cmp ", regName(s, false), ", 0");
    line("setne ", sl);
    line((op == AND ? "and " : "or "), rl, ", ", sl);
    line("movzx ", regName(r, false), ", ", rl);
    evictOverlapping(s);
    setRegBusy(s, false);
    overwritten(r);
    return r;
}

// The flag is set in the high byte of a fresh register and widened there.
unsigned DecompileASM::emitRelational(BinopKind op, ExprBase* left, ExprBase* right) {
    unsigned r = valueRegister(left);
    line("cmp ", regName(r, false), ", ", rightOperand32(right, true));
    unsigned d = allocDwordRegister();
    if (d == NO_REGISTER) d = sharedWithOtherValues(r, left) ? ownedValueRegister(left) : r;
    const std::string_view flag = regName(regOfWidth(d, HIGH_BYTE_CLASS), false);
    line("set", conditionCode(op, unsignedOperation(left, right)), " ", flag);
    line("movzx ", regName(d, false), ", ", flag);
    overwritten(d);
    return d;
}

unsigned DecompileASM::emitUnary(UNOP* u) {
    ExprBase* o = u->getExpr();
    UnopKind op = u->getOp();
    Conversion conversion = conversionOf(op);
    bool narrows = conversion == TO_UCHAR || conversion == TO_SCHAR;
    unsigned r = (conversion == NOT_A_CONVERSION || narrows) ? ownedValueRegister(o) : valueRegister(o);
    switch (op) {
    case NEG: line("neg ", regName(r, false)); break;
    case BITWISE_NOT: line("not ", regName(r, false)); break;
    case NOT: truthValue(r, "e"); break;
    case ABS: {
        if (holdsUnsigned(o) || (isNarrow(o) && o->getDataType() == CHAR_U)) return r; // never negative
        unsigned s = allocDwordRegister();
        line("mov ", regName(s, false), ", ", regName(r, false));
        line("sar ", regName(s, false), ", 31");
        line("xor ", regName(r, false), ", ", regName(s, false));
        line("sub ", regName(r, false), ", ", regName(s, false));
        releaseScratch(s);
        break;
    }
    default: {
        // Conversions among 8-bit, 32-bit and pointer values: the promoted
        // operand is already in r; a cast to an 8-bit type keeps the low
        // byte, extended as that type.
        if (!narrows) return r;
        const std::string_view low = regName(regOfWidth(r, BYTE_CLASS), false);
        line((conversion == TO_SCHAR ? "movsx " : "movzx "), regName(r, false), ", ", low);
        break;
    }
    }
    overwritten(r);
    return r;
}

} // namespace ICR

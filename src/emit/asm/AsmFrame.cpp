// Subprogram frames, label lines, the epilogue and calls.
#include "AsmModel.h"

#include <algorithm>
#include <charconv>

#include "../../ir/StatementUses.h"
#include "../../ir/TypeFacts.h"
#include "../../passes/UsedTemps.h"
#include "../AsmText.h"

namespace ICR {

namespace {

const unsigned FRAME_ALIGN = 8;

unsigned roundUp(unsigned n, unsigned m) { return (n + m - 1) / m * m; }

bool isWideType(DataType t) { return dataTypeFacts(t).size == 8; }

unsigned argumentBytes(CALL* c) {
    unsigned bytes = 0;
    for (ExprBase* a : c->getArgs()) bytes += isWideType(a->getDataType()) ? 8 : 4;
    return bytes;
}

} // namespace

unsigned DecompileASM::slotSize(ExprBase* e) {
    if (e->getNodeType() == NODE_BUF_TEMP) return static_cast<BUF_TEMP*>(e)->getArraySize();
    return dataTypeFacts(e->getDataType()).size;
}

void DecompileASM::writeSlotDefinition(TEMP* t) {
    indent(indentLevel) << tempSymbol(t) << " = " << annotationOf(t)->offset << '\n';
}

std::string DecompileASM::tempSymbol(TEMP* t) const {
    return names.prefix(GeneratedNames::TEMP_NAME) + std::to_string(t->getId());
}

// The first subprogram of a unit keeps the plain label form; later ones add
// their number, so that no label is defined twice in one file.
std::string DecompileASM::labelSymbol(unsigned id, unsigned index) const {
    const std::string& prefix = names.prefix(GeneratedNames::ASM_LABEL);
    char digits[24];
    char* end = std::to_chars(digits, digits + 11, id).ptr;
    if (index > 0) {
        *end++ = '_';
        end = std::to_chars(end, digits + sizeof digits, index).ptr;
    }
    std::string symbol;
    symbol.reserve(prefix.size() + static_cast<size_t>(end - digits));
    return symbol.append(prefix).append(digits, end);
}

// labelSymbol(l->getId(), subprogIndex), without a string of its own.
DecompileASM::LabelText DecompileASM::labelText(LABEL* l) const {
    return {Operand::number(l->getId(), names.prefix(GeneratedNames::ASM_LABEL)), labelSuffix};
}

// Gives every argument and every used temporary its slot and writes the
// slot symbols; returns the bytes below ebp that the locals take. What the
// statements use comes from the check that walked them when the caller has
// it (all arguments then take 4 bytes: the support check refused anything
// wider), else from a walk here. The return temporary counts as used.
unsigned DecompileASM::layoutSlots(SUBPROG* s) {
    if (knownUses && knownUses->complete()) {
        maxArgBytes = std::max(maxArgBytes, 4 * static_cast<unsigned>(knownUses->mostCallArguments()));
        return layoutSlots(s, [&](TEMP* t) { return knownUses->uses(t) || t == s->getReturnTemp(); });
    }
    UsedTemps used(s);
    for (CALL* c : used.getCalls()) maxArgBytes = std::max(maxArgBytes, argumentBytes(c));
    return layoutSlots(s, [&](TEMP* t) { return used.uses(t); });
}

template <class Uses>
unsigned DecompileASM::layoutSlots(SUBPROG* s, Uses uses) {
    unsigned above = 4;
    for (TEMP* t : s->getAllArgTemps()) {
        unsigned z = std::max(slotSize(t), 4u);
        t->setAnnotation(new ExprAnnotation(t, static_cast<int>(above + 4)), true);
        writeSlotDefinition(t);
        above += z;
    }
    unsigned below = 4;
    for (TEMP* t : s->getAllTemps()) {
        if (t->getType() == ARGUMENT_TEMP || !uses(t)) continue;
        unsigned z = slotSize(t);
        below += z;
        if (z >= 5)
            below = roundUp(below, 8);
        else if (z >= 2)
            below = roundUp(below, 4);
        t->setAnnotation(new ExprAnnotation(t, -static_cast<int>(below)), true);
        writeSlotDefinition(t);
    }
    return below;
}

void DecompileASM::writePrologue(unsigned localBytes) {
    unsigned frame = roundUp(roundUp(localBytes, 4) + maxArgBytes, FRAME_ALIGN);
    line("push ebp");
    line("mov ebp, esp");
    line("sub esp, ", std::to_string(frame));
    line("mov DWORD PTR -4[ebp], ebx");
}

void DecompileASM::visit(SUBPROG* s) {
    subprogIndex = subprogCount++;
    labelSuffix = subprogIndex > 0 ? "_" + std::to_string(subprogIndex) : std::string();
    const std::string name = AsmSymbols::defined(s->getName().c_str());
    indent(indentLevel) << ".intel_syntax noprefix" << '\n';
    emitLocalData(s);
    indent(indentLevel) << ".text" << '\n';
    if (!s->isStatic()) indent(0) << ".globl " << name << '\n';
    indent(indentLevel) << ".type " << name << ",@function" << '\n';
    indent(indentLevel) << name << ":" << '\n';
    ++indentLevel;
    unsigned localBytes = layoutSlots(s);
    // The body is written aside first: the frame's size depends on the
    // spill slots its statements turn out to need.
    spillBase = roundUp(localBytes, 4);
    spillSlots = 0;
    body.clear();
    TextSink* target = out;
    out = &body;
    orderLabels();
    for (LABEL* l : labelOrder) l->accept(this);
    // Nothing stays held in a register past the subprogram: its nodes may
    // be gone before the next one is written.
    resetRegisters();
    out = target;
    indent(0) << '\n';
    writePrologue(spillBase + 4 * spillSlots);
    body.writeTo(*out);
    --indentLevel;
    indent(0) << '\n';
    indent(0) << '\n';
}

// The program needs no executable stack; without this note the linker
// would give it one (and warn).
// The aliases of reserved names come last: GNU as resolves them at the end.
void DecompileASM::endUnit() {
    indent(0) << symbols->takeDefinitions();
    indent(0) << ".section .note.GNU-stack,\"\",@progbits" << '\n';
}

void DecompileASM::visit(LABEL* l) {
    curLabel = l;
    indent(0) << labelText(l) << ":" << '\n';
    resetRegisters();
    if (l->containsStmts()) {
        for (StmtBase* s : l->getStmts()) {
            releaseAfterStatement(s);
            s->accept(this);
        }
    }
    if (l->getKind() == EPILOGUE_LABEL) writeEpilogue();
}

void DecompileASM::writeEpilogue() {
    regBusy = 0;
    if (curSubprog->getReturnType() != VOID && curSubprog->getReturnTemp()) {
        TEMP* r = curSubprog->getReturnTemp();
        r->accept(this);
        claimRegister(EAX);
        const char* mnemonic = dataTypeFacts(r->getDataType()).size == 1 ? "movzx eax, " : "mov eax, ";
        line(mnemonic, operandText(r, true));
    }
    line("mov ebx, DWORD PTR -4[ebp]");
    line("leave");
    line("ret");
}

// A unit calls a few functions many times: each name's symbol is looked up
// once (a function's name is short, so its key takes no allocation).
const std::string& DecompileASM::calleeSymbol(std::string_view name) {
    std::string key(name);
    auto found = calleeSymbols.find(key);
    if (found != calleeSymbols.end()) return found->second;
    std::string symbol = symbols->reference(key);
    return calleeSymbols.emplace(std::move(key), std::move(symbol)).first->second;
}

void DecompileASM::visit(CALL* c) {
    const std::string_view name(c->getFunctionName().c_str());
    if (!c->getFunctionPointer() && (name == "alloca" || name == "_alloca")) {
        emitAlloca(c);
        endCall(c);
        return;
    }
    freeRegister(EAX);
    freeRegister(ECX);
    freeRegister(EDX);
    unsigned off = argumentBytes(c) - 4;
    unsigned staging = NO_REGISTER;
    for (unsigned r = EAX; r <= EDX && staging == NO_REGISTER; ++r)
        if (!busy(r)) staging = claimRegister(r);
    if (staging == NO_REGISTER) staging = stealRegister(DWORD_CLASS);
    const auto& args = c->getArgs();
    const FunctionPrototype* proto = declarationOf(c);
    for (size_t i = args.size(); i-- > 0;) {
        // A declared parameter gets its own type; any other argument (VOID:
        // no parameter) is passed as its type promotes.
        bool declared = proto && i < proto->params.size();
        emitArgument(args[i], declared ? proto->params[i] : VOID, staging, off);
    }
    setRegBusy(staging, false);
    if (TEMP* fp = c->getFunctionPointer()) {
        visitOperand(fp);
        line("call ", regName(regOfWidth(loadToRegister(fp, false), DWORD_CLASS), false));
    } else {
        line("call ", calleeSymbol(name));
    }
    // The callee may change eax, ecx and edx: nothing cached there survives.
    freeRegister(ECX);
    freeRegister(EDX);
    endCall(c);
}

// Stages one argument, converted to the type of its parameter `param`
// (VOID when it has none), through the staging register into the outgoing
// argument area; what the argument needed is released afterwards. A byte
// parameter fills its whole slot, zero- or sign-extended as its type says,
// as a callee may rely on.
void DecompileASM::emitArgument(ExprBase* a, DataType param, unsigned g, unsigned& off) {
    visitOperand(a);
    const std::string_view staging = regName(g, false);
    if (isWideType(a->getDataType())) {
        const std::string upper = "mov DWORD PTR [esp+" + std::to_string(off) + "], ";
        ExprAnnotation* A = ensureAnnotation(a);
        if (a->getNodeType() == NODE_CONST) {
            line(upper, "0");
        } else if (A->reg != NO_REGISTER && A->indirect) {
            line("mov ", staging, ", DWORD PTR [", regName(regOfWidth(A->reg, DWORD_CLASS), false), "+4]");
            line(upper, staging);
        } else if (A->reg == NO_REGISTER && !A->text.empty()) {
            // The upper half of a value in its slot lies four bytes above it.
            line("mov ", staging, ", DWORD PTR ", A->text.c_str(), "+4");
            line(upper, staging);
        } else {
            line(upper, "0");
        }
        off -= 4;
    }
    bool narrow = isNarrow(a) && a->getNodeType() != NODE_CONST;
    bool byteParam = dataTypeFacts(param).size == 1;
    if (narrow) {
        line((byteParam ? (param == CHAR_S ? "movsx " : "movzx ") : extendMnemonic(a)), staging, ", ", byteOperandText(a));
    } else {
        line("mov ", staging, ", ", sourceText(a, DWORD_CLASS, true));
        if (param == CHAR_U) line("and ", staging, ", 255");
        if (param == CHAR_S) {
            line("sal ", staging, ", 24");
            line("sar ", staging, ", 24");
        }
    }
    if (off)
        line("mov DWORD PTR [esp+", Operand::number(off), "], ", staging);
    else
        line("mov DWORD PTR [esp], ", staging);
    off -= 4;
    ExprAnnotation* A = annotationOf(a);
    if (A && A->reg != NO_REGISTER && regOfWidth(A->reg, DWORD_CLASS) != g) releaseScratch(A->reg);
    setRegBusy(g, true);
}

void DecompileASM::emitAlloca(CALL* c) {
    ExprBase* size = c->getArgs().front();
    size->accept(this);
    const std::string_view r = regName(ownedValueRegister(size), false);
    line("add ", r, ", 15 # alloca");
    line("shr ", r, ", 4");
    line("sal ", r, ", 4");
    line("sub esp, ", r);
    evictOverlapping(regOfWidth(annotationOf(size)->reg, DWORD_CLASS));
    evictOverlapping(EAX);
    if (maxArgBytes != 0)
        line("lea eax, [esp+", std::to_string(maxArgBytes), "]");
    else
        line("mov eax, esp");
}

// Every call leaves its result in eax, bound to the call node.
void DecompileASM::endCall(CALL* c) {
    freeRegister(EAX);
    setRegBusy(EAX, true);
    bindRegister(c, EAX, false);
}

} // namespace ICR

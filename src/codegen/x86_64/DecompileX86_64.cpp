#include "DecompileX86_64.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "../../ir/ICR_file.h"
#include "../MachineEmitter.h"

namespace ICR {

DecompileX86_64::DecompileX86_64(std::ostream& out, bool gcc) : DecompileBase(out, gcc) {}

void DecompileX86_64::writeAliases() { *out << symbols.takeDefinitions(); }

void DecompileX86_64::writeAliasesAndText(const std::string& text) {
    writeAliases();
    *out << text;
}

// Every subprogram of the unit is known before the first call is lowered:
// calls follow the callee's parameter types, and the address of a static
// function needs no GOT entry.
void DecompileX86_64::beginUnit(const ICR_file& unit, bool statementsKnown) {
    DecompileBase::beginUnit(unit, statementsKnown);
    for (SUBPROG* s : unit.getSubprogs()) {
        std::string name = s->getName().c_str();
        if (s->isStatic()) staticFunctions.insert(name);
        FunctionPrototype p;
        p.returnType = s->getReturnType();
        for (TEMP* t : s->getAllArgTemps()) p.params.push_back(t->getDataType());
        definedPrototypes.emplace(name, p);
    }
    *out << ".intel_syntax noprefix\n";
}

const FunctionPrototype* DecompileX86_64::prototypeOf(CALL* c) {
    auto found = definedPrototypes.find(c->getFunctionName().c_str());
    if (found != definedPrototypes.end()) return &found->second;
    return declarationOf(c);
}

// Labels and local data of every subprogram but the first add its number:
// their ids start again at 0 in each.
// Written into one string of its final size, the numbers after the prefix
// in one step: every label of every subprogram comes here.
std::string DecompileX86_64::numbered(GeneratedNames::Kind k, unsigned id) const {
    constexpr size_t DIGITS = std::numeric_limits<unsigned>::digits10 + 1;
    const std::string& prefix = names.prefix(k);
    char numbers[2 * DIGITS + 1];
    char* end = std::to_chars(numbers, numbers + DIGITS, id).ptr;
    if (subprogIndex > 0) {
        *end++ = '_';
        end = std::to_chars(end, numbers + sizeof numbers, subprogIndex).ptr;
    }
    const size_t length = static_cast<size_t>(end - numbers);
    std::string symbol(prefix.size() + length, '\0');
    std::memcpy(&symbol[0], prefix.data(), prefix.size());
    std::memcpy(&symbol[prefix.size()], numbers, length);
    return symbol;
}

std::string DecompileX86_64::labelSymbol(LABEL* l) { return numbered(GeneratedNames::ASM_LABEL, l->getId()); }

std::string DecompileX86_64::nameSymbol(NAME* n) {
    switch (n->getKind()) {
    case LABEL_REF:
        return n->getLabelRef() ? labelSymbol(n->getLabelRef()) : numbered(GeneratedNames::ASM_LABEL, n->getId());
    case SUBPROG_REF:
    case EXTERN_DATA_REF:
    case EXTERN_ADDRESS_REF: return symbols.reference(n->getStringValue().c_str());
    default: break;
    }
    if (!n->isDeclaredLocal()) return names.prefix(GeneratedNames::GLOBAL_DATA) + std::to_string(n->getId());
    return numbered(GeneratedNames::LOCAL_DATA, n->getId());
}

std::string DecompileX86_64::poolConstant(unsigned long long bits, unsigned bytes) {
    auto key = std::make_pair(bits, bytes);
    auto found = pool.find(key);
    if (found != pool.end()) return found->second;
    std::string symbol = ".Lk" + std::to_string(pool.size());
    pool.emplace(key, symbol);
    return symbol;
}

// Every alias the function's text needs is known once it is lowered (its
// own name's included): they go out first, then the text straight to the
// output.
void DecompileX86_64::visit(SUBPROG* s) {
    subprogIndex = subprogCount++;
    const std::string name = s->getName().c_str();
    for (NAME* n : s->getAllLocalNames()) emitData(n);
    orderLabels();
    MachineFunction f;
    X86Lowering(f, *this, subprogIndex).lowerSubprog(s, labelOrder);
    const X86CallingConvention& cc = x86CallingConvention();
    AllocatedFunction allocated = allocateAndLayout(f, target, static_cast<unsigned>(cc.stackSlotBytes),
                                                    static_cast<unsigned>(cc.stackAlign));
    const std::string defined = AsmSymbols::defined(name);
    const std::string ref = symbols.reference(name);
    writeAliases();
    TextSink& text = *out;
    text << ".text\n";
    if (!s->isStatic()) text << ".globl " << defined << '\n';
    text << ".type " << defined << ",@function\n" << defined << ":\n";
    writeMachineFunction(text, f, target, allocated);
    text << ".size " << defined << ", .-" << ref << "\n\n";
}

// The program needs no executable stack; without this note the linker
// would give it one (and warn).
void DecompileX86_64::endUnit() {
    writePool();
    *out << ".section .note.GNU-stack,\"\",@progbits\n";
    flushText();
}

// The emitter works on whole subprograms; the node visits do nothing.
void DecompileX86_64::visit(UNOP*) {}
void DecompileX86_64::visit(TEMP*) {}
void DecompileX86_64::visit(SEQ*) {}
void DecompileX86_64::visit(NAME*) {}
void DecompileX86_64::visit(NOP*) {}
void DecompileX86_64::visit(MOVE*) {}
void DecompileX86_64::visit(MEM*) {}
void DecompileX86_64::visit(LABEL*) {}
void DecompileX86_64::visit(JUMP*) {}
void DecompileX86_64::visit(EXP*) {}
void DecompileX86_64::visit(CONST*) {}
void DecompileX86_64::visit(CJUMP*) {}
void DecompileX86_64::visit(CALL*) {}
void DecompileX86_64::visit(BUF_TEMP*) {}
void DecompileX86_64::visit(BINOP*) {}

} // namespace ICR

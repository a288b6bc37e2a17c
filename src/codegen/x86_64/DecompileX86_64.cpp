#include "DecompileX86_64.h"

#include <algorithm>
#include <cctype>

#include "../../ir/ICR_file.h"
#include "../MachineEmitter.h"

namespace ICR {

namespace {

// Names GNU as reads as something else than a symbol in Intel syntax.
const char* const RESERVED_WORDS[] = {
    "byte", "word", "dword", "qword", "tbyte", "oword", "xmmword", "ymmword", "zmmword", "fword", "ptr",
    "offset", "flat", "short", "near", "far", "and", "or", "not", "xor", "mod", "shl", "shr", "eq", "ne",
    "lt", "le", "gt", "ge", "st", "cs", "ds", "es", "fs", "gs", "ss", "rip", "eip", "ip",
};

// Every register name at every width and the keywords above, lower case,
// with the length of the longest (a longer name needs no look-up); built
// once, as every call of a function asks.
struct ReservedWords {
    std::unordered_set<std::string> words;
    size_t longest = 0;

    ReservedWords() : words(std::begin(RESERVED_WORDS), std::end(RESERVED_WORDS)) {
        for (int r = 0; r < X86_REG_COUNT; ++r)
            for (unsigned w : {1u, 2u, 4u, 8u}) words.emplace(x86RegName(r, w));
        for (const std::string& w : words) longest = std::max(longest, w.size());
    }
};

const ReservedWords& reservedWords() {
    static const ReservedWords reserved;
    return reserved;
}

} // namespace

DecompileX86_64::DecompileX86_64(std::ostream& out, bool gcc) : DecompileBase(out, gcc) {}

bool DecompileX86_64::isReservedWord(const std::string& name) {
    const ReservedWords& reserved = reservedWords();
    if (name.size() > reserved.longest) return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return reserved.words.count(lower) != 0;
}

std::string DecompileX86_64::definedSymbol(const std::string& name) {
    return isReservedWord(name) ? "\"" + name + "\"" : name;
}

std::string DecompileX86_64::symbolRef(const std::string& name) {
    if (!isReservedWord(name)) return name;
    auto found = aliases.find(name);
    if (found != aliases.end()) return found->second;
    std::string alias = ".Ls" + std::to_string(aliases.size());
    aliases.emplace(name, alias);
    pendingAliases += ".set " + alias + ", " + name + "\n";
    return alias;
}

void DecompileX86_64::writeAliases() {
    if (!pendingAliases.empty()) *out << ".att_syntax\n" << pendingAliases << ".intel_syntax noprefix\n";
    pendingAliases.clear();
}

void DecompileX86_64::writeAliasesAndText(const std::string& text) {
    writeAliases();
    *out << text;
}

// Every subprogram of the unit is known before the first call is lowered:
// calls follow the callee's parameter types, and the address of a static
// function needs no GOT entry.
void DecompileX86_64::beginUnit(const ICR_file& unit) {
    DecompileBase::beginUnit(unit);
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
std::string DecompileX86_64::numbered(GeneratedNames::Kind k, unsigned id) const {
    std::string symbol = names.prefix(k) + std::to_string(id);
    if (subprogIndex > 0) symbol += "_" + std::to_string(subprogIndex);
    return symbol;
}

std::string DecompileX86_64::labelSymbol(LABEL* l) { return numbered(GeneratedNames::ASM_LABEL, l->getId()); }

std::string DecompileX86_64::nameSymbol(NAME* n) {
    switch (n->getKind()) {
    case LABEL_REF:
        return n->getLabelRef() ? labelSymbol(n->getLabelRef()) : numbered(GeneratedNames::ASM_LABEL, n->getId());
    case SUBPROG_REF:
    case EXTERN_DATA_REF:
    case EXTERN_ADDRESS_REF: return symbolRef(n->getStringValue().c_str());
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
    FrameInfo frame = allocateAndLayout(f, target, static_cast<unsigned>(cc.stackSlotBytes),
                                        static_cast<unsigned>(cc.stackAlign));
    const std::string defined = definedSymbol(name);
    const std::string ref = symbolRef(name);
    writeAliases();
    TextSink& text = *out;
    text << ".text\n";
    if (!s->isStatic()) text << ".globl " << defined << '\n';
    text << ".type " << defined << ",@function\n" << defined << ":\n";
    writeMachineFunction(text, f, target, frame);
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

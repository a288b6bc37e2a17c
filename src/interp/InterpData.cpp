// The program's data: every data name of the unit and of its subprograms
// gets its storage in the interpreter's memory, laid out and filled as the
// C text defines it (arrays of the first element's type, string literals
// as read-only text, static variables with their initial value), and every
// subprogram a block of label addresses.
#include <unordered_map>

#include "InterpEval.h"
#include "Machine.h"

namespace ICR {

using namespace interp;

namespace {

constexpr size_t align16(size_t n) { return (n + 15) & ~size_t(15); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A string literal's text holds C escapes; these are their bytes.
std::string decodeEscapes(const ArenaString& text) {
    static const char kSimple[][2] = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'}, {'b', '\b'},
                                      {'f', '\f'}, {'v', '\v'}, {'\\', '\\'}, {'"', '"'}, {'\'', '\''},
                                      {'?', '?'}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out.push_back(c);
            continue;
        }
        char e = text[++i];
        bool simple = false;
        for (const auto& s : kSimple)
            if (s[0] == e) {
                out.push_back(s[1]);
                simple = true;
            }
        if (simple) continue;
        int value = 0;
        if (e == 'x') {
            for (int d; i + 1 < text.size() && (d = hexDigit(text[i + 1])) >= 0; ++i) value = value * 16 + d;
        } else if (e >= '0' && e <= '7') {
            value = e - '0';
            for (int k = 0; k < 2 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k)
                value = value * 8 + (text[++i] - '0');
        } else {
            value = static_cast<unsigned char>(e); // an unknown escape stands for its character
        }
        out.push_back(static_cast<char>(value));
    }
    return out;
}

DataType elementType(NAME* n) {
    const auto& elems = n->getList();
    return elems.empty() ? n->getDataType() : elems.front()->getDataType();
}

// Data defined outside the unit: found by its symbol, never filled.
bool isExternal(NAME* n) { return n->getKind() == EXTERN_DATA_REF || n->getKind() == EXTERN_ADDRESS_REF; }

// Bytes of storage a name needs; 0 for names that have none of their own.
size_t storageSize(const Machine& m, NAME* n) {
    switch (n->getKind()) {
    case STRINGLIT_REF: return decodeEscapes(n->getStringValue()).size() + 1;
    case CONST_ARRAY_REF:
    case DATA_ARRAY_REF: {
        size_t count = n->getList().empty() ? 1 : n->getList().size();
        return count * m.sizeInMemory(elementType(n));
    }
    case STATIC_DATA_REF: return m.sizeInMemory(n->getDataType());
    default: return 0;
    }
}

} // namespace

void Machine::layOutData() {
    std::vector<NAME*> names(unit.getGlobalNames().begin(), unit.getGlobalNames().end());
    for (SUBPROG* s : unit.getSubprogs())
        names.insert(names.end(), s->getAllLocalNames().begin(), s->getAllLocalNames().end());
    size_t total = 0;
    for (NAME* n : names) total += align16(storageSize(*this, n)) + InterpMemory::GUARD;
    for (const SubprogCode& c : codes) total += align16(c.src->getAllLabels().size() + 1) + InterpMemory::GUARD;
    if (!memory.map(total, options.stackBytes)) throw PrepareError{nullptr, "no memory for the program"};
    for (NAME* n : names) {
        if (storage.count(n)) continue;
        if (isExternal(n))
            storage[n] = static_cast<char*>(externalSymbol(n->getStringValue().c_str()));
        else if (size_t size = storageSize(*this, n))
            storage[n] = memory.global(size, n->getKind() == STRINGLIT_REF ? READ_ONLY : READ_WRITE);
    }
    for (SubprogCode& c : codes) c.labelTokens = memory.reserve(c.src->getAllLabels().size() + 1);
}

char* Machine::nameStorage(NAME* n) {
    auto it = storage.find(n);
    if (it == storage.end()) throw PrepareError{n, "a name that neither the unit nor its subprogram lists"};
    return it->second;
}

namespace {

// The value an initialiser element stands for, converted to `type`.
struct Initialiser {
    Machine& m;
    const SubprogCode* owner;
    std::unordered_map<const LABEL*, size_t> indices; // filled on first use

    Value value(ExprBase* e, DataType type, char* (Machine::*storageOf)(NAME*)) {
        bool fits = true;
        if (e->getNodeType() == NODE_CONST) {
            auto* c = static_cast<CONST*>(e);
            if (c->getDataType() == POINTER && c->getPValue())
                throw PrepareError{c, "a POINTER constant holds C text, which has no value here"};
            Value v = c->isFloatType() ? doubleValue(c->getFValue()) : intValue(c->getIValue());
            return convertTo(v, c->isFloatType() ? K_DOUBLE : K_LLONG, type, fits);
        }
        auto* n = static_cast<NAME*>(e);
        Value v;
        switch (n->getKind()) {
        case LABEL_REF: v.u = reinterpret_cast<uint64_t>(owner ? owner->labelTokens + labelIndex(n) : nullptr); break;
        case SUBPROG_REF: v.u = reinterpret_cast<uint64_t>(m.nativeEntry(n->getStringValue().c_str())); break;
        case CONST_ARRAY_REF:
        case DATA_ARRAY_REF:
        case STRINGLIT_REF: v.u = reinterpret_cast<uint64_t>((m.*storageOf)(n)); break;
        default: throw PrepareError{n, "an initialiser that is no constant (a variable's value)"};
        }
        if (!owner && n->getKind() == LABEL_REF) throw PrepareError{n, "a label address outside a subprogram"};
        return convertTo(v, K_PTR, type, fits);
    }

    // Label i of the subprogram's table has the address labelTokens + i.
    size_t labelIndex(NAME* n) {
        if (indices.empty())
            for (const auto& entry : owner->src->getAllLabels()) indices.emplace(entry.second, indices.size());
        auto it = indices.find(n->getLabelRef());
        if (it == indices.end()) throw PrepareError{n, "the address of a label of another subprogram"};
        return it->second;
    }
};

} // namespace

void Machine::fillData() {
    auto fill = [this](NAME* n, Initialiser& init) {
        auto it = storage.find(n);
        if (it == storage.end() || !it->second || isExternal(n)) return;
        char* at = it->second;
        if (n->getKind() == STRINGLIT_REF) {
            std::string bytes = decodeEscapes(n->getStringValue());
            std::copy(bytes.begin(), bytes.end(), at);
            return;
        }
        DataType type = n->getKind() == STATIC_DATA_REF ? n->getDataType() : elementType(n);
        const unsigned step = sizeInMemory(type);
        for (ExprBase* e : n->getList()) {
            if (!storeValue(type, step, at, init.value(e, type, &Machine::nameStorage)))
                throw PrepareError{e, "an address above 4 GiB does not fit the 4 bytes of a POINTER in memory"};
            at += step;
            if (n->getKind() == STATIC_DATA_REF) break; // a variable takes its first element
        }
    };
    Initialiser global{*this, nullptr, {}};
    for (NAME* n : unit.getGlobalNames()) fill(n, global);
    for (const SubprogCode& c : codes) {
        Initialiser local{*this, &c, {}};
        for (NAME* n : c.src->getAllLocalNames()) fill(n, local);
    }
}

} // namespace ICR

// The data of a unit's names in their sections. Floating elements are
// written as their bits, so they read back exactly (NaNs and infinities
// included); an array holding addresses goes to .data.rel.ro rather than
// .rodata, since a position-independent program relocates it at load time.
#include <cstring>

#include "../../emit/AsmText.h"
#include "../../ir/TypeFacts.h"
#include "DecompileX86_64.h"

namespace ICR {

namespace {

// The directive of an element of each data type.
const char* const DATA_DIRECTIVES[DATATYPE_COUNT] = {
    ".byte", ".long", ".quad", ".byte", ".long", ".quad", ".long", ".quad", ".quad", ".byte",
};

const char* directive(DataType t) { return static_cast<unsigned>(t) < DATATYPE_COUNT ? DATA_DIRECTIVES[t] : ".byte"; }

unsigned elementBytes(DataType t) {
    unsigned n = dataTypeBytes(t, TARGET_X86_64);
    return n ? n : 1;
}

bool holdsAddresses(const ArenaList<ExprBase*>& list) {
    for (ExprBase* e : list)
        if (e->getNodeType() == NODE_NAME) return true;
    return false;
}

} // namespace

// Written aside, so that the aliases its elements need come first.
void DecompileX86_64::emitData(NAME* n) {
    TextSink* target = out;
    TextSink text;
    out = &text;
    writeDataName(n);
    out = target;
    writeAliasesAndText(text.text());
}

void DecompileX86_64::writeDataName(NAME* n) {
    const std::string symbol = nameSymbol(n);
    const auto& list = n->getList();
    switch (n->getKind()) {
    case CONST_ARRAY_REF:
    case DATA_ARRAY_REF: {
        // A name made from a text has no elements: it stands for one zeroed
        // element of its own type, as in the C output.
        DataType e = list.empty() ? n->getDataType() : list.front()->getDataType();
        size_t bytes = std::max<size_t>(list.size(), 1) * elementBytes(e);
        const char* section = n->getKind() == DATA_ARRAY_REF ? ".data" : holdsAddresses(list) ? ".data.rel.ro" : ".rodata";
        *out << ".section " << section << "\n.align 8\n.type " << symbol << ",@object\n.size " << symbol << ","
             << bytes << '\n' << symbol << ":\n";
        if (list.empty()) *out << ".zero " << bytes << '\n';
        for (ExprBase* element : list) writeElement(element, e);
        break;
    }
    case STRINGLIT_REF:
        *out << ".section .rodata\n" << symbol << ":\n.string " << asmQuotedString(n->getStringValue().c_str()) << '\n';
        break;
    case STATIC_DATA_REF: {
        unsigned size = elementBytes(n->getDataType());
        *out << ".section .data\n.align " << size << "\n.type " << symbol << ",@object\n.size " << symbol << ","
             << size << '\n' << symbol << ":\n";
        if (list.empty()) *out << ".zero " << size << '\n';
        else writeElement(list.front(), n->getDataType());
        break;
    }
    default: return;
    }
    *out << '\n';
}

// One element of type `t`: a name's address, or a constant's value.
void DecompileX86_64::writeElement(ExprBase* e, DataType t) {
    if (e->getNodeType() == NODE_NAME) {
        *out << ".quad " << nameSymbol(static_cast<NAME*>(e)) << '\n';
        return;
    }
    if (e->getNodeType() != NODE_CONST) {
        *out << ".zero " << elementBytes(t) << '\n';
        return;
    }
    auto* c = static_cast<CONST*>(e);
    long long value = c->getIValue();
    if (t == FLOAT) {
        float f = static_cast<float>(c->getFValue());
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        value = bits;
    } else if (t == DOUBLE) {
        double d = c->getFValue();
        std::memcpy(&value, &d, 8);
    } else if (c->getDataType() == FLOAT || c->getDataType() == DOUBLE) {
        value = static_cast<long long>(c->getFValue());
    }
    *out << directive(t) << ' ' << value << '\n';
}

// The constants the code loads, after the last subprogram: floating
// values, the limit of the unsigned conversions, the sign masks (sixteen
// bytes, aligned, as a packed operand needs).
void DecompileX86_64::writePool() {
    if (pool.empty()) return;
    *out << ".section .rodata\n";
    for (const auto& entry : pool) {
        unsigned bytes = entry.first.second;
        *out << ".align " << bytes << '\n' << entry.second << ":\n";
        if (bytes == 4) *out << ".long " << entry.first.first << '\n';
        else *out << ".quad " << entry.first.first << '\n';
        if (bytes == 16) *out << ".quad 0\n";
    }
}

} // namespace ICR

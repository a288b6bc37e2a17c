// Data of the names a unit uses: their symbols, their operand texts and
// their definitions in the data sections.
#include "AsmModel.h"

#include "../../ir/TypeFacts.h"

#include <algorithm>

#include "../AsmText.h"

namespace ICR {

namespace {

const char* const OFFSET_PREFIX = "OFFSET FLAT:";
const size_t OFFSET_PREFIX_LENGTH = 12;

void writeLine(TextSink& out, const std::string& text) { out << text << '\n'; }

} // namespace

std::string DecompileASM::dataDirective(DataType t) {
    static const char* const directives[DATATYPE_COUNT] = {
        ".byte ", ".int ", ".quad ", ".byte ", ".int ", ".quad ", ".float ", ".double ", ".long ", "",
    };
    return static_cast<unsigned>(t) < DATATYPE_COUNT ? directives[t] : "";
}

// Symbols (with the unit's prefixes, GeneratedNames): global data "ng" and
// the id; local data "nl" and the id (later
// subprograms add their number, as their ids start again at 0); functions
// and external data by their own name; labels by their label symbol. Data
// (and an external object's address) is used through its address, static
// and external data through its value.
void DecompileASM::nameTexts(NAME* n, unsigned index) {
    ExprAnnotation* a = ensureAnnotation(n);
    if (!a->text.empty()) return;
    std::string symbol;
    switch (n->getKind()) {
    case LABEL_REF: symbol = labelSymbol(n->getId(), index); break;
    case SUBPROG_REF:
    case EXTERN_DATA_REF:
    case EXTERN_ADDRESS_REF: symbol = symbols->reference(n->getStringValue().c_str()); break;
    default:
        if (n->isDeclaredLocal()) {
            symbol = names.prefix(GeneratedNames::LOCAL_DATA) + std::to_string(n->getId());
            if (index > 0) symbol += "_" + std::to_string(index);
        } else {
            symbol = names.prefix(GeneratedNames::GLOBAL_DATA) + std::to_string(n->getId());
        }
        break;
    }
    bool byValue = n->getKind() == STATIC_DATA_REF || n->getKind() == EXTERN_DATA_REF;
    a->text = ((byValue ? std::string(ptrPrefix(n)) : std::string(OFFSET_PREFIX)) + symbol).c_str();
}

std::string DecompileASM::nameSymbol(NAME* n) {
    nameTexts(n, subprogIndex);
    std::string text(annotationOf(n)->text.c_str());
    if (text.find(OFFSET_PREFIX) != std::string::npos) return text.substr(OFFSET_PREFIX_LENGTH);
    size_t ptr = text.find("PTR ");
    return ptr == std::string::npos ? text : text.substr(ptr + 4);
}

void DecompileASM::visit(NAME* n) { nameTexts(n, subprogIndex); }

void DecompileASM::writeElement(ExprBase* e, DataType t) {
    if (e->getNodeType() == NODE_NAME) {
        writeLine(indent(0), dataDirective(t) + nameSymbol(static_cast<NAME*>(e)));
        writeLine(indent(0), "");
        return;
    }
    e->accept(this);
    writeLine(indent(0), dataDirective(t) + std::string(operandText(e, true)));
}

void DecompileASM::emitData(NAME* n) {
    nameTexts(n, subprogIndex);
    const std::string symbol = nameSymbol(n);
    TextSink& out = indent(indentLevel);
    const auto& list = n->getList();
    switch (n->getKind()) {
    case CONST_ARRAY_REF:
    case DATA_ARRAY_REF: {
        // A name made from a text has no elements: it stands for one
        // zeroed element of its own type, as in the C output, so that no
        // two such names share an address.
        DataType e = list.empty() ? n->getDataType() : list.front()->getDataType();
        size_t bytes = std::max<size_t>(list.size(), 1) * ExprBase::sizeOfDataType(e);
        writeLine(out, n->getKind() == CONST_ARRAY_REF ? ".section .rodata" : ".section .data");
        writeLine(out, ".align 4");
        writeLine(out, ".type " + symbol + ",@object");
        writeLine(out, ".size " + symbol + "," + std::to_string(bytes));
        writeLine(out, symbol + ":");
        if (list.empty()) writeLine(out, ".zero " + std::to_string(bytes));
        for (ExprBase* element : list) writeElement(element, e);
        writeLine(out, "");
        break;
    }
    case STRINGLIT_REF:
        writeLine(out, ".section .rodata");
        writeLine(out, ".align 4");
        writeLine(out, symbol + ":");
        writeLine(out, ".string " + asmQuotedString(n->getStringValue().c_str()));
        writeLine(out, "");
        break;
    case STATIC_DATA_REF: {
        // Static data is a variable the program may assign: it goes to a
        // writable section.
        unsigned size = ExprBase::sizeOfDataType(n->getDataType());
        writeLine(out, ".section .data");
        writeLine(out, ".align " + std::to_string(dataTypeFacts(n->getDataType()).align));
        writeLine(out, ".type " + symbol + ",@object");
        writeLine(out, ".size " + symbol + "," + std::to_string(size));
        writeLine(out, symbol + ":");
        if (list.empty())
            writeLine(out, ".zero " + std::to_string(size));
        else
            writeElement(list.front(), n->getDataType());
        writeLine(out, "");
        break;
    }
    default: break;
    }
}

void DecompileASM::emitLocalData(SUBPROG* s) {
    for (NAME* n : s->getAllLocalNames()) nameTexts(n, subprogIndex);
    for (NAME* n : s->getAllLocalNames()) emitData(n);
}

} // namespace ICR

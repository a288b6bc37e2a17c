// C definitions of the storage that data names stand for, and the three
// kinds of prototypes. Prototypes are never indented.
#include "DecompileC.h"

namespace ICR {

namespace {

bool isNameOfKind(ExprBase* e, NameKind k) {
    return e->getNodeType() == NODE_NAME && static_cast<NAME*>(e)->getKind() == k;
}

} // namespace

void DecompileC::emitData(NAME* n) {
    switch (n->getKind()) {
    case CONST_ARRAY_REF:
    case DATA_ARRAY_REF: arrayData(n); break;
    case STRINGLIT_REF: stringLiteralData(n); break;
    case STATIC_DATA_REF: staticData(n); break;
    case EXTERN_DATA_REF: externData(n); break;
    case EXTERN_ADDRESS_REF: externObject(n); break;
    case LABEL_REF:
    case SUBPROG_REF: break;
    }
}

void DecompileC::arrayData(NAME* n) {
    const ArenaList<ExprBase*>& elems = n->getList();
    if (elems.empty()) {
        // Nothing to take the element type or a value from: one element of
        // the name's own type, zeroed like all static storage.
        indent(indentLevel) << "static " << typeText(n->getDataType());
        dataName(n);
        indent(0) << "[1];\n";
        return;
    }
    if (!gcc && isNameOfKind(elems.front(), LABEL_REF)) {
        asmLabelTable(n);
        return;
    }
    indent(indentLevel) << "static " << typeText(elems.front()->getDataType());
    dataName(n);
    indent(0) << "[] = {";
    const char* sep = "";
    for (ExprBase* e : elems) {
        indent(0) << sep;
        element(e);
        sep = ", ";
    }
    indent(0) << "};\n";
}

void DecompileC::element(ExprBase* e) {
    if (isNameOfKind(e, STRINGLIT_REF)) {
        // The literal itself: an address constant, as an initialiser needs.
        indent(0) << "(void *)";
        quoted(static_cast<NAME*>(e)->getStringValue());
    } else if (isNameOfKind(e, SUBPROG_REF)) {
        indent(0) << "(void *)" << static_cast<NAME*>(e)->getStringValue();
    } else {
        nested(e);
    }
}

// Without GNU label addresses the table is filled in by the assembler, one
// 4-byte entry per label.
void DecompileC::asmLabelTable(NAME* n) {
    const ArenaList<ExprBase*>& elems = n->getList();
    indent(indentLevel) << "static " << typeText(elems.front()->getDataType());
    dataName(n);
    indent(0) << "[" << elems.size() << "];\n__asm {\n";
    unsigned offset = 0;
    for (ExprBase* e : elems) {
        indent(0) << "MOV EAX, ";
        if (isNameOfKind(e, LABEL_REF)) labelName(static_cast<NAME*>(e)->getLabelRef()->getId());
        else nested(e); // an entry that is not a label: its value as an operand
        indent(0) << ";\nMOV DWORD PTR ";
        dataName(n);
        indent(0) << "+" << offset << ", EAX;\n";
        offset += 4;
    }
    indent(0) << "}\n";
}

void DecompileC::stringLiteralData(NAME* n) {
    indent(indentLevel) << "static const char *";
    dataName(n);
    indent(0) << " = ";
    quoted(n->getStringValue());
    indent(0) << ";\n";
}

// See staticDataVariable: a variable made from a text has no initial value.
void DecompileC::staticData(NAME* n) {
    indent(indentLevel) << "static " << typeText(n->getDataType());
    staticDataVariable(n);
    if (!n->getList().empty()) {
        indent(0) << " = ";
        nested(n->getList().front());
    }
    indent(0) << ";\n";
}

void DecompileC::externData(NAME* n) {
    indent(indentLevel) << "extern " << typeText(n->getDataType()) << n->getStringValue() << ";\n";
}

// Only the object's address is used, as a POINTER: declared as bytes, the
// object's name is that address without a cast.
void DecompileC::externObject(NAME* n) {
    indent(indentLevel) << "extern char " << n->getStringValue() << "[];\n";
}

// The text already holds C escapes; only quotes that are not escaped yet
// gain a backslash, and a bare line break, which no C literal may hold,
// becomes its escape.
void DecompileC::quoted(const ArenaString& text) {
    TextSink& o = indent(0);
    o.put('"');
    char previous = '\0';
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            o << (c == '\n' ? "\\n" : "\\r");
        } else {
            if (c == '"' && previous != '\\') o.put('\\');
            o.put(c);
        }
        previous = c;
    }
    o.put('"');
}

// A call through a function pointer names no function to declare.
void DecompileC::emitCallPrototype(CALL* c) {
    if (c->getFunctionName().empty()) return;
    if (c->isCallStatic()) indent(0) << "static ";
    indent(0) << typeText(c->getDataType()) << c->getFunctionName() << "(";
    typeList(c->getArgs());
    indent(0) << ");\n";
}

// A function that a header declares is declared by including that header,
// once per stream. C needs "(void)" for a function without parameters, and
// a fixed parameter before "...": without one the declaration leaves the
// parameters unsaid, "()", which lets any arguments through.
void DecompileC::emitDeclaredPrototype(const std::string& name, const FunctionPrototype& p) {
    if (!p.header.empty()) {
        if (includedHeaders.insert(p.header).second) indent(0) << "#include <" << p.header << ">\n";
        return;
    }
    indent(0) << typeText(p.returnType) << name << "(";
    const char* sep = "";
    for (DataType t : p.params) {
        indent(0) << sep << typeText(t);
        sep = ", ";
    }
    if (p.variadic && !p.params.empty()) indent(0) << sep << "...";
    else if (p.params.empty() && !p.variadic) indent(0) << "void";
    indent(0) << ");\n";
}

void DecompileC::emitSubprogPrototype(SUBPROG* s) {
    if (s->isStatic()) indent(0) << "static ";
    if (s->isExtern()) indent(0) << "extern ";
    indent(0) << typeText(s->getReturnType()) << s->getName() << "(";
    typeList(s->getAllArgTemps());
    indent(0) << ");\n";
}

void DecompileC::emitNamePrototype(NAME* n) { indent(0) << "void " << n->getStringValue() << "();\n"; }

} // namespace ICR

/*
 * Writes a unit as indented S-expressions, in the notation that BodyReader reads for statements
 * and expressions. Text gathers in buf, which is written to the stream when it is large at the end
 * of a label or subprogram, and print writes the rest. Prototypes and global names come first,
 * then the subprograms, where temporaries and local names precede the labels whose statements use
 * them. The subprogram names must be collected before the global names are printed, because a
 * global's prototype flag depends on them.
 */
#include "TextPrinter.h"

#include <sstream>

#include "TextLiterals.h"
#include "../ir/TypeFacts.h"

namespace ICR {

using namespace text;

namespace {
// Paired by position with the flags array in subprog, so the two must change together.
const char* const kSubprogFlags[] = {"static", "extern", "resolution", "prototype"};
// A threshold of 65536 bytes, not a cap: the size is checked after a whole label or subprogram, so
// one long label can take the buffer well past it.
constexpr size_t kFlushSize = 1 << 16;
} // namespace

void TextPrinter::print(const ICR_file& unit, std::ostream& out) {
    TextPrinter p(unit, out);
    p.printUnit();
    // Writes what is left since the last flush; for a small unit that is the entire text.
    out.write(p.buf.data(), static_cast<std::streamsize>(p.buf.size()));
}

std::string TextPrinter::toString(const ICR_file& unit) {
    std::ostringstream out;
    print(unit, out);
    return out.str();
}

void TextPrinter::flushIfLarge() {
    if (buf.size() < kFlushSize) return;
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    buf.clear();
}

// Four spaces a level, so indent 2 gives a line break and 8 spaces.
void TextPrinter::newLine(int indent) {
    buf.push_back('\n');
    buf.append(static_cast<size_t>(indent) * 4, ' ');
}

// Puts the separating space in front itself, so callers add none. ref does not, and its callers
// write the space where one is needed.
void TextPrinter::enumName(const char* name) {
    buf.push_back(' ');
    buf += name;
}

void TextPrinter::ref(char prefix, unsigned id) {
    buf.push_back(prefix);
    buf += std::to_string(id);
}

void TextPrinter::printUnit() {
    buf += "(unit";
    if (unit.IsGcc()) buf += " gcc";
    if (unit.IsAsmMode()) buf += " asm";
    // The target is written only when it differs from TARGET_I386, so a text that names none means
    // that one.
    if (unit.getTarget() != TARGET_I386) enumName(targetFacts(unit.getTarget()).name);
    for (auto& entry : unit.getCallPrototypes()) callPrototype(entry.second);
    for (auto& entry : unit.getDeclaredPrototypes()) declaration(entry.first, entry.second);
    // Filled before the loop over the global names, since nameDecl reaches madeBeforeItsSubprog,
    // which searches this set.
    for (SUBPROG* s : unit.getSubprogs()) subprogNames.emplace(s->getName().data(), s->getName().size());
    for (NAME* n : unit.getGlobalNames()) nameDecl("global", n);
    for (SUBPROG* s : unit.getSubprogs()) subprog(s);
    buf += ")\n";
}

void TextPrinter::callPrototype(CALL* c) {
    newLine(1);
    buf += "(call-prototype";
    if (c->isCallStatic()) buf += " static";
    enumName(dataTypeName(c->getDataType()));
    buf.push_back(' ');
    appendQuoted(buf, std::string_view(c->getFunctionName().data(), c->getFunctionName().size()));
    // Only the argument types matter in a prototype; a null argument has none and is marked with a
    // question mark.
    for (ExprBase* a : c->getArgs()) enumName(a ? dataTypeName(a->getDataType()) : "?");
    buf.push_back(')');
}

void TextPrinter::declaration(const std::string& name, const FunctionPrototype& p) {
    newLine(1);
    buf += "(declare";
    enumName(dataTypeName(p.returnType));
    buf.push_back(' ');
    appendQuoted(buf, name);
    for (DataType t : p.params) enumName(dataTypeName(t));
    if (p.variadic) buf += " variadic";
    if (!p.header.empty()) {
        buf += " header ";
        appendQuoted(buf, p.header);
    }
    buf.push_back(')');
}

// The first letter of head decides the layout: "global" gives indent 1 and an ng id, while "name",
// used inside a subprogram, gives indent 2 and an nl id.
void TextPrinter::nameDecl(const char* head, NAME* n) {
    newLine(head[0] == 'g' ? 1 : 2);
    buf.push_back('(');
    buf += head;
    buf.push_back(' ');
    buf += head[0] == 'g' ? "ng" : "nl";
    buf += std::to_string(n->getId());
    enumName(nameKindName(n->getKind()));
    const ArenaString& s = n->getStringValue();
    // A name holds either a string or a list of elements. With an empty list the string is
    // written, even when it is "", and the loop below does nothing.
    if (n->getList().empty()) {
        buf.push_back(' ');
        appendQuoted(buf, std::string_view(s.data(), s.size()));
        if (head[0] == 'g' && n->getKind() == SUBPROG_REF && madeBeforeItsSubprog(n)) buf += " prototype";
    }
    for (ExprBase* e : n->getList()) {
        buf.push_back(' ');
        expr(e);
    }
    buf.push_back(')');
}

// A name of a function the unit defines that is in the name-prototype map
// was made before the function's subprogram.
bool TextPrinter::madeBeforeItsSubprog(NAME* n) const {
    std::string text(n->getStringValue().data(), n->getStringValue().size());
    auto it = unit.getNamePrototypes().find(text);
    // Compared by pointer: another NAME with the same text is not the one the map holds and must
    // not get the flag.
    if (it == unit.getNamePrototypes().end() || it->second != n) return false;
    return subprogNames.count(text) > 0;
}

void TextPrinter::subprog(SUBPROG* s) {
    newLine(1);
    buf += "(SUBPROG ";
    appendQuoted(buf, std::string_view(s->getName().data(), s->getName().size()));
    enumName(dataTypeName(s->getReturnType()));
    auto protos = unit.getSubprogPrototypes().find(std::string(s->getName().data(), s->getName().size()));
    // The order follows kSubprogFlags. The last flag is set only if the prototype map holds this
    // very SUBPROG under its name, not merely an entry with that name.
    bool flags[4] = {s->isStatic(), s->isExtern(), s->isResolutionFunction(),
                     protos != unit.getSubprogPrototypes().end() && protos->second == s};
    for (int k = 0; k < 4; ++k)
        if (flags[k]) enumName(kSubprogFlags[k]);
    // Temporaries and local names go before the labels because BodyReader resolves a reference
    // only to what is already in its scope.
    for (TEMP* t : s->getAllTemps()) temp(t);
    for (NAME* n : s->getAllLocalNames()) nameDecl("name", n);
    for (auto& entry : s->getAllLabels()) label(entry.second);
    buf.push_back(')');
    flushIfLarge();
}

void TextPrinter::temp(TEMP* t) {
    newLine(2);
    bool buffer = t->getNodeType() == NODE_BUF_TEMP;
    buf += buffer ? "(buffer " : "(temp ";
    ref('t', t->getId());
    // The state is left out when it is the usual one for the kind: in use for a regular temporary,
    // permanent for the others. A regular temporary in a permanent state therefore has its state
    // written, and one in use does not.
    TempState usual = t->getType() == REGULAR_TEMP ? IN_USE_TEMP : PERMANENT_TEMP;
    if (buffer) {
        buf.push_back(' ');
        // A buffer gives its array size in the place where another temporary has its data type.
        buf += std::to_string(static_cast<BUF_TEMP*>(t)->getArraySize());
    } else {
        enumName(dataTypeName(t->getDataType()));
        if (t->getType() != REGULAR_TEMP) enumName(tempKindName(t->getType()));
    }
    if (t->getState() != usual) enumName(tempStateName(t->getState()));
    buf.push_back(')');
}

void TextPrinter::label(LABEL* l) {
    newLine(2);
    buf += "(LABEL ";
    ref('L', l->getId());
    // A regular label has no kind in the text, so (LABEL L4 followed directly by statements means
    // a regular one.
    if (l->getKind() != REGULAR_LABEL) enumName(labelKindName(l->getKind()));
    if (l->containsStmts())
        for (StmtBase* s : l->getStmts()) {
            newLine(3);
            stmt(s);
        }
    buf.push_back(')');
    flushIfLarge();
}

// What remains of a SEQ tree waits on an explicit stack (a part to write,
// or the text between and after parts), so a chain of any length costs no
// recursion.
void TextPrinter::stmt(StmtBase* root) {
    std::vector<std::pair<StmtBase*, const char*>> pending{{root, nullptr}};
    while (!pending.empty()) {
        // Copied out of the vector, because pop_back and the pushes below would invalidate a
        // reference to the entry.
        auto [s, text] = pending.back();
        pending.pop_back();
        if (text) {
            buf += text;
        } else if (s && s->getNodeType() == NODE_SEQ) {
            buf += "(SEQ ";
            // Pushed in reverse, since the last entry is taken first: for SEQ(a, b) the stack
            // yields a, a space, b and the closing parenthesis, giving (SEQ a b). An entry without
            // text is a statement, and a null one reaches leafStmt, which writes ().
            pending.push_back({nullptr, ")"});
            pending.push_back({static_cast<SEQ*>(s)->getRight(), nullptr});
            pending.push_back({nullptr, " "});
            pending.push_back({static_cast<SEQ*>(s)->getLeft(), nullptr});
        } else {
            leafStmt(s);
        }
    }
}

void TextPrinter::leafStmt(StmtBase* s) {
    if (!s) {
        buf += "()";
        return;
    }
    buf.push_back('(');
    // The node type's name serves as the head, so it has to match the heads that BodyReader::stmt
    // compares with.
    buf += nodeTypeName(s->getNodeType());
    switch (s->getNodeType()) {
    case NODE_MOVE:
        buf.push_back(' ');
        expr(static_cast<MOVE*>(s)->getDst());
        buf.push_back(' ');
        expr(static_cast<MOVE*>(s)->getSrc());
        break;
    case NODE_CJUMP: {
        auto* j = static_cast<CJUMP*>(s);
        enumName(binopKindName(j->getRelOp()));
        buf.push_back(' ');
        expr(j->getLeft());
        buf.push_back(' ');
        expr(j->getRight());
        buf += j->getIfTrue() ? " L" + std::to_string(j->getIfTrue()->getId()) : " ()";
        buf += j->getIfFalse() ? " L" + std::to_string(j->getIfFalse()->getId()) : " ()";
        break;
    }
    case NODE_JUMP: {
        auto* j = static_cast<JUMP*>(s);
        buf.push_back(' ');
        // A direct jump is written as a bare L7, which BodyReader::jump recognizes by its form. A
        // jump without a target label goes through expr instead.
        if (j->getKind() == DIRECT_LABEL && j->getTarget())
            ref('L', j->getTarget()->getId());
        else
            expr(j->getExpr());
        break;
    }
    case NODE_EXP:
        buf.push_back(' ');
        expr(static_cast<EXP*>(s)->getExpr());
        break;
    // Statements without operands, such as NOP, end up as a head in parentheses.
    default:
        break;
    }
    buf.push_back(')');
}

void TextPrinter::expr(ExprBase* e) {
    if (!e) {
        buf += "()";
        return;
    }
    NodeType t = e->getNodeType();
    if (t == NODE_TEMP || t == NODE_BUF_TEMP) return ref('t', static_cast<TEMP*>(e)->getId());
    if (t == NODE_CONST) return constant(static_cast<CONST*>(e));
    if (t == NODE_NAME) {
        auto* n = static_cast<NAME*>(e);
        // Tested before the id is used: a label's address is written through its label, as (NAME
        // L7), while other names are written as references to their nl or ng declarations.
        if (n->isLabelRef()) {
            buf += "(NAME ";
            ref('L', n->getLabelRef()->getId());
            buf.push_back(')');
            return;
        }
        buf += n->isDeclaredLocal() ? "nl" : "ng";
        buf += std::to_string(n->getId());
        return;
    }
    if (t == NODE_CALL) return call(static_cast<CALL*>(e));
    // The remaining kinds share the opening of head and data type, and then add their operator and
    // operands in the order BodyReader takes them.
    buf.push_back('(');
    buf += nodeTypeName(t);
    enumName(dataTypeName(e->getDataType()));
    if (t == NODE_BINOP) {
        auto* b = static_cast<BINOP*>(e);
        enumName(binopKindName(b->getOp()));
        buf.push_back(' ');
        expr(b->getLeft());
        buf.push_back(' ');
        expr(b->getRight());
    } else if (t == NODE_UNOP) {
        enumName(unopKindName(static_cast<UNOP*>(e)->getOp()));
        buf.push_back(' ');
        expr(static_cast<UNOP*>(e)->getExpr());
    } else if (t == NODE_MEM) {
        buf.push_back(' ');
        expr(static_cast<MEM*>(e)->getExpr());
    }
    buf.push_back(')');
}

void TextPrinter::constant(CONST* c) {
    DataType t = c->getDataType();
    buf += "(CONST";
    enumName(dataTypeName(t));
    buf.push_back(' ');
    const DataTypeFacts& facts = dataTypeFacts(t);
    // The order of the tests matters: a pointer with text must be caught before the unsigned case,
    // which would print its integer value. Unsigned and pointer values are widened as unsigned, so
    // a stored -1 prints as 18446744073709551615, which parseInteger maps back to the same bits.
    if (facts.typeClass == FLOATING_CLASS)
        appendDouble(buf, c->getFValue());
    else if (t == POINTER && c->getPointerText())
        appendQuoted(buf, c->getPointerText());
    else if (!facts.isSigned && (facts.typeClass == INTEGER_CLASS || facts.typeClass == POINTER_CLASS))
        buf += std::to_string(static_cast<unsigned long long>(c->getIValue()));
    else
        buf += std::to_string(c->getIValue());
    buf.push_back(')');
}

void TextPrinter::call(CALL* c) {
    buf += "(CALL";
    if (c->isCallStatic()) buf += " static";
    enumName(dataTypeName(c->getDataType()));
    buf.push_back(' ');
    // A call through a temporary is written bare, as t5, and a call by name in quotes;
    // BodyReader::call tells the two apart by the quotes.
    if (c->getFunctionPointer())
        ref('t', c->getFunctionPointer()->getId());
    else
        appendQuoted(buf, std::string_view(c->getFunctionName().data(), c->getFunctionName().size()));
    for (ExprBase* a : c->getArgs()) {
        buf.push_back(' ');
        expr(a);
    }
    buf.push_back(')');
}

} // namespace ICR

// C text of the expression nodes. Only the first node of a statement writes
// indentation: every operand is written with indentLevel 0.
#include "DecompileC.h"
#include "../NumberText.h"
#include "../../ir/TypeFacts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ICR {

namespace {

uint32_t low32(const CONST* c) { return static_cast<uint32_t>(c->getIValue()); }

// A 32-bit number in decimal as one piece, with room for a suffix: the
// constants that fill most of a text are of this kind.
template <class Int32>
ShortText decimal(Int32 v) {
    static_assert(sizeof(Int32) == 4, "eleven characters at most");
    ShortText text;
    text.size = static_cast<unsigned char>(std::to_chars(text.bytes, text.bytes + ShortText::ROOM, v).ptr - text.bytes);
    return text;
}

void writeUChar(TextSink& o, const CONST* c) { o << "(unsigned char)" << low32(c); }
void writeUInt(TextSink& o, const CONST* c) {
    ShortText text = decimal(low32(c));
    text.bytes[text.size++] = 'U';
    o << text;
}
// An unsigned constant stays unsigned whatever its value: "LL" would make a
// value of 2^63 or more a negative or a wider type, depending on the host.
void writeUInt64(TextSink& o, const CONST* c) { o << static_cast<uint64_t>(c->getIValue()) << "ULL"; }
void writeChar(TextSink& o, const CONST* c) { o << "(char)" << static_cast<int32_t>(low32(c)); }
// The smallest value has no literal of its own type in C: "-2147483648" is
// the negation of a wider constant and would not wrap under a further
// negation. It is written as an expression of the right type instead.
void writeInt(TextSink& o, const CONST* c) {
    int32_t v = static_cast<int32_t>(low32(c));
    if (v == INT32_MIN) o << "(-2147483647-1)";
    else o << decimal(v);
}
void writeInt64(TextSink& o, const CONST* c) {
    if (c->getIValue() == INT64_MIN) o << "(-9223372036854775807LL-1)";
    else o << c->getIValue() << "LL";
}

// Infinities and NaNs have no literal in C; printf's "inf" and "nan" would
// not compile, so they are written as constant divisions that yield them.
bool writeNonFinite(TextSink& o, double v) {
    if (std::isfinite(v)) return false;
    o << (std::isnan(v) ? "(0.0/0.0)" : v > 0 ? "(1.0/0.0)" : "(-1.0/0.0)");
    return true;
}

// Every digit the float needs, as a float literal: the compiler rounds
// the text to float once, so it reads back as exactly the same value.
void writeFloat(TextSink& o, const CONST* c) {
    std::string text = exactDecimal(c->getFValue(), true);
    if (text.empty()) { // NaN, or infinite once rounded to float
        double v = c->getFValue();
        writeNonFinite(o, std::isnan(v) ? v : std::copysign(HUGE_VAL, v));
        return;
    }
    o << text;
    if (text.find_first_of(".e") == std::string::npos) o << ".0";
    o << 'F';
}

void writeDouble(TextSink& o, const CONST* c) {
    if (writeNonFinite(o, c->getFValue())) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%#.17G", c->getFValue());
    o << buf;
}

// A pointer constant is a text of the front end's making, written as it
// stands, or an address: a number cast to the pointer type.
void writePointer(TextSink& o, const CONST* c) {
    if (const char* text = c->getPointerText()) {
        o << text;
        return;
    }
    uint64_t address = static_cast<uint64_t>(c->getIValue());
    o << "(char *)" << address;
    if (address != 0) o << (address > UINT32_MAX ? "ULL" : "U");
}

void writeNothing(TextSink&, const CONST*) {}

using ConstWriter = void (*)(TextSink&, const CONST*);
const ConstWriter CONST_WRITERS[DATATYPE_COUNT] = {
    writeUChar, writeUInt, writeUInt64, writeChar, writeInt, writeInt64,
    writeFloat, writeDouble, writePointer, writeNothing,
};

bool isPlainOperand(NodeType t) { return t == NODE_TEMP || t == NODE_BUF_TEMP || t == NODE_CONST; }


// These two functions return a block of bytes: their calls are written with
// a cast.
bool returnsBytes(const ArenaString& name) {
    return name.size() == 6 && (name == "alloca" || name == "malloc");
}

} // namespace

const char* DecompileC::typeName(int t) { return dataTypeFacts(t).cName; }
const char* DecompileC::binopText(int op) { return binopFacts(op).cText; }
const char* DecompileC::unopText(int op) { return unopFacts(op).cText; }

namespace {

// The tables are built on first use by calls of their own, which keeps
// their set-up out of the functions that read them.
using BinopPieces = std::array<ShortText, MAX_BINOP + 1>;
using TypeTexts = std::array<ShortText, DATATYPE_COUNT + 1>;

[[gnu::noinline]] BinopPieces makeBinopPieces() {
    BinopPieces pieces;
    for (int k = 0; k <= MAX_BINOP; ++k) {
        pieces[k].append(" ");
        pieces[k].append(binopFacts(k).cText);
        pieces[k].append(" ");
    }
    return pieces;
}

[[gnu::noinline]] TypeTexts makeTypeTexts() {
    TypeTexts texts;
    for (int k = 0; k <= DATATYPE_COUNT; ++k) texts[k] = ShortText(DecompileC::typeName(k));
    return texts;
}

} // namespace

// The operator of a BINOP or CJUMP with the blank on either side, indexed by
// BinopKind; the last entry serves every value outside it.
const ShortText& DecompileC::binopPiece(int op) {
    static const BinopPieces pieces = makeBinopPieces();
    return pieces[op >= 0 && op < MAX_BINOP ? op : MAX_BINOP];
}

// typeName as one piece; the last entry serves every value outside DataType.
const ShortText& DecompileC::typeText(int t) {
    static const TypeTexts texts = makeTypeTexts();
    return texts[t >= 0 && t < DATATYPE_COUNT ? t : DATATYPE_COUNT];
}

void DecompileC::nested(ExprBase* e, NodeType type) {
    if (type == NODE_TEMP || type == NODE_BUF_TEMP) {
        tempName(static_cast<TEMP*>(e));
        return;
    }
    unsigned saved = indentLevel;
    indentLevel = 0;
    e->accept(this);
    indentLevel = saved;
}

void DecompileC::wrapped(ExprBase* e, NodeType type) {
    if (isPlainOperand(type)) {
        nested(e, type);
        return;
    }
    indent(0) << "(";
    nested(e, type);
    indent(0) << ")";
}

std::string DecompileC::wrappedText(ExprBase* e) {
    TextSink text;
    TextSink* saved = out;
    out = &text;
    wrapped(e);
    out = saved;
    return text.text();
}

void DecompileC::tempRef(TEMP* t) {
    indent(indentLevel);
    tempName(t);
}

// The prefixes as they stand, taken again whenever beginUnit changes them.
void DecompileC::cachePrefixes() {
    constexpr size_t DIGITS_ROOM = 10; // an unsigned id
    for (int k = 0; k < GeneratedNames::KIND_COUNT; ++k) {
        const std::string& prefix = names.prefix(static_cast<GeneratedNames::Kind>(k));
        prefixTexts[k].fits = prefix.size() + DIGITS_ROOM <= ShortText::ROOM;
        prefixTexts[k].text = ShortText(prefix);
    }
    tempNames.clear();
    tempNameIds = 0;
}

// A prefix that fits and an id, put together in one piece.
ShortText DecompileC::madeUpText(GeneratedNames::Kind k, unsigned id) const {
    ShortText name = prefixTexts[k].text;
    char* end = std::to_chars(name.bytes + name.size, name.bytes + ShortText::ROOM, id).ptr;
    name.size = static_cast<unsigned char>(end - name.bytes);
    return name;
}

// Labels and data names: the prefix and the digits reach the sink in one
// piece.
void DecompileC::madeUpName(GeneratedNames::Kind k, unsigned id) {
    if (prefixTexts[k].fits) out->write(madeUpText(k, id));
    else *out << names.prefix(k) << id;
}

// Temporaries are the most frequent operands: within a body, the name of
// each is made once (for every id below a bound that only the largest
// subprograms pass), and the temporary marked as used then; from then on
// the name is copied.
void DecompileC::tempName(TEMP* t) {
    unsigned id = t->getId();
    if (id < tempNameIds && tempNames[id].temp == t) out->write(tempNames[id].text);
    else newTempName(t);
}

void DecompileC::newTempName(TEMP* t) {
    constexpr unsigned MAX_CACHED_IDS = 1u << 16;
    unsigned id = t->getId();
    if (usedInBody) usedInBody->insert(t);
    if (!prefixTexts[GeneratedNames::TEMP_NAME].fits || id >= MAX_CACHED_IDS) {
        madeUpName(GeneratedNames::TEMP_NAME, id);
        return;
    }
    if (id >= tempNames.size()) {
        tempNames.resize(std::max<size_t>(id + 1, 2 * tempNames.size()));
        tempNameIds = static_cast<unsigned>(tempNames.size());
    }
    tempNames[id] = {madeUpText(GeneratedNames::TEMP_NAME, id), t};
    out->write(tempNames[id].text);
}

// Before a body: a name kept from before it (outside a body nothing is
// marked) or from an earlier body (of a temporary that may be gone, its
// address now one of this subprogram's) must not keep the body's first
// reference from marking the temporary; each of their ids is therefore
// looked at anew. Any other kept temporary is not this subprogram's own,
// and marking it would change nothing.
void DecompileC::forgetTempNamesOf(SUBPROG* n) {
    for (const TEMP* t : n->getAllTemps())
        if (t->getId() < tempNameIds) tempNames[t->getId()].temp = nullptr;
}

void DecompileC::visit(TEMP* n) { tempRef(n); }

void DecompileC::visit(BUF_TEMP* n) { tempRef(n); }

void DecompileC::visit(CONST* n) {
    indent(indentLevel);
    int t = n->getDataType();
    if (t >= 0 && t < DATATYPE_COUNT) CONST_WRITERS[t](*out, n);
}

void DecompileC::dataName(NAME* n) {
    madeUpName(n->isDeclaredLocal() ? GeneratedNames::LOCAL_DATA : GeneratedNames::GLOBAL_DATA, n->getId());
}

// A static variable made from a text goes by that text; one made from a
// constant has no text and goes by its data name. Its definition uses the
// same rule, so the two always agree.
void DecompileC::staticDataVariable(NAME* n) {
    if (n->getStringValue().empty()) dataName(n);
    else indent(0) << n->getStringValue();
}

void DecompileC::visit(NAME* n) {
    nameInBody(n);
    switch (n->getKind()) {
    case LABEL_REF:
        indent(0) << "&&";
        labelName(n->getId());
        break;
    case SUBPROG_REF: indent(0) << "(void *)" << n->getStringValue(); break;
    case CONST_ARRAY_REF:
    case DATA_ARRAY_REF:
    case STRINGLIT_REF: dataName(n); break;
    case STATIC_DATA_REF: staticDataVariable(n); break;
    case EXTERN_DATA_REF:
    case EXTERN_ADDRESS_REF: indent(0) << n->getStringValue(); break;
    }
}

void DecompileC::visit(MEM* n) {
    indent(indentLevel) << "*((" << typeText(n->getDataType()) << "*)";
    wrapped(n->getExpr());
    indent(0) << ")";
}

void DecompileC::visit(UNOP* n) {
    if (n->getOp() != ABS) {
        indent(0) << "(" << unopText(n->getOp()) << "(";
        wrapped(n->getExpr());
        indent(0) << "))";
        return;
    }
    // The operand is written three times; after the unary minus it gets
    // parentheses when it begins with a minus itself, since "--" would be
    // read as a decrement.
    std::string e = wrappedText(n->getExpr());
    indent(0) << "(" << e << ">=0?" << e << ": -";
    if (!e.empty() && e[0] == '-') *out << "(" << e << ")";
    else *out << e;
    *out << ")";
}

// Address arithmetic in the IR counts bytes; C counts the elements of the
// array a name stands for. An array of wider elements is therefore taken as
// bytes first.
void DecompileC::arithmeticOperand(ExprBase* e) {
    NodeType type = e->getNodeType();
    if (type == NODE_NAME) {
        auto* name = static_cast<NAME*>(e);
        NameKind k = name->getKind();
        if ((k == CONST_ARRAY_REF || k == DATA_ARRAY_REF) && !name->getList().empty() &&
            dataTypeBytes(name->getList().front()->getDataType(), TARGET_I386) != 1) {
            nameInBody(name);
            indent(0) << "((char *)";
            dataName(name);
            indent(0) << ")";
            return;
        }
    }
    wrapped(e, type);
}

void DecompileC::visit(BINOP* n) {
    indent(0) << "(";
    arithmeticOperand(n->getLeft());
    indent(0) << binopPiece(n->getOp());
    arithmeticOperand(n->getRight());
    indent(0) << ")";
}

void DecompileC::visit(CALL* n) {
    indent(indentLevel);
    if (TEMP* fp = n->getFunctionPointer()) {
        indent(0) << "((" << typeText(n->getDataType()) << " (*)(";
        typeList(n->getArgs());
        indent(0) << "))";
        wrapped(fp);
        indent(0) << ")";
    } else {
        const ArenaString& name = n->getFunctionName();
        if (returnsBytes(name)) indent(0) << "(char *)";
        indent(0) << name;
    }
    indent(0) << "(";
    exprList(n->getArgs());
    indent(0) << ")";
}

} // namespace ICR

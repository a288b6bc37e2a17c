/*
 * Turns a subprogram's IR into readable text by walking its trees and writing to one string
 * stream. The walk starts in describe, which lists the temporaries and then each label's
 * statements; stmt handles a statement and hands its operands to expr, which calls itself for
 * nested operands. Both choose a case by node type and then downcast, so the node type must match
 * the object's real class. Nothing in the IR is changed.
 */
#include "IrText.h"

#include <cstdio>
#include <sstream>

#include "ir/Stmt.h"
#include "ir/SUBPROG.h"

namespace ICR {
namespace IrText {

namespace {

// Suffix of a constant by data type, so that its type shows in the text.
const char* const constSuffix[DATATYPE_COUNT] = {"uc", "u", "ull", "c", "", "ll", "f", "d", "p", "v"};

void expr(std::ostream& o, ExprBase* e);

// A floating constant in hexadecimal, which shows its value exactly.
void constant(std::ostream& o, CONST* c) {
    if (c->isFloatType()) {
        char text[64];
        std::snprintf(text, sizeof text, "%a", c->getFValue());
        o << text;
    } else {
        o << c->getIValue();
    }
    // The data type is the index into constSuffix, so the table's order must stay that of the
    // DataType enumerators.
    o << constSuffix[c->getDataType()];
}

void typed(std::ostream& o, const char* what, ExprBase* e) {
    o << what << "." << dataTypeName(e->getDataType());
}

// Operators are written in prefix form with their operands in brackets, so nesting needs no
// precedence rules: a load at t3 + 4 reads as MEM around a PLUS of t3 and 4.
void expr(std::ostream& o, ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_TEMP:
    case NODE_BUF_TEMP: o << "t" << static_cast<TEMP*>(e)->getId(); return;
    case NODE_CONST: constant(o, static_cast<CONST*>(e)); return;
    case NODE_MEM:
        typed(o, "MEM", e);
        o << "[";
        expr(o, static_cast<MEM*>(e)->getExpr());
        o << "]";
        return;
    case NODE_UNOP: {
        UNOP* u = static_cast<UNOP*>(e);
        typed(o, unopKindName(u->getOp()), e);
        o << "(";
        expr(o, u->getExpr());
        o << ")";
        return;
    }
    case NODE_BINOP: {
        BINOP* b = static_cast<BINOP*>(e);
        typed(o, binopKindName(b->getOp()), e);
        o << "(";
        expr(o, b->getLeft());
        o << ", ";
        expr(o, b->getRight());
        o << ")";
        return;
    }
    // A kind without a case above shows only its name, without operands.
    default: o << nodeTypeName(e->getNodeType());
    }
}

// Writes no newline, which lets a SEQ nest its members on one line; describe ends the line.
void stmt(std::ostream& o, StmtBase* s) {
    switch (s->getNodeType()) {
    case NODE_MOVE:
        expr(o, static_cast<MOVE*>(s)->getDst());
        o << " := ";
        expr(o, static_cast<MOVE*>(s)->getSrc());
        return;
    case NODE_EXP:
        o << "EXP ";
        expr(o, static_cast<EXP*>(s)->getExpr());
        return;
    case NODE_JUMP: {
        JUMP* j = static_cast<JUMP*>(s);
        o << "JUMP ";
        // A jump without a target label goes to a computed address, so its expression is shown
        // instead.
        if (j->getTarget())
            o << "L" << j->getTarget()->getId();
        else
            expr(o, j->getExpr());
        return;
    }
    case NODE_CJUMP: {
        CJUMP* c = static_cast<CJUMP*>(s);
        o << "CJUMP " << binopKindName(c->getRelOp()) << "(";
        expr(o, c->getLeft());
        o << ", ";
        expr(o, c->getRight());
        o << ") ? L" << c->getIfTrue()->getId() << " : L" << c->getIfFalse()->getId();
        return;
    }
    case NODE_SEQ: {
        SEQ* q = static_cast<SEQ*>(s);
        o << "SEQ{ ";
        // Either side of a SEQ may be null and is then left blank, while the semicolon still shows
        // which side is missing.
        if (q->getLeft())
            stmt(o, q->getLeft());
        o << " ; ";
        if (q->getRight())
            stmt(o, q->getRight());
        o << " }";
        return;
    }
    default: o << nodeTypeName(s->getNodeType());
    }
}

} // namespace

std::string describe(SUBPROG* s) {
    std::ostringstream o;
    o << s->getName().c_str() << " returns " << dataTypeName(s->getReturnType()) << "\n";
    for (TEMP* t : s->getAllTemps()) {
        o << "  t" << t->getId() << " " << dataTypeName(t->getDataType());
        if (t->getNodeType() == NODE_BUF_TEMP)
            o << " buffer[" << static_cast<BUF_TEMP*>(t)->getArraySize() << "]";
        if (t->getType() == ARGUMENT_TEMP)
            o << " argument";
        if (t->getType() == RETURN_TEMP)
            o << " return";
        o << "\n";
    }
    // Labels come out in the container's own order; nothing is sorted here.
    for (const auto& entry : s->getAllLabels()) {
        LABEL* l = entry.second;
        o << "L" << l->getId() << ":" << (l == s->getReturnLabel() ? " (return label)" : "") << "\n";
        for (StmtBase* st : l->getStmts()) {
            o << "  ";
            stmt(o, st);
            o << "\n";
        }
    }
    return o.str();
}

} // namespace IrText
} // namespace ICR

// One-line text of statements and expressions, so tests can state a whole
// rewritten label as a list of readable strings: "t4 := MUL(t1, t2)".
#pragma once

#include <string>
#include <vector>

#include "VornICR.h"

namespace ICR {
namespace TreeText {

// Declared early because exprList and expr call each other.
inline std::string expr(ExprBase* e);

// The separator goes before every argument but the first, so an empty list gives an empty string.
inline std::string exprList(const ArenaVector<ExprBase*>& args) {
    std::string s;
    for (ExprBase* a : args) s += (s.empty() ? "" : ", ") + expr(a);
    return s;
}

// Recurses into operands and needs a non-null node. Data types are left out, so trees that differ
// only in type give the same text.
inline std::string expr(ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_TEMP:
    // Buffer and plain temporaries read alike, told apart by id alone.
    case NODE_BUF_TEMP: return "t" + std::to_string(static_cast<TEMP*>(e)->getId());
    case NODE_CONST: return std::to_string(static_cast<CONST*>(e)->getIValue());
    case NODE_NAME: return "n" + std::to_string(static_cast<NAME*>(e)->getId());
    case NODE_MEM: return "MEM(" + expr(static_cast<MEM*>(e)->getExpr()) + ")";
    case NODE_UNOP: {
        auto* u = static_cast<UNOP*>(e);
        return std::string(unopKindName(u->getOp())) + "(" + expr(u->getExpr()) + ")";
    }
    case NODE_BINOP: {
        auto* b = static_cast<BINOP*>(e);
        return std::string(binopKindName(b->getOp())) + "(" + expr(b->getLeft()) + ", " +
               expr(b->getRight()) + ")";
    }
    case NODE_CALL: {
        auto* c = static_cast<CALL*>(e);
        // The name is used only without a function pointer; a call through temporary 5 with
        // argument 1 reads "*t5(t1)".
        std::string callee = c->getFunctionPointer() ? "*" + expr(c->getFunctionPointer())
                                                     : std::string(c->getFunctionName().c_str());
        return callee + "(" + exprList(c->getArgs()) + ")";
    }
    default: return "?";
    }
}

inline std::string label(LABEL* l) { return "L" + std::to_string(l->getId()); }

inline std::string stmt(StmtBase* s) {
    // A null statement is allowed, so a SEQ without a left part and with a NOP on the right reads
    // "SEQ(; NOP)".
    if (!s) return "";
    switch (s->getNodeType()) {
    case NODE_MOVE: {
        auto* m = static_cast<MOVE*>(s);
        return expr(m->getDst()) + " := " + expr(m->getSrc());
    }
    case NODE_EXP: return "EXP " + expr(static_cast<EXP*>(s)->getExpr());
    case NODE_JUMP: {
        auto* j = static_cast<JUMP*>(s);
        // Only a direct jump prints its target label; other kinds print the address expression.
        return "JUMP " + (j->getKind() == DIRECT_LABEL ? label(j->getTarget()) : expr(j->getExpr()));
    }
    case NODE_CJUMP: {
        auto* c = static_cast<CJUMP*>(s);
        // The label taken when the relation holds comes first.
        return "CJUMP " + std::string(binopKindName(c->getRelOp())) + "(" + expr(c->getLeft()) +
               ", " + expr(c->getRight()) + ") " + label(c->getIfTrue()) + " " +
               label(c->getIfFalse());
    }
    case NODE_SEQ: {
        auto* q = static_cast<SEQ*>(s);
        return "SEQ(" + stmt(q->getLeft()) + "; " + stmt(q->getRight()) + ")";
    }
    case NODE_NOP: return "NOP";
    default: return "?";
    }
}

// Gives one string per list element: a SEQ chain stays a single entry, and a label without
// statements yields an empty vector.
inline std::vector<std::string> stmts(LABEL* l) {
    std::vector<std::string> lines;
    for (StmtBase* s : l->getStmts()) lines.push_back(stmt(s));
    return lines;
}

} // namespace TreeText
} // namespace ICR

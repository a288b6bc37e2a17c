// Which units the assembly emitter can translate: its code works on 8-bit,
// 32-bit and pointer values only.
#include "AsmModel.h"

#include "../../ir/ICR_file.h"
#include "../../ir/SeqWalk.h"
#include "../../ir/TypeFacts.h"

namespace ICR {

namespace {

// Searches a unit for the first value wider than four bytes or of floating class, so a 4-byte
// floating value is refused as well. The public entry points go through subprograms, then each
// one's return type, argument temporaries and labelled statements, handing every statement to a
// recursive descent over its expressions. The first hit ends the search and is returned as the
// offending node, with null meaning nothing was found. The reason text is built only for a hit, so
// a caller's string stays untouched otherwise.
bool isBeyond32Bit(DataType t) {
    const DataTypeFacts& f = dataTypeFacts(t);
    return f.size > 4 || f.typeClass == FLOATING_CLASS;
}

// The first type of the declared prototype a call follows that the code
// cannot pass or return, or VOID.
DataType wideDeclaredType(CALL* c, const ICR_file& unit) {
    // A call through a pointer has no declared prototype to look up by name; its own type, pointer
    // expression and arguments are still checked by firstWideExpr.
    if (c->getFunctionPointer()) return VOID;
    const FunctionPrototype* p =
        unit.getDeclaredPrototype(std::string(c->getFunctionName().data(), c->getFunctionName().size()));
    if (!p) return VOID;
    if (isBeyond32Bit(p->returnType)) return p->returnType;
    for (DataType t : p->params)
        if (isBeyond32Bit(t)) return t;
    return VOID;
}

// Pre-order: the node itself, then its operands left to right. The
// elements of a NAME are data, not code, and are not looked at. A call
// that follows a declared prototype counts as wide when the prototype is.
ExprBase* firstWideExpr(ExprBase* e, const ICR_file& unit) {
    if (!e) return nullptr;
    // Testing the node before its operands means a wide operator is reported rather than the wide
    // operand below it.
    if (isBeyond32Bit(e->getDataType())) return e;
    switch (e->getNodeType()) {
    case NODE_BINOP: {
        auto* b = static_cast<BINOP*>(e);
        if (ExprBase* found = firstWideExpr(b->getLeft(), unit)) return found;
        return firstWideExpr(b->getRight(), unit);
    }
    case NODE_UNOP: return firstWideExpr(static_cast<UNOP*>(e)->getExpr(), unit);
    case NODE_MEM: return firstWideExpr(static_cast<MEM*>(e)->getExpr(), unit);
    case NODE_CALL: {
        auto* c = static_cast<CALL*>(e);
        // The call's own type has passed by now, yet its prototype may still declare a wide return
        // or parameter. The call itself is returned, and describeWide relies on that.
        if (wideDeclaredType(c, unit) != VOID) return c;
        // The pointer is null for a call by name, which the null test at the top absorbs.
        if (ExprBase* found = firstWideExpr(c->getFunctionPointer(), unit)) return found;
        for (ExprBase* a : c->getArgs())
            if (ExprBase* found = firstWideExpr(a, unit)) return found;
        return nullptr;
    }
    default: return nullptr;
    }
}

ExprBase* firstWideStmt(StmtBase* s, const ICR_file& unit) {
    if (!s) return nullptr;
    switch (s->getNodeType()) {
    case NODE_MOVE: {
        auto* m = static_cast<MOVE*>(s);
        if (ExprBase* found = firstWideExpr(m->getDst(), unit)) return found;
        return firstWideExpr(m->getSrc(), unit);
    }
    case NODE_CJUMP: {
        auto* c = static_cast<CJUMP*>(s);
        if (ExprBase* found = firstWideExpr(c->getLeft(), unit)) return found;
        return firstWideExpr(c->getRight(), unit);
    }
    case NODE_JUMP: return firstWideExpr(static_cast<JUMP*>(s)->getExpr(), unit);
    case NODE_EXP: return firstWideExpr(static_cast<EXP*>(s)->getExpr(), unit);
    case NODE_SEQ: {
        ExprBase* found = nullptr;
        // The callback cannot stop the walk, so the guard on found keeps the first hit from being
        // replaced by a later one.
        walkSeqTree(s, [&found, &unit](StmtBase* part) {
            if (!found) found = firstWideStmt(part, unit);
        });
        return found;
    }
    default: return nullptr;
    }
}

std::string describe(const char* what, DataType t) {
    return std::string(what) + " of type " + dataTypeName(t) +
           ": the assembly emitter writes 32-bit code for 8-bit, 32-bit and pointer values only";
}

std::string describeWide(ExprBase* e, const ICR_file& unit) {
    if (isBeyond32Bit(e->getDataType())) return describe(nodeTypeName(e->getNodeType()), e->getDataType());
    // firstWideExpr returns a node whose own type fits only when it is a CALL with a wide
    // prototype, so this cast holds. The tests here must stay in step with that function.
    auto* c = static_cast<CALL*>(e);
    std::string what = "CALL of '" + std::string(c->getFunctionName().data(), c->getFunctionName().size()) +
                       "' following a prototype with a value";
    return describe(what.c_str(), wideDeclaredType(c, unit));
}

} // namespace

TreeBase* DecompileASM::firstUntranslatableNode(const ICR_file& unit, std::string* reason) {
    for (SUBPROG* s : unit.getSubprogs())
        if (TreeBase* found = firstUntranslatableNode(unit, s, reason)) return found;
    return nullptr;
}

TreeBase* DecompileASM::firstUntranslatableNode(const ICR_file& unit, SUBPROG* s, std::string* reason) {
    if (isBeyond32Bit(s->getReturnType())) {
        if (reason) *reason = describe("return value", s->getReturnType());
        return s;
    }
    // Arguments are checked from the declaration, so a wide one rejects the subprogram even if no
    // statement uses it.
    for (TEMP* t : s->getAllArgTemps()) {
        if (isBeyond32Bit(t->getDataType())) {
            if (reason) *reason = describe("argument", t->getDataType());
            return t;
        }
    }
    for (const auto& entry : s->getAllLabels()) {
        for (StmtBase* stmt : entry.second->getStmts()) {
            if (ExprBase* found = firstWideStmt(stmt, unit)) {
                if (reason) *reason = describeWide(found, unit);
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace ICR

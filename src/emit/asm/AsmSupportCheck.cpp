// Which units the assembly emitter can translate: its code works on 8-bit,
// 32-bit and pointer values only.
#include "DecompileASM.h"

#include "../../ir/ICR_file.h"
#include "../../ir/SeqWalk.h"

namespace ICR {

namespace {

bool isBeyond32Bit(DataType t) { return t == INT64_U || t == INT64_S || t == FLOAT || t == DOUBLE; }

// Pre-order: the node itself, then its operands left to right. The
// elements of a NAME are data, not code, and are not looked at.
ExprBase* firstWideExpr(ExprBase* e) {
    if (!e) return nullptr;
    if (isBeyond32Bit(e->getDataType())) return e;
    switch (e->getNodeType()) {
    case NODE_BINOP: {
        auto* b = static_cast<BINOP*>(e);
        if (ExprBase* found = firstWideExpr(b->getLeft())) return found;
        return firstWideExpr(b->getRight());
    }
    case NODE_UNOP: return firstWideExpr(static_cast<UNOP*>(e)->getExpr());
    case NODE_MEM: return firstWideExpr(static_cast<MEM*>(e)->getExpr());
    case NODE_CALL: {
        auto* c = static_cast<CALL*>(e);
        if (ExprBase* found = firstWideExpr(c->getFunctionPointer())) return found;
        for (ExprBase* a : c->getArgs())
            if (ExprBase* found = firstWideExpr(a)) return found;
        return nullptr;
    }
    default: return nullptr;
    }
}

ExprBase* firstWideStmt(StmtBase* s) {
    if (!s) return nullptr;
    switch (s->getNodeType()) {
    case NODE_MOVE: {
        auto* m = static_cast<MOVE*>(s);
        if (ExprBase* found = firstWideExpr(m->getDst())) return found;
        return firstWideExpr(m->getSrc());
    }
    case NODE_CJUMP: {
        auto* c = static_cast<CJUMP*>(s);
        if (ExprBase* found = firstWideExpr(c->getLeft())) return found;
        return firstWideExpr(c->getRight());
    }
    case NODE_JUMP: return firstWideExpr(static_cast<JUMP*>(s)->getExpr());
    case NODE_EXP: return firstWideExpr(static_cast<EXP*>(s)->getExpr());
    case NODE_SEQ: {
        ExprBase* found = nullptr;
        walkSeqTree(s, [&found](StmtBase* part) {
            if (!found) found = firstWideStmt(part);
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

} // namespace

TreeBase* DecompileASM::firstUntranslatableNode(const ICR_file& unit, std::string* reason) {
    for (SUBPROG* s : unit.getSubprogs())
        if (TreeBase* found = firstUntranslatableNode(s, reason)) return found;
    return nullptr;
}

TreeBase* DecompileASM::firstUntranslatableNode(SUBPROG* s, std::string* reason) {
    if (isBeyond32Bit(s->getReturnType())) {
        if (reason) *reason = describe("return value", s->getReturnType());
        return s;
    }
    for (TEMP* t : s->getAllArgTemps()) {
        if (isBeyond32Bit(t->getDataType())) {
            if (reason) *reason = describe("argument", t->getDataType());
            return t;
        }
    }
    for (const auto& entry : s->getAllLabels()) {
        for (StmtBase* stmt : entry.second->getStmts()) {
            if (ExprBase* found = firstWideStmt(stmt)) {
                if (reason) *reason = describe(nodeTypeName(found->getNodeType()), found->getDataType());
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace ICR

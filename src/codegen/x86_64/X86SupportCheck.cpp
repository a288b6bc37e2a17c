// Which units the x86-64 emitter can translate. It takes every data type;
// what it refuses is what C itself rejects or what has no meaning in
// position-independent code: arithmetic that C has no operator for (a
// remainder or a shift of floating values, a pointer multiplied), a
// pointer written as the front end's own text, an assignment to a value.
#include "../../ir/ICR_file.h"
#include "../../ir/SeqWalk.h"
#include "../../ir/TypeFacts.h"
#include "DecompileX86_64.h"

namespace ICR {

namespace {

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }
bool isFloatingOrPointer(DataType t) { return t == FLOAT || t == DOUBLE || t == POINTER; }

// Operators that take integers only, and those that take a pointer.
bool integerOnly(BinopKind op) { return op == MOD || op >= LSHIFT; }
bool takesPointer(BinopKind op) { return op == PLUS || op == MINUS || (op >= AND && op <= GE); }

// One walk in statement order that stops at the first node refused; a
// node's checks come before its operands', and the reason is written only
// for the node refused.
class SupportCheck {
public:
    TreeBase* found = nullptr;
    std::string reason;

    void stmt(StmtBase* s) {
        switch (s->getNodeType()) {
        case NODE_SEQ: walkSeqTree(s, [this](StmtBase* part) { stmt(part); }); return;
        case NODE_MOVE: {
            auto* m = static_cast<MOVE*>(s);
            if (destination(m->getDst())) operand(m->getSrc());
            return;
        }
        case NODE_CJUMP:
            if (operand(static_cast<CJUMP*>(s)->getLeft())) operand(static_cast<CJUMP*>(s)->getRight());
            return;
        case NODE_JUMP: operand(static_cast<JUMP*>(s)->getExpr()); return;
        case NODE_EXP: operand(static_cast<EXP*>(s)->getExpr()); return;
        default: return;
        }
    }

private:
    // The reasons are written out of the walk's way: it meets them once.
    [[gnu::cold, gnu::noinline]] bool refuse(TreeBase* n, const std::string& why) {
        if (!found) {
            found = n;
            reason = why;
        }
        return false;
    }
    [[gnu::cold, gnu::noinline]] bool refuseBinop(BINOP* b, const char* what) {
        return refuse(b, std::string("BINOP ") + binopKindName(b->getOp()) + what);
    }
    [[gnu::cold, gnu::noinline]] bool refuseUnop(UNOP* u, const char* what, DataType t, const char* after) {
        return refuse(u, std::string("UNOP ") + unopKindName(u->getOp()) + what + dataTypeName(t) + after);
    }
    [[gnu::cold, gnu::noinline]] bool refuseDestination(ExprBase* d, NodeType t) {
        return refuse(d, std::string("MOVE into a ") + nodeTypeName(t) + ", which holds no location");
    }
    [[gnu::cold, gnu::noinline]] bool refusePointerText(CONST* c) {
        return refuse(c, "CONST of type POINTER written as the front end's text, which has no position-independent form");
    }

    // A MOVE stores into a temporary, memory or a variable of the unit
    // or outside it; a conversion that casts nothing stands for its operand.
    // False once something is refused, as for expr.
    bool destination(ExprBase* d) {
        if (!d) return true;
        NodeType t = d->getNodeType();
        while (t == NODE_UNOP && !conversionFact(static_cast<UNOP*>(d)->getOp()).casts &&
               static_cast<UNOP*>(d)->getOp() > BITWISE_NOT) {
            d = static_cast<UNOP*>(d)->getExpr();
            if (!d) return true;
            t = d->getNodeType();
        }
        bool variable = t == NODE_NAME && (static_cast<NAME*>(d)->getKind() == STATIC_DATA_REF ||
                                           static_cast<NAME*>(d)->getKind() == EXTERN_DATA_REF);
        if (t == NODE_MEM) return operand(static_cast<MEM*>(d)->getExpr());
        if (t == NODE_TEMP || variable) return true;
        return refuseDestination(d, t);
    }

    // As expr, in line: a temporary, the operand most nodes have, is never
    // refused and needs no call.
    [[gnu::always_inline]] bool operand(ExprBase* e) {
        if (!e) return true;
        NodeType n = e->getNodeType();
        return n == NODE_TEMP || expr(e, n);
    }

    // False once a node of `e` (of node type `n`) is refused. The last
    // operand of a node is walked in the same loop, without a call.
    bool expr(ExprBase* e, NodeType n) {
        while (true) {
            switch (n) {
            case NODE_CONST:
                return !static_cast<CONST*>(e)->getPointerText() || refusePointerText(static_cast<CONST*>(e));
            case NODE_MEM: e = static_cast<MEM*>(e)->getExpr(); break;
            case NODE_UNOP: {
                auto* u = static_cast<UNOP*>(e);
                if (!unop(u)) return false;
                e = u->getExpr();
                break;
            }
            case NODE_BINOP: {
                auto* b = static_cast<BINOP*>(e);
                if (!binop(b) || !operand(b->getLeft())) return false;
                e = b->getRight();
                break;
            }
            case NODE_CALL:
                for (ExprBase* a : static_cast<CALL*>(e)->getArgs())
                    if (!operand(a)) return false;
                return true;
            default: return true;
            }
            if (!e) return true;
            n = e->getNodeType();
        }
    }

    bool unop(UNOP* u) {
        DataType operand = u->getExpr()->getDataType();
        if (u->getOp() == BITWISE_NOT && isFloating(operand)) return refuseUnop(u, " of a ", operand, " value");
        const ConversionFact& fact = conversionFact(u->getOp());
        if (fact.casts && ((fact.to == POINTER && isFloating(operand)) || (isFloating(fact.to) && operand == POINTER)))
            return refuseUnop(u, " between POINTER and ", fact.to == POINTER ? operand : fact.to, "");
        return true;
    }

    // An operator of integers alone is refused by none of the checks.
    bool binop(BINOP* b) {
        DataType l = b->getLeft()->getDataType(), r = b->getRight()->getDataType();
        if (!isFloatingOrPointer(l) && !isFloatingOrPointer(r)) return true;
        BinopKind op = b->getOp();
        if ((isFloating(l) || isFloating(r)) && integerOnly(op))
            return refuseBinop(b, " of a floating value");
        if ((l == POINTER || r == POINTER) && !takesPointer(op))
            return refuseBinop(b, " of a POINTER");
        if ((l == POINTER && isFloating(r)) || (r == POINTER && isFloating(l)))
            return refuseBinop(b, " of a POINTER and a floating value");
        return true;
    }
};

} // namespace

TreeBase* DecompileX86_64::firstUntranslatableNode(const ICR_file& unit, std::string* reason) {
    for (SUBPROG* s : unit.getSubprogs())
        if (TreeBase* found = firstUntranslatableNode(s, reason)) return found;
    return nullptr;
}

TreeBase* DecompileX86_64::firstUntranslatableNode(SUBPROG* s, std::string* reason) {
    SupportCheck check;
    for (const auto& entry : s->getAllLabels()) {
        for (StmtBase* stmt : entry.second->getStmts())
            if (stmt && !check.found) check.stmt(stmt);
        if (check.found) break;
    }
    if (check.found && reason)
        *reason = "in subprogram '" + std::string(s->getName().c_str()) + "': " + check.reason +
                  ": the x86-64 emitter cannot translate it";
    return check.found;
}

} // namespace ICR

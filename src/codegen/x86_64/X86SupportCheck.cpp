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

// Operators that take integers only, and those that take a pointer.
bool integerOnly(BinopKind op) { return op == MOD || op >= LSHIFT; }
bool takesPointer(BinopKind op) { return op == PLUS || op == MINUS || (op >= AND && op <= GE); }

class SupportCheck {
public:
    TreeBase* found = nullptr;
    std::string reason;

    void stmt(StmtBase* s) {
        switch (s->getNodeType()) {
        case NODE_MOVE: {
            auto* m = static_cast<MOVE*>(s);
            destination(m->getDst());
            expr(m->getSrc());
            return;
        }
        case NODE_CJUMP:
            expr(static_cast<CJUMP*>(s)->getLeft());
            expr(static_cast<CJUMP*>(s)->getRight());
            return;
        case NODE_JUMP: expr(static_cast<JUMP*>(s)->getExpr()); return;
        case NODE_EXP: expr(static_cast<EXP*>(s)->getExpr()); return;
        default: return;
        }
    }

private:
    void refuse(TreeBase* n, const std::string& why) {
        if (found) return;
        found = n;
        reason = why;
    }

    // A MOVE stores into a temporary, memory or a variable of the unit
    // or outside it; a conversion that casts nothing stands for its operand.
    void destination(ExprBase* d) {
        while (d && d->getNodeType() == NODE_UNOP && !conversionFact(static_cast<UNOP*>(d)->getOp()).casts &&
               static_cast<UNOP*>(d)->getOp() > BITWISE_NOT)
            d = static_cast<UNOP*>(d)->getExpr();
        if (!d) return;
        NodeType t = d->getNodeType();
        bool variable = t == NODE_NAME && (static_cast<NAME*>(d)->getKind() == STATIC_DATA_REF ||
                                           static_cast<NAME*>(d)->getKind() == EXTERN_DATA_REF);
        if (t == NODE_TEMP || t == NODE_MEM || variable) {
            if (t == NODE_MEM) expr(static_cast<MEM*>(d)->getExpr());
            return;
        }
        refuse(d, std::string("MOVE into a ") + nodeTypeName(t) + ", which holds no location");
    }

    void expr(ExprBase* e) {
        if (!e || found) return;
        switch (e->getNodeType()) {
        case NODE_CONST:
            if (static_cast<CONST*>(e)->getPointerText())
                refuse(e, "CONST of type POINTER written as the front end's text, which has no position-independent form");
            return;
        case NODE_MEM: expr(static_cast<MEM*>(e)->getExpr()); return;
        case NODE_UNOP: unop(static_cast<UNOP*>(e)); return;
        case NODE_BINOP: binop(static_cast<BINOP*>(e)); return;
        case NODE_CALL:
            for (ExprBase* a : static_cast<CALL*>(e)->getArgs()) expr(a);
            return;
        default: return;
        }
    }

    void unop(UNOP* u) {
        DataType operand = u->getExpr()->getDataType();
        if (u->getOp() == BITWISE_NOT && isFloating(operand))
            refuse(u, std::string("UNOP ") + unopKindName(u->getOp()) + " of a " + dataTypeName(operand) + " value");
        const ConversionFact& fact = conversionFact(u->getOp());
        if (fact.casts && ((fact.to == POINTER && isFloating(operand)) || (isFloating(fact.to) && operand == POINTER)))
            refuse(u, std::string("UNOP ") + unopKindName(u->getOp()) + " between POINTER and " +
                          dataTypeName(fact.to == POINTER ? operand : fact.to));
        expr(u->getExpr());
    }

    void binop(BINOP* b) {
        DataType l = b->getLeft()->getDataType(), r = b->getRight()->getDataType();
        BinopKind op = b->getOp();
        if ((isFloating(l) || isFloating(r)) && integerOnly(op))
            refuse(b, std::string("BINOP ") + binopKindName(op) + " of a floating value");
        if ((l == POINTER || r == POINTER) && !takesPointer(op))
            refuse(b, std::string("BINOP ") + binopKindName(op) + " of a POINTER");
        if ((l == POINTER && isFloating(r)) || (r == POINTER && isFloating(l)))
            refuse(b, std::string("BINOP ") + binopKindName(op) + " of a POINTER and a floating value");
        expr(b->getLeft());
        expr(b->getRight());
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
    for (const auto& entry : s->getAllLabels())
        for (StmtBase* stmt : entry.second->getStmts())
            walkSeqTree(stmt, [&check](StmtBase* part) { check.stmt(part); });
    if (check.found && reason)
        *reason = "in subprogram '" + std::string(s->getName().c_str()) + "': " + check.reason +
                  ": the x86-64 emitter cannot translate it";
    return check.found;
}

} // namespace ICR

#include "FlattenExpr.h"

#include "../ir/TreeSurgery.h"

#include <algorithm>
#include <vector>

namespace ICR {

namespace {
bool isComputed(ExprBase* e) {
    NodeType t = e->getNodeType();
    return t == NODE_BINOP || t == NODE_CALL;
}

// stmts[first, last) as a balanced tree of SEQ nodes, run left to right;
// balanced so that many hoists do not make the tree deep.
StmtBase* seqOf(const std::vector<StmtBase*>& stmts, size_t first, size_t last) {
    if (last - first == 1) return stmts[first];
    size_t mid = first + (last - first) / 2;
    return new SEQ(seqOf(stmts, first, mid), seqOf(stmts, mid, last));
}
} // namespace

// The base is given no root: its default-only walk would change nothing.
FlattenExpr::FlattenExpr(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    subprog->accept(this);
}

FlattenExpr::FlattenExpr(SUBPROG* subprog, const std::vector<StmtBase*>& candidates)
    : AllVisitor(nullptr), subprog(subprog), candidates(&candidates) {
    subprog->accept(this);
}

// Whether `s`, a statement of a label, is to be flattened.
bool FlattenExpr::isCandidate(StmtBase* s) {
    if (!candidates) return true;
    if (nextCandidate == candidates->size() || (*candidates)[nextCandidate] != s) return false;
    ++nextCandidate;
    return true;
}

// A temporary is handed out once per label. Temporaries live only from
// their MOVE to the end of the statement that needed them, so a later label
// may use them again; the queue order keeps that reuse deterministic.
TEMP* FlattenExpr::takeTemp(DataType type) {
    std::deque<TEMP*>& reusable = reusableTemps[type];
    TEMP* t;
    if (!reusable.empty() && reusable.front()) {
        t = reusable.front();
        reusable.pop_front();
    } else {
        t = subprog->getTemp(type, 0, IN_USE_TEMP);
        taken.push_back(t);
    }
    usedTemps[type].push_back(t);
    return t;
}

TEMP* FlattenExpr::hoistExpr(ExprBase* expr) {
    TEMP* t = takeTemp(expr->getDataType());
    pendingStmts.push_back(new MOVE(t, expr));
    return t;
}

ExprBase* FlattenExpr::flatOperand(ExprBase* operand) {
    return isComputed(operand) ? hoistExpr(operand) : nullptr;
}

// Children first: whatever an operand needs is computed before the operand.
void FlattenExpr::visit(UNOP* n) {
    AllVisitor::visit(n);
    if (ExprBase* t = flatOperand(n->getExpr())) TreeSurgery::replaceExpr(n, t);
}

void FlattenExpr::visit(BINOP* n) {
    AllVisitor::visit(n);
    if (ExprBase* t = flatOperand(n->getLeft())) TreeSurgery::replaceLeft(n, t);
    if (ExprBase* t = flatOperand(n->getRight())) TreeSurgery::replaceRight(n, t);
}

void FlattenExpr::visit(CJUMP* n) {
    AllVisitor::visit(n);
    if (ExprBase* t = flatOperand(n->getLeft())) TreeSurgery::replaceLeft(n, t);
    if (ExprBase* t = flatOperand(n->getRight())) TreeSurgery::replaceRight(n, t);
}

// The argument count never changes: each argument stays or becomes its
// temporary.
void FlattenExpr::visit(CALL* n) {
    AllVisitor::visit(n);
    const auto& given = n->getArgs();
    if (std::none_of(given.begin(), given.end(), isComputed)) return;
    std::vector<ExprBase*> args;
    args.reserve(n->getArgs().size());
    for (ExprBase* arg : n->getArgs()) {
        ExprBase* t = flatOperand(arg);
        args.push_back(t ? t : arg);
    }
    TreeSurgery::replaceArgs(n, args);
}

// An address computed by a BINOP is what the emitters' addressing handles;
// only a call has to be taken out.
void FlattenExpr::visit(MEM* n) {
    AllVisitor::visit(n);
    if (n->getExpr()->getNodeType() == NODE_CALL) TreeSurgery::replaceExpr(n, hoistExpr(n->getExpr()));
}

// A member of a chain may read what an earlier member assigned, so its
// hoists go right before it, not before the whole chain. The members are
// taken in execution order from an explicit stack: a chain may be longer
// than the call stack is deep.
void FlattenExpr::visit(SEQ* root) {
    struct Part {
        SEQ* seq;
        bool right;
    };
    std::vector<Part> todo{{root, true}, {root, false}};
    while (!todo.empty()) {
        Part p = todo.back();
        todo.pop_back();
        StmtBase* member = p.right ? p.seq->getRight() : p.seq->getLeft();
        if (!member) continue;
        if (member->getNodeType() == NODE_SEQ) {
            auto* inner = static_cast<SEQ*>(member);
            todo.push_back({inner, true});
            todo.push_back({inner, false});
            continue;
        }
        StmtBase* flat = flatMember(member);
        if (flat == member) continue;
        if (p.right)
            TreeSurgery::replaceRight(p.seq, flat);
        else
            TreeSurgery::replaceLeft(p.seq, flat);
    }
}

StmtBase* FlattenExpr::flatMember(StmtBase* member) {
    member->accept(this);
    if (pendingStmts.empty()) return member;
    std::vector<StmtBase*> stmts(pendingStmts.begin(), pendingStmts.end());
    stmts.push_back(member);
    pendingStmts.clear();
    return seqOf(stmts, 0, stmts.size());
}

// The statements made for a statement go right before it and are not
// visited themselves.
void FlattenExpr::visit(LABEL* n) {
    if (!n->containsStmts()) return;
    const LABEL::StmtList& stmts = n->getStmts();
    for (auto it = stmts.begin(); it != stmts.end(); ++it) {
        if (!isCandidate(*it)) continue;
        (*it)->accept(this);
        if (pendingStmts.empty()) continue;
        TreeSurgery::insert(n, it, pendingStmts.begin(), pendingStmts.end());
        pendingStmts.clear();
    }
    for (int d = 0; d < DATATYPE_COUNT; ++d) {
        if (usedTemps[d].empty()) continue;
        // One by one: a range inserted into an empty deque would take a
        // block of its own each time.
        for (TEMP* t : usedTemps[d]) reusableTemps[d].push_back(t);
        usedTemps[d].clear();
    }
}

} // namespace ICR

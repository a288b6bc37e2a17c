#include "Verifier.h"

#include "SeqWalk.h"
#include "TypeFacts.h"

#include <cstring>

namespace ICR {

namespace {

bool inRange(int value, int count) { return static_cast<unsigned>(value) < static_cast<unsigned>(count); }

std::string quoted(const ArenaString& s) { return "'" + std::string(s.data(), s.size()) + "'"; }

std::string enumText(const char* name, int value) {
    return std::strcmp(name, "?") == 0 ? "value " + std::to_string(value) : std::string(name);
}

bool isAllocaName(const ArenaString& name) { return name == "alloca" || name == "_alloca"; }

// An external object's address is a value, not a variable.
bool isAssignableName(ExprBase* e) {
    return e->getNodeType() == NODE_NAME && static_cast<NAME*>(e)->getKind() != EXTERN_ADDRESS_REF;
}

// A constant array is its elements. A data array or static variable made
// from a text has none and stands for zeroed storage of its own type.
bool needsElements(NameKind k) { return k == CONST_ARRAY_REF; }

bool isJump(StmtBase* s) { return s->getNodeType() == NODE_JUMP || s->getNodeType() == NODE_CJUMP; }

} // namespace

std::string nodeRefText(TreeBase* n) {
    switch (n->getNodeType()) {
    case NODE_TEMP:
    case NODE_BUF_TEMP:
        return "t" + std::to_string(static_cast<TEMP*>(n)->getId());
    case NODE_LABEL:
        return "L" + std::to_string(static_cast<LABEL*>(n)->getId());
    case NODE_NAME: {
        auto* name = static_cast<NAME*>(n);
        return (name->isDeclaredLocal() ? "nl" : "ng") + std::to_string(name->getId());
    }
    case NODE_SUBPROG:
        return quoted(static_cast<SUBPROG*>(n)->getName());
    default:
        return nodeTypeName(n->getNodeType());
    }
}

Verifier::Verifier(const ICR_file& unit) : unit(unit) {
    checkGlobalNames();
    for (SUBPROG* s : unit.getSubprogs()) checkSubprog(s);
    checkDeclarations();
}

Verifier::Verifier(const ICR_file& unit, OneSubprogAtATime) : unit(unit) {
    checkGlobalNames();
    checkDeclarations();
}

void Verifier::checkGlobalNames() {
    globals.insert(unit.getGlobalNames().begin(), unit.getGlobalNames().end());
    for (NAME* n : unit.getGlobalNames()) checkGlobalName(n);
}

// A declared prototype stands for a function defined elsewhere; the unit's
// own subprograms declare themselves.
void Verifier::checkDeclarations() {
    if (unit.getDeclaredPrototypes().empty()) return;
    for (SUBPROG* s : unit.getSubprogs()) {
        std::string name(s->getName().data(), s->getName().size());
        if (unit.getDeclaredPrototype(name))
            report(s, "subprogram " + quoted(s->getName()) +
                          ": expected no declared prototype of a function the unit defines, found one");
    }
}

void Verifier::report(TreeBase* node, std::string message) {
    problems.push_back({node, current, std::move(message)});
}

std::string Verifier::subprogText() const {
    return current ? "subprogram " + quoted(current->getName()) : std::string("the unit");
}

void Verifier::checkGlobalName(NAME* n) {
    if (n->isLabelRef()) {
        report(n, "expected a label address inside a subprogram, found " + nodeRefText(n) +
                      " among the unit's names");
        return;
    }
    checkNameContents(n);
}

void Verifier::checkSubprog(SUBPROG* s) {
    current = s;
    temps.clear();
    locals.clear();
    labels.clear();
    temps.insert(s->getAllTemps().begin(), s->getAllTemps().end());
    locals.insert(s->getAllLocalNames().begin(), s->getAllLocalNames().end());
    for (auto& entry : s->getAllLabels()) labels.insert(entry.second);

    if (!inRange(s->getReturnType(), DATATYPE_COUNT))
        report(s, subprogText() + ": expected a return data type, found value " +
                      std::to_string(s->getReturnType()));
    if (s->getReturnType() != VOID && !s->getReturnTemp())
        report(s, subprogText() + " returns " + enumText(dataTypeName(s->getReturnType()), s->getReturnType()) +
                      ": expected its return temporary, found none");
    if (!s->getStartLabel() || !labels.contains(s->getStartLabel()))
        report(s, subprogText() + ": expected its start label in its label table, found none");
    for (TEMP* t : s->getAllTemps())
        if (!inRange(t->getState(), 3) || !inRange(t->getDataType(), DATATYPE_COUNT))
            report(t, "temporary " + nodeRefText(t) + ": expected a data type and a state, found value " +
                          std::to_string(t->getDataType()) + " and value " + std::to_string(t->getState()));
    checkBufferBytes(s);
    checkLocalNames(s);
    for (auto& entry : s->getAllLabels()) checkLabel(entry.second);
    current = nullptr;
}

// Reported at the buffer that crosses the bound, once per subprogram.
void Verifier::checkBufferBytes(SUBPROG* s) {
    uint64_t bytes = 0;
    for (TEMP* t : s->getAllTemps()) {
        if (t->getNodeType() != NODE_BUF_TEMP) continue;
        bytes += static_cast<BUF_TEMP*>(t)->getArraySize();
        if (bytes <= MAX_BUFFER_BYTES) continue;
        report(t, subprogText() + ": expected its buffers to take at most " + std::to_string(MAX_BUFFER_BYTES) +
                      " bytes together (the frame has 32-bit offsets), found " + std::to_string(bytes) +
                      " with buffer " + nodeRefText(t));
        return;
    }
}

void Verifier::checkLocalNames(SUBPROG* s) {
    for (NAME* n : s->getAllLocalNames()) checkNameContents(n);
}

void Verifier::checkNameContents(NAME* n) {
    if (!inRange(n->getKind(), NAMEKIND_COUNT)) {
        report(n, "name " + nodeRefText(n) + ": expected a name kind, found value " +
                      std::to_string(n->getKind()));
        return;
    }
    if (n->getKind() == LABEL_REF && !n->isLabelRef())
        report(n, "LABEL_REF name " + nodeRefText(n) + ": expected a label, found none");
    if (needsElements(n->getKind()) && n->getList().empty()) {
        report(n, "constant array " + nodeRefText(n) + " of kind " + nameKindName(n->getKind()) +
                      ": expected at least one element, found none");
    }
    for (ExprBase* e : n->getList()) {
        if (!e) {
            report(n, "name " + nodeRefText(n) + ": expected an element, found none");
            continue;
        }
        NodeType t = e->getNodeType();
        if (t != NODE_CONST && t != NODE_NAME)
            report(e, "element of name " + nodeRefText(n) + ": expected a CONST or a NAME, found " +
                          nodeTypeName(t));
        else
            checkExpr(e, n, "element");
    }
}

void Verifier::checkLabel(LABEL* l) {
    if (!inRange(l->getKind(), 3))
        report(l, "label " + nodeRefText(l) + ": expected a label kind, found value " +
                      std::to_string(l->getKind()));
    if (!l->containsStmts() || l->getStmts().empty()) return;
    const StmtBase* jump = nullptr;
    bool afterJump = false;
    for (StmtBase* s : l->getStmts()) {
        if (!s) {
            report(l, "label " + nodeRefText(l) + ": expected a statement, found none");
            continue;
        }
        if (jump) {
            afterJump = true;
            report(s, "label " + nodeRefText(l) + ": expected its jump to be its last statement, found " +
                          nodeTypeName(s->getNodeType()) + " after it");
        }
        checkStmtTree(s);
        if (!jump) jump = firstJumpIn(l, s, afterJump);
    }
    if (!afterJump) checkLabelEnd(l, l->getStmts().back());
}

// The jump that `s` holds, if any. In a SEQ tree nothing may follow its
// jump either: the emitters write a label's jump last, so a statement
// after it would run where the IR says it never does. `followed` is set
// when something does.
StmtBase* Verifier::firstJumpIn(LABEL* l, StmtBase* s, bool& followed) {
    if (s->getNodeType() != NODE_SEQ) return isJump(s) ? s : nullptr;
    StmtBase* jump = nullptr;
    walkSeqTree(s, [&](StmtBase* leaf) {
        if (jump) {
            followed = true;
            report(leaf, "label " + nodeRefText(l) + ": expected its jump to be its last statement, found " +
                             nodeTypeName(leaf->getNodeType()) + " after it");
        } else if (isJump(leaf)) {
            jump = leaf;
        }
    });
    return jump;
}

// Control leaves a label only by its final jump: a label that ends in
// anything else would run into whichever label the emitter happens to write
// next. The return label is the exception; the epilogue follows it.
void Verifier::checkLabelEnd(LABEL* l, StmtBase* last) {
    if (current && l == current->getReturnLabel()) return;
    while (last && last->getNodeType() == NODE_SEQ) {
        auto* seq = static_cast<SEQ*>(last);
        last = seq->getRight() ? seq->getRight() : seq->getLeft();
    }
    if (last && (last->getNodeType() == NODE_JUMP || last->getNodeType() == NODE_CJUMP)) return;
    report(last ? static_cast<TreeBase*>(last) : l,
           "label " + nodeRefText(l) + ": expected a JUMP or CJUMP as its last statement, found " +
               (last ? nodeTypeName(last->getNodeType()) : "none"));
}

// A SEQ tree may be as deep as a front end makes it, so its parts wait on
// an explicit stack, left part first, instead of in a recursion.
void Verifier::checkStmtTree(StmtBase* root) {
    // Most statements are no SEQ; they need no stack.
    if (root && root->getNodeType() != NODE_SEQ) {
        if (firstVisit(root, "statement")) checkStmt(root, "statement");
        return;
    }
    pendingStmts.assign(1, {root, "statement"});
    while (!pendingStmts.empty()) {
        auto [s, where] = pendingStmts.back();
        pendingStmts.pop_back();
        if (!s || !firstVisit(s, where)) continue;
        if (s->getNodeType() != NODE_SEQ) {
            checkStmt(s, where);
            continue;
        }
        pendingStmts.push_back({static_cast<SEQ*>(s)->getRight(), "SEQ part"});
        pendingStmts.push_back({static_cast<SEQ*>(s)->getLeft(), "SEQ part"});
    }
}

// A node met a second time is shared between two places of the tree. The
// passes rewrite operators and statements in place, so a rewrite meant for
// one place would silently change the other; only temporaries, constants
// and names stand for the same value wherever they appear.
bool Verifier::firstVisit(TreeBase* n, const char* where) {
    if (seen.insert(n)) return true;
    report(n, std::string(where) + ": expected a " + nodeTypeName(n->getNodeType()) +
                  " of its own, found one already used elsewhere in the unit");
    return false;
}

void Verifier::checkStmt(StmtBase* s, const char* where) {
    switch (s->getNodeType()) {
    case NODE_MOVE: {
        auto* m = static_cast<MOVE*>(s);
        checkExpr(m->getDst(), s, "MOVE destination");
        checkExpr(m->getSrc(), s, "MOVE source");
        ExprBase* d = m->getDst();
        if (d && !d->isLValue() && !isAssignableName(d))
            report(s, std::string("MOVE: expected a TEMP, BUF_TEMP, MEM, NAME or pointer conversion "
                                  "as destination, found ") +
                          (d->getNodeType() == NODE_NAME ? "the address " + nodeRefText(d)
                                                         : std::string(nodeTypeName(d->getNodeType()))));
        break;
    }
    case NODE_EXP:
        checkExpr(static_cast<EXP*>(s)->getExpr(), s, "EXP expression");
        break;
    case NODE_JUMP:
        checkJump(static_cast<JUMP*>(s));
        break;
    case NODE_CJUMP:
        checkCJump(static_cast<CJUMP*>(s));
        break;
    case NODE_NOP:
        break;
    default:
        report(s, std::string(where) + ": expected a statement, found " + nodeTypeName(s->getNodeType()));
    }
}

void Verifier::checkJump(JUMP* j) {
    if (j->getKind() == DIRECT_EXPR)
        checkExpr(j->getExpr(), j, "JUMP address");
    else
        checkLabelRef(j->getTarget(), j, "JUMP target");
}

void Verifier::checkCJump(CJUMP* j) {
    BinopKind r = j->getRelOp();
    if (!binopFacts(r).isRelation)
        report(j, "CJUMP: expected a relation EQ, NE, LT, LE, GT or GE, found " +
                      enumText(binopKindName(r), r));
    checkExpr(j->getLeft(), j, "CJUMP left operand");
    checkExpr(j->getRight(), j, "CJUMP right operand");
    checkLabelRef(j->getIfTrue(), j, "CJUMP true target");
    checkLabelRef(j->getIfFalse(), j, "CJUMP false target");
}

void Verifier::checkLabelRef(LABEL* l, TreeBase* user, const char* what) {
    if (!l)
        report(user, std::string(what) + ": expected a label of " + subprogText() + ", found none");
    else if (!labels.contains(l))
        report(user, std::string(what) + ": expected a label of " + subprogText() + ", found " +
                         nodeRefText(l) + ", which is not in its label table");
}

// Expressions wait on an explicit stack too, children in reverse so that
// problems come out in the order of a left-to-right descent. A tree deeper
// than MAX_EXPR_DEPTH is reported once, at the first node beyond the bound,
// and not entered further.
void Verifier::checkExpr(ExprBase* e, TreeBase* parent, const char* where) {
    PendingExpr root{e, parent, where, 1};
    if (checkedAsLeaf(root)) return;
    pendingExprs.assign(1, root);
    while (!pendingExprs.empty()) {
        PendingExpr p = pendingExprs.back();
        pendingExprs.pop_back();
        if (!checkedAsLeaf(p)) checkOperator(p);
    }
}

// An absent operand, a temporary, a name or a constant: all there is to
// check of it is checked, and nothing below it waits.
bool Verifier::checkedAsLeaf(const PendingExpr& p) {
    ExprBase* e = p.expr;
    if (!e) {
        report(p.parent, std::string(p.where) + ": expected an expression, found none");
        return true;
    }
    NodeType t = e->getNodeType();
    bool leaf = t == NODE_TEMP || t == NODE_BUF_TEMP || t == NODE_NAME || t == NODE_CONST;
    if (!leaf) return false;
    if (!inRange(e->getDataType(), DATATYPE_COUNT))
        report(e, std::string(nodeTypeName(t)) + ": expected a data type, found value " +
                      std::to_string(e->getDataType()));
    if (t == NODE_NAME)
        checkNameUse(static_cast<NAME*>(e));
    else if (t != NODE_CONST)
        checkTempUse(static_cast<TEMP*>(e));
    return true;
}

void Verifier::checkOperator(const PendingExpr& p) {
    ExprBase* e = p.expr;
    if (!inRange(e->getDataType(), DATATYPE_COUNT))
        report(e, std::string(nodeTypeName(e->getNodeType())) + ": expected a data type, found value " +
                      std::to_string(e->getDataType()));
    if (p.depth > MAX_EXPR_DEPTH) {
        report(e, std::string(nodeTypeName(e->getNodeType())) + ": expected expressions nested at most " +
                      std::to_string(MAX_EXPR_DEPTH) + " deep, found a deeper one");
        pendingExprs.clear();
        return;
    }
    if (firstVisit(e, p.where)) checkChildren(e, p.depth + 1);
}

// Operands are checked left to right: those in front that are leaves at
// once, the rest from the stack, whose top is taken next, so the order of
// the problems is that of a plain left-to-right descent.
void Verifier::checkOperands(ExprBase* const* operands, size_t count, const char* where, ExprBase* parent,
                             uint32_t depth) {
    size_t first = 0;
    while (first < count && checkedAsLeaf({operands[first], parent, where, depth})) ++first;
    for (size_t i = count; i > first; --i) pendingExprs.push_back({operands[i - 1], parent, where, depth});
}

void Verifier::checkChildren(ExprBase* e, uint32_t depth) {
    switch (e->getNodeType()) {
    case NODE_BINOP: {
        auto* b = static_cast<BINOP*>(e);
        if (!inRange(b->getOp(), MAX_BINOP))
            report(e, "BINOP: expected an operator PLUS to XOR, found value " + std::to_string(b->getOp()));
        if (checkedAsLeaf({b->getLeft(), e, "BINOP left operand", depth})) {
            if (!checkedAsLeaf({b->getRight(), e, "BINOP right operand", depth}))
                pendingExprs.push_back({b->getRight(), e, "BINOP right operand", depth});
            return;
        }
        pendingExprs.push_back({b->getRight(), e, "BINOP right operand", depth});
        pendingExprs.push_back({b->getLeft(), e, "BINOP left operand", depth});
        return;
    }
    case NODE_UNOP: {
        auto* u = static_cast<UNOP*>(e);
        if (!inRange(u->getOp(), MAX_UNOP))
            report(e, std::string("UNOP: expected an operator ABS to ") + unopKindName(MAX_UNOP - 1) +
                          ", found value " + std::to_string(u->getOp()));
        ExprBase* operand = u->getExpr();
        checkOperands(&operand, 1, "UNOP operand", e, depth);
        return;
    }
    case NODE_MEM: {
        ExprBase* address = static_cast<MEM*>(e)->getExpr();
        checkOperands(&address, 1, "MEM address", e, depth);
        return;
    }
    case NODE_CALL:
        checkCall(static_cast<CALL*>(e), depth);
        return;
    default:
        report(e, std::string("expected an expression, found ") + nodeTypeName(e->getNodeType()));
    }
}

void Verifier::checkCall(CALL* c, uint32_t depth) {
    if (c->getFunctionPointer())
        checkTempUse(c->getFunctionPointer());
    else if (isAllocaName(c->getFunctionName()) && c->getArgs().empty())
        report(c, "CALL of " + quoted(c->getFunctionName()) + ": expected an argument (the size), found none");
    else
        checkCallee(c);
    const auto& args = c->getArgs();
    checkOperands(args.data(), args.size(), "CALL argument", c, depth);
}

// A function called by name is the unit's own, or has a prototype: one the
// front end declared, or one derived from a call (addFunctionPrototype).
// alloca is built in.
void Verifier::checkCallee(CALL* c) {
    const ArenaString& callee = c->getFunctionName();
    std::string name(callee.data(), callee.size());
    if (const FunctionPrototype* p = unit.getDeclaredPrototype(name)) {
        checkAgainstPrototype(c, *p);
        return;
    }
    if (isAllocaName(callee) || unit.definesSubprog(name) || unit.getCallPrototypes().count(name)) return;
    report(c, "CALL of " + quoted(callee) + ": expected a prototype of the function, found none");
}

void Verifier::checkAgainstPrototype(CALL* c, const FunctionPrototype& p) {
    std::string call = "CALL of " + quoted(c->getFunctionName());
    const auto& args = c->getArgs();
    if (args.size() < p.params.size() || (args.size() > p.params.size() && !p.variadic))
        report(c, call + ": expected " + (p.variadic ? "at least " : "") + std::to_string(p.params.size()) +
                      (p.params.size() == 1 ? " argument" : " arguments") + ", as its prototype says, found " +
                      std::to_string(args.size()));
    if (c->getDataType() != VOID && c->getDataType() != p.returnType) {
        const char* which = p.returnType == VOID ? ", its prototype's return type" : " (its prototype's return type) or VOID";
        report(c, call + ": expected data type " + enumText(dataTypeName(p.returnType), p.returnType) + which +
                      ", found " + enumText(dataTypeName(c->getDataType()), c->getDataType()));
    }
    // Numbers convert to the parameter's type as C converts them; an address
    // and a number do not.
    for (size_t i = 0; i < p.params.size(); ++i) {
        DataType want = p.params[i];
        std::string where = call + ", parameter " + std::to_string(i + 1) + ": expected ";
        if (!inRange(want, DATATYPE_COUNT) || want == VOID) {
            report(c, where + "a data type other than VOID, found " + enumText(dataTypeName(want), want));
            continue;
        }
        ExprBase* a = i < args.size() ? args[i] : nullptr;
        if (a && (a->getDataType() == POINTER) != (want == POINTER))
            report(c, where + "an argument of type " + dataTypeName(want) + ", found " +
                          enumText(dataTypeName(a->getDataType()), a->getDataType()));
    }
}

void Verifier::checkTempUse(TEMP* t) {
    if (!current)
        report(t, "expected no temporary outside a subprogram, found " + nodeRefText(t));
    else if (!temps.contains(t))
        report(t, "expected a temporary of " + subprogText() + ", found " + nodeRefText(t) +
                      ", which it does not own");
}

void Verifier::checkNameUse(NAME* n) {
    if (n->isLabelRef()) {
        if (!current)
            report(n, "expected no label address outside a subprogram, found the address of " +
                          nodeRefText(n->getLabelRef()));
        else
            checkLabelRef(n->getLabelRef(), n, "label address");
        return;
    }
    if (n->getKind() == LABEL_REF) return; // reported with the name's contents
    if (globals.contains(n) || (current && locals.contains(n))) return;
    report(n, "expected a name of " + subprogText() + (current ? " or of the unit" : "") + ", found " +
                  nodeRefText(n) + ", which " + (current ? "neither lists" : "it does not list"));
}

} // namespace ICR

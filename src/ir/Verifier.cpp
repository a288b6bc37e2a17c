#include "Verifier.h"

#include "SeqWalk.h"
#include "TypeFacts.h"

#include <cstring>
#include <string_view>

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

bool isJumpType(NodeType t) { return t == NODE_JUMP || t == NODE_CJUMP; }

bool isJump(StmtBase* s) { return isJumpType(s->getNodeType()); }

// A temporary, a name or a constant: nothing below it to check.
bool isLeafType(NodeType t) {
    constexpr unsigned leaves = 1u << NODE_TEMP | 1u << NODE_BUF_TEMP | 1u << NODE_NAME | 1u << NODE_CONST;
    return static_cast<unsigned>(t) < 32 && (leaves >> t & 1u);
}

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

// The reports of the checks that run for every node are functions of their
// own, so that the checks themselves stay short.

[[gnu::cold, gnu::noinline]] void Verifier::reportMissingExpr(const PendingExpr& p) {
    report(p.parent, std::string(p.where) + ": expected an expression, found none");
}

[[gnu::cold, gnu::noinline]] void Verifier::reportDataType(ExprBase* e, NodeType type) {
    report(e, std::string(nodeTypeName(type)) + ": expected a data type, found value " +
                  std::to_string(e->getDataType()));
}

[[gnu::cold, gnu::noinline]] void Verifier::reportTempUse(TEMP* t) {
    if (!current)
        report(t, "expected no temporary outside a subprogram, found " + nodeRefText(t));
    else
        report(t, "expected a temporary of " + subprogText() + ", found " + nodeRefText(t) +
                      ", which it does not own");
}

[[gnu::cold, gnu::noinline]] void Verifier::reportLabelRef(LABEL* l, TreeBase* user, const char* what) {
    if (!l)
        report(user, std::string(what) + ": expected a label of " + subprogText() + ", found none");
    else
        report(user, std::string(what) + ": expected a label of " + subprogText() + ", found " +
                         nodeRefText(l) + ", which is not in its label table");
}

[[gnu::cold, gnu::noinline]] void Verifier::reportShared(TreeBase* n, const char* where) {
    report(n, std::string(where) + ": expected a " + nodeTypeName(n->getNodeType()) +
                  " of its own, found one already used elsewhere in the unit");
}

[[gnu::cold, gnu::noinline]] void Verifier::reportBadDestination(MOVE* m, ExprBase* d) {
    report(m, std::string("MOVE: expected a TEMP, BUF_TEMP, MEM, NAME or pointer conversion "
                          "as destination, found ") +
                  (d->getNodeType() == NODE_NAME ? "the address " + nodeRefText(d)
                                                 : std::string(nodeTypeName(d->getNodeType()))));
}

std::string Verifier::subprogText() const {
    return current ? "subprogram " + quoted(current->getName()) : std::string("the unit");
}

// The checks below run for nearly every node.

[[gnu::always_inline]] inline bool Verifier::ownsLabel(LABEL* l) const {
    return labelsById.holds(l) || labels.contains(l);
}

[[gnu::always_inline]] inline bool Verifier::ownsTemp(TEMP* t) const {
    return tempsById.holds(t) || temps.contains(t);
}

[[gnu::always_inline]] inline void Verifier::checkTempUse(TEMP* t) {
    if (!current || !ownsTemp(t))
        reportTempUse(t);
    else
        used.note(t);
}

// A node met a second time is shared between two places of the tree. The
// passes rewrite operators and statements in place, so a rewrite meant for
// one place would silently change the other; only temporaries, constants
// and names stand for the same value wherever they appear. A tree made
// fresh has no shared node to find.
[[gnu::always_inline]] inline bool Verifier::firstVisit(TreeBase* n, const char* where) {
    if (freshTree || seen.insert(n)) return true;
    reportShared(n, where);
    return false;
}

// A data type out of range is reported; its bit is then any.
[[gnu::always_inline]] inline void Verifier::noteType(ExprBase* e) {
    exprTypes |= uint64_t(1) << (static_cast<unsigned>(e->getDataType()) & 63);
}

// An absent operand, a temporary, a name or a constant: all there is to
// check of it is checked, and nothing below it waits. Anything else is an
// operator, still to check, whose node type `type` gets.
[[gnu::always_inline]] inline bool Verifier::checkedAsLeaf(const PendingExpr& p, NodeType& type) {
    ExprBase* e = p.expr;
    if (!e) {
        reportMissingExpr(p);
        return true;
    }
    type = e->getNodeType();
    if (!isLeafType(type)) return false;
    noteType(e);
    if (!inRange(e->getDataType(), DATATYPE_COUNT)) reportDataType(e, type);
    if (type == NODE_NAME)
        checkNameUse(static_cast<NAME*>(e));
    else if (type != NODE_CONST)
        checkTempUse(static_cast<TEMP*>(e));
    return true;
}

// A leaf needs no stack; its checks are made where the call is.
[[gnu::always_inline]] inline bool Verifier::checkExpr(ExprBase* e, TreeBase* parent, const char* where) {
    PendingExpr root{e, parent, where, 1};
    NodeType type;
    if (checkedAsLeaf(root, type)) return false;
    checkOperatorTree(root, type);
    return true;
}

void Verifier::checkGlobalName(NAME* n) {
    if (n->isLabelRef()) {
        report(n, "expected a label address inside a subprogram, found " + nodeRefText(n) +
                      " among the unit's names");
        return;
    }
    checkNameContents(n);
}

void Verifier::indexSubprog(SUBPROG* s) {
    temps.clear();
    locals.clear();
    labels.clear();
    tempsById.clear();
    labelsById.clear();
    temps.insert(s->getAllTemps().begin(), s->getAllTemps().end());
    locals.insert(s->getAllLocalNames().begin(), s->getAllLocalNames().end());
    for (auto& entry : s->getAllLabels()) labels.insert(entry.second);
    for (TEMP* t : s->getAllTemps()) tempsById.add(t, temps.size());
    for (auto& entry : s->getAllLabels()) labelsById.add(entry.second, labels.size());
}

void Verifier::checkSubprog(SUBPROG* s) {
    current = s;
    calleeKnown = false;
    exprTypes = 0;
    declaredTypes = 0;
    nestedStmts.clear();
    indexSubprog(s);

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
    used.clear(s->getAllTemps().size()); // what the statements use, not the names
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
        NodeType type = s->getNodeType();
        checkStmtTree(s, type);
        if (!jump) jump = type == NODE_SEQ ? firstJumpIn(l, s, afterJump) : isJumpType(type) ? s : nullptr;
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
void Verifier::checkStmtTree(StmtBase* root, NodeType type) {
    // Most statements are no SEQ; they need no stack.
    if (type != NODE_SEQ) {
        if (!firstVisit(root, "statement")) return;
        nested = false;
        checkStmt(root, type, "statement");
        if (nested) nestedStmts.push_back(root);
        return;
    }
    nestedStmts.push_back(root);
    checkSeqTree(root);
}

void Verifier::checkSeqTree(StmtBase* root) {
    pendingStmts.assign(1, {root, "statement"});
    while (!pendingStmts.empty()) {
        auto [s, where] = pendingStmts.back();
        pendingStmts.pop_back();
        if (!s || !firstVisit(s, where)) continue;
        NodeType type = s->getNodeType();
        if (type != NODE_SEQ) {
            checkStmt(s, type, where);
            continue;
        }
        pendingStmts.push_back({static_cast<SEQ*>(s)->getRight(), "SEQ part"});
        pendingStmts.push_back({static_cast<SEQ*>(s)->getLeft(), "SEQ part"});
    }
}

[[gnu::always_inline]] inline void Verifier::checkMove(MOVE* m) {
    checkExpr(m->getDst(), m, "MOVE destination");
    checkExpr(m->getSrc(), m, "MOVE source");
    ExprBase* d = m->getDst();
    if (d && !d->isLValue() && !isAssignableName(d)) reportBadDestination(m, d);
}

void Verifier::checkStmt(StmtBase* s, NodeType type, const char* where) {
    switch (type) {
    case NODE_MOVE:
        checkMove(static_cast<MOVE*>(s));
        break;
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
        report(s, std::string(where) + ": expected a statement, found " + nodeTypeName(type));
    }
}

void Verifier::checkJump(JUMP* j) {
    if (j->getKind() == DIRECT_EXPR) {
        checkExpr(j->getExpr(), j, "JUMP address");
        return;
    }
    checkLabelRef(j->getTarget(), j, "JUMP target");
    // An address left beside a label target is not checked, so its types
    // are not known.
    if (j->getExpr()) exprTypes = ~uint64_t(0);
}

void Verifier::checkCJump(CJUMP* j) {
    BinopKind r = j->getRelOp();
    if (!binopFacts(r).isRelation)
        report(j, "CJUMP: expected a relation EQ, NE, LT, LE, GT or GE, found " +
                      enumText(binopKindName(r), r));
    bool left = checkExpr(j->getLeft(), j, "CJUMP left operand");
    if (checkExpr(j->getRight(), j, "CJUMP right operand") || left) nested = true;
    checkLabelRef(j->getIfTrue(), j, "CJUMP true target");
    checkLabelRef(j->getIfFalse(), j, "CJUMP false target");
}

void Verifier::checkLabelRef(LABEL* l, TreeBase* user, const char* what) {
    if (!l || !ownsLabel(l)) reportLabelRef(l, user, what);
}

[[gnu::always_inline]] inline void Verifier::checkOperator(const PendingExpr& p, NodeType type) {
    ExprBase* e = p.expr;
    noteType(e);
    if (!inRange(e->getDataType(), DATATYPE_COUNT)) reportDataType(e, type);
    if (p.depth > MAX_EXPR_DEPTH) {
        report(e, std::string(nodeTypeName(type)) + ": expected expressions nested at most " +
                      std::to_string(MAX_EXPR_DEPTH) + " deep, found a deeper one");
        pendingExprs.clear();
        return;
    }
    if (!firstVisit(e, p.where)) return;
    if (p.depth > 1) nested = true;
    if (type == NODE_BINOP)
        checkBinop(static_cast<BINOP*>(e), p.depth + 1);
    else
        checkChildren(e, type, p.depth + 1);
}

// Operands are checked left to right: those in front that are leaves at
// once, the rest from the stack, whose top is taken next, so the order of
// the problems is that of a plain left-to-right descent.
void Verifier::checkOperands(ExprBase* const* operands, size_t count, const char* where, ExprBase* parent,
                             uint32_t depth) {
    size_t first = 0;
    NodeType type;
    while (first < count && checkedAsLeaf({operands[first], parent, where, depth}, type)) ++first;
    for (size_t i = count; i > first; --i) pendingExprs.push_back({operands[i - 1], parent, where, depth});
}

[[gnu::always_inline]] inline void Verifier::checkBinop(BINOP* b, uint32_t depth) {
    if (!inRange(b->getOp(), MAX_BINOP))
        report(b, "BINOP: expected an operator PLUS to XOR, found value " + std::to_string(b->getOp()));
    NodeType type;
    if (checkedAsLeaf({b->getLeft(), b, "BINOP left operand", depth}, type)) {
        if (!checkedAsLeaf({b->getRight(), b, "BINOP right operand", depth}, type))
            pendingExprs.push_back({b->getRight(), b, "BINOP right operand", depth});
        return;
    }
    pendingExprs.push_back({b->getRight(), b, "BINOP right operand", depth});
    pendingExprs.push_back({b->getLeft(), b, "BINOP left operand", depth});
}

// The operands of any operator but a BINOP (checkBinop's, on the common path).
void Verifier::checkChildren(ExprBase* e, NodeType type, uint32_t depth) {
    switch (type) {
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
        report(e, std::string("expected an expression, found ") + nodeTypeName(type));
    }
}

// Expressions wait on an explicit stack too, children in reverse so that
// problems come out in the order of a left-to-right descent. A tree deeper
// than MAX_EXPR_DEPTH is reported once, at the first node beyond the bound,
// and not entered further.
void Verifier::checkOperatorTree(const PendingExpr& root, NodeType type) {
    pendingExprs.clear();
    checkOperator(root, type);
    while (!pendingExprs.empty()) {
        PendingExpr p = pendingExprs.back();
        pendingExprs.pop_back();
        if (!checkedAsLeaf(p, type)) checkOperator(p, type);
    }
}

void Verifier::checkCall(CALL* c, uint32_t depth) {
    if (c->getFunctionPointer()) {
        noteType(c->getFunctionPointer());
        checkTempUse(c->getFunctionPointer());
    }
    else if (isAllocaName(c->getFunctionName()) && c->getArgs().empty())
        report(c, "CALL of " + quoted(c->getFunctionName()) + ": expected an argument (the size), found none");
    else
        checkCallee(c);
    const auto& args = c->getArgs();
    used.noteCall(args.size());
    checkOperands(args.data(), args.size(), "CALL argument", c, depth);
}

namespace {

// The data types a prototype returns and takes, a bit each (1 << type).
uint64_t typeBits(const FunctionPrototype& p) {
    uint64_t bits = uint64_t(1) << (static_cast<unsigned>(p.returnType) & 63);
    for (DataType t : p.params) bits |= uint64_t(1) << (static_cast<unsigned>(t) & 63);
    return bits;
}

} // namespace

// A function called by name is the unit's own, or has a prototype: one the
// front end declared, or one derived from a call (addFunctionPrototype).
// alloca is built in.
void Verifier::checkCallee(CALL* c) {
    const ArenaString& callee = c->getFunctionName();
    std::string_view text(callee.data(), callee.size());
    if (!calleeKnown || text != knownCallee) {
        std::string name(text);
        const FunctionPrototype* p = unit.getDeclaredPrototype(name);
        if (!p && !isAllocaName(callee) && !unit.definesSubprog(name) && !unit.getCallPrototypes().count(name)) {
            report(c, "CALL of " + quoted(callee) + ": expected a prototype of the function, found none");
            return;
        }
        knownCallee = std::move(name);
        knownPrototype = p;
        knownPrototypeTypes = p ? typeBits(*p) : 0;
        calleeKnown = true;
    }
    if (!knownPrototype) return;
    declaredTypes |= knownPrototypeTypes;
    checkAgainstPrototype(c, *knownPrototype);
}

// The texts of a report are made only when there is one: a unit calls its
// declared functions many times, and nearly every call is sound.
void Verifier::checkAgainstPrototype(CALL* c, const FunctionPrototype& p) {
    auto call = [&] { return "CALL of " + quoted(c->getFunctionName()); };
    const auto& args = c->getArgs();
    if (args.size() < p.params.size() || (args.size() > p.params.size() && !p.variadic))
        report(c, call() + ": expected " + (p.variadic ? "at least " : "") + std::to_string(p.params.size()) +
                      (p.params.size() == 1 ? " argument" : " arguments") + ", as its prototype says, found " +
                      std::to_string(args.size()));
    if (c->getDataType() != VOID && c->getDataType() != p.returnType) {
        const char* which = p.returnType == VOID ? ", its prototype's return type" : " (its prototype's return type) or VOID";
        report(c, call() + ": expected data type " + enumText(dataTypeName(p.returnType), p.returnType) + which +
                      ", found " + enumText(dataTypeName(c->getDataType()), c->getDataType()));
    }
    // Numbers convert to the parameter's type as C converts them; an address
    // and a number do not.
    for (size_t i = 0; i < p.params.size(); ++i) {
        DataType want = p.params[i];
        auto where = [&] { return call() + ", parameter " + std::to_string(i + 1) + ": expected "; };
        if (!inRange(want, DATATYPE_COUNT) || want == VOID) {
            report(c, where() + "a data type other than VOID, found " + enumText(dataTypeName(want), want));
            continue;
        }
        ExprBase* a = i < args.size() ? args[i] : nullptr;
        if (a && (a->getDataType() == POINTER) != (want == POINTER))
            report(c, where() + "an argument of type " + dataTypeName(want) + ", found " +
                          enumText(dataTypeName(a->getDataType()), a->getDataType()));
    }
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

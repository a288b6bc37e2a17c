#include "Verifier.h"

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

// Kinds whose data definition reads the first element of the name's list.
bool needsElements(NameKind k) {
    return k == CONST_ARRAY_REF || k == DATA_ARRAY_REF || k == STATIC_DATA_REF;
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
    globals.insert(unit.getGlobalNames().begin(), unit.getGlobalNames().end());
    for (NAME* n : unit.getGlobalNames()) checkGlobalName(n);
    for (SUBPROG* s : unit.getSubprogs()) checkSubprog(s);
    checkDeclarations();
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
    if (!s->getStartLabel() || !labels.count(s->getStartLabel()))
        report(s, subprogText() + ": expected its start label in its label table, found none");
    for (TEMP* t : s->getAllTemps())
        if (!inRange(t->getState(), 3) || !inRange(t->getDataType(), DATATYPE_COUNT))
            report(t, "temporary " + nodeRefText(t) + ": expected a data type and a state, found value " +
                          std::to_string(t->getDataType()) + " and value " + std::to_string(t->getState()));
    checkLocalNames(s);
    for (auto& entry : s->getAllLabels()) checkLabel(entry.second);
    current = nullptr;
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
        const char* what = n->getKind() == CONST_ARRAY_REF ? "constant array " : "name ";
        report(n, std::string(what) + nodeRefText(n) + " of kind " + nameKindName(n->getKind()) +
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
    if (!l->containsStmts()) return;
    const StmtBase* jump = nullptr;
    for (StmtBase* s : l->getStmts()) {
        if (!s) {
            report(l, "label " + nodeRefText(l) + ": expected a statement, found none");
            continue;
        }
        if (jump)
            report(s, "label " + nodeRefText(l) + ": expected its jump to be its last statement, found " +
                          nodeTypeName(s->getNodeType()) + " after it");
        checkStmt(s, "statement");
        forgetSeen();
        NodeType t = s->getNodeType();
        if (!jump && (t == NODE_JUMP || t == NODE_CJUMP)) jump = s;
    }
}

// Sharing that matters (a node reached twice, which could make the walk
// exponential) is sharing within one statement; forgetting the nodes seen
// after each statement keeps the set small. A set that grew large is
// replaced rather than cleared, since clearing costs its bucket count.
void Verifier::forgetSeen() {
    if (seen.bucket_count() > 1024)
        seen = std::unordered_set<const ExprBase*>();
    else if (!seen.empty())
        seen.clear();
}

void Verifier::checkStmt(StmtBase* s, const char* where) {
    if (!s) return;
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
    case NODE_SEQ:
        checkStmt(static_cast<SEQ*>(s)->getLeft(), "SEQ part");
        checkStmt(static_cast<SEQ*>(s)->getRight(), "SEQ part");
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
    if (r < EQ || r > GE)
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
    else if (!labels.count(l))
        report(user, std::string(what) + ": expected a label of " + subprogText() + ", found " +
                         nodeRefText(l) + ", which is not in its label table");
}

void Verifier::checkExpr(ExprBase* e, TreeBase* parent, const char* where) {
    if (!e) {
        report(parent, std::string(where) + ": expected an expression, found none");
        return;
    }
    if (!inRange(e->getDataType(), DATATYPE_COUNT))
        report(e, std::string(nodeTypeName(e->getNodeType())) + ": expected a data type, found value " +
                      std::to_string(e->getDataType()));
    switch (e->getNodeType()) {
    case NODE_TEMP:
    case NODE_BUF_TEMP:
        checkTempUse(static_cast<TEMP*>(e));
        return;
    case NODE_NAME:
        checkNameUse(static_cast<NAME*>(e));
        return;
    case NODE_CONST:
        return;
    default:
        if (seen.insert(e).second) checkChildren(e);
    }
}

void Verifier::checkChildren(ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_BINOP: {
        auto* b = static_cast<BINOP*>(e);
        if (!inRange(b->getOp(), MAX_BINOP))
            report(e, "BINOP: expected an operator PLUS to XOR, found value " + std::to_string(b->getOp()));
        checkExpr(b->getLeft(), e, "BINOP left operand");
        checkExpr(b->getRight(), e, "BINOP right operand");
        return;
    }
    case NODE_UNOP: {
        auto* u = static_cast<UNOP*>(e);
        if (!inRange(u->getOp(), MAX_UNOP))
            report(e, std::string("UNOP: expected an operator ABS to ") + unopKindName(MAX_UNOP - 1) +
                          ", found value " + std::to_string(u->getOp()));
        checkExpr(u->getExpr(), e, "UNOP operand");
        return;
    }
    case NODE_MEM:
        checkExpr(static_cast<MEM*>(e)->getExpr(), e, "MEM address");
        return;
    case NODE_CALL:
        checkCall(static_cast<CALL*>(e));
        return;
    default:
        report(e, std::string("expected an expression, found ") + nodeTypeName(e->getNodeType()));
    }
}

void Verifier::checkCall(CALL* c) {
    if (c->getFunctionPointer())
        checkTempUse(c->getFunctionPointer());
    else if (isAllocaName(c->getFunctionName()) && c->getArgs().empty())
        report(c, "CALL of " + quoted(c->getFunctionName()) + ": expected an argument (the size), found none");
    else
        checkCallee(c);
    for (ExprBase* a : c->getArgs()) checkExpr(a, c, "CALL argument");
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
    else if (!temps.count(t))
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
    if (globals.count(n) || (current && locals.count(n))) return;
    report(n, "expected a name of " + subprogText() + (current ? " or of the unit" : "") + ", found " +
                  nodeRefText(n) + ", which " + (current ? "neither lists" : "it does not list"));
}

} // namespace ICR

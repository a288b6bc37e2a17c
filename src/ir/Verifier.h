// Checks that a unit meets what the passes, dumps and emitters assume of
// their input: every temporary, label and name is used in the subprogram
// (or unit) that owns it, jumps lead to labels of their own subprogram,
// operands are present and enumeration values are in range, every label
// but the return label ends in a jump, no operator, MEM, CALL or statement
// is reached twice, and no expression is nested deeper than
// MAX_EXPR_DEPTH. The verifier only reads the unit; it changes nothing, and
// it walks without recursion, so no input can exhaust its stack.
#pragma once

#include <string>
#include <vector>

#include "Export.h"
#include "ICR_file.h"
#include "IdIndex.h"
#include "Limits.h"
#include "PointerSet.h"
#include "StatementUses.h"

namespace ICR {

struct VerifierProblem {
    TreeBase* node;   // the node the problem concerns
    SUBPROG* subprog; // the subprogram it was found in; null at unit level
    std::string message;
};

class VORNICR_API Verifier {
public:
    // Checks the whole unit at once.
    explicit Verifier(const ICR_file& unit);
    // Checks the unit's names and declarations only; its subprograms are
    // then checked one at a time (checkSubprog), each as the only one with
    // statements: a reader that forgets a subprogram's statements before
    // reading the next one's may reuse their memory, so nodes are told
    // apart within a subprogram only.
    struct OneSubprogAtATime {};
    Verifier(const ICR_file& unit, OneSubprogAtATime);
    // `madeFresh`: every statement and operator of `s` was made for its one
    // place, as a reader of the IR text makes them, so none can be met
    // twice and the walk keeps no record of those it met.
    void checkSubprogAlone(SUBPROG* s, bool madeFresh = false) {
        seen.clear();
        freshTree = madeFresh;
        checkSubprog(s);
        freshTree = false;
    }

    bool isValid() const { return problems.empty(); }
    // Every problem found, in the order of the unit's names, subprograms,
    // labels (ascending id) and statements.
    const std::vector<VerifierProblem>& getProblems() const { return problems; }

    // What the last subprogram checked holds, for a consumer that can then
    // tell it needs no walk of its own: the data types of its expressions
    // (bit 1 << type; every bit when one was out of reach of the walk),
    // whether it calls a function by a name that has a declared prototype,
    // and the data types those prototypes return and take (bits as above).
    // Only meaningful while the unit is valid.
    uint64_t expressionTypes() const { return exprTypes; }
    bool callsDeclaredPrototype() const { return declaredTypes != 0; }
    uint64_t declaredPrototypeTypes() const { return declaredTypes; }
    // The temporaries its statements use and its largest call.
    const StatementUses& statementUses() const { return used; }
    // Its statements that may hold an operator as an operand of another
    // operator or of a CJUMP, and its SEQ trees, in the order of its label
    // table and of each label's statements: any other statement is flat.
    const std::vector<StmtBase*>& nestedStatements() const { return nestedStmts; }

private:
    // One expression still to check, with what holds it and how deep it is.
    struct PendingExpr {
        ExprBase* expr;
        TreeBase* parent;
        const char* where;
        uint32_t depth;
    };

    void checkGlobalNames();
    void checkGlobalName(NAME* n);
    void checkSubprog(SUBPROG* s);
    void checkBufferBytes(SUBPROG* s);
    void checkLocalNames(SUBPROG* s);
    void checkNameContents(NAME* n);
    void indexSubprog(SUBPROG* s);
    void checkLabel(LABEL* l);
    void checkLabelEnd(LABEL* l, StmtBase* last);
    StmtBase* firstJumpIn(LABEL* l, StmtBase* s, bool& followed);
    void checkStmtTree(StmtBase* root, NodeType type);
    void checkSeqTree(StmtBase* root);
    void checkStmt(StmtBase* s, NodeType type, const char* where);
    void checkMove(MOVE* m);
    void checkJump(JUMP* j);
    void checkCJump(CJUMP* j);
    // True when `e` is an operator. A leaf is checked where the call is
    // made; an operator's tree by checkOperatorTree.
    bool checkExpr(ExprBase* e, TreeBase* parent, const char* where);
    void checkOperatorTree(const PendingExpr& root, NodeType type);
    // True once all of `p` is checked; otherwise `type` is the node type of
    // its expression, an operator still to check.
    bool checkedAsLeaf(const PendingExpr& p, NodeType& type);
    void checkOperator(const PendingExpr& p, NodeType type);
    void checkOperands(ExprBase* const* operands, size_t count, const char* where, ExprBase* parent,
                       uint32_t depth);
    void checkChildren(ExprBase* e, NodeType type, uint32_t depth);
    void checkBinop(BINOP* b, uint32_t depth);
    void checkCall(CALL* c, uint32_t depth);
    void checkCallee(CALL* c);
    void checkAgainstPrototype(CALL* c, const FunctionPrototype& p);
    void checkDeclarations();
    void checkTempUse(TEMP* t);
    void checkNameUse(NAME* n);
    void checkLabelRef(LABEL* l, TreeBase* user, const char* what);
    bool firstVisit(TreeBase* n, const char* where);
    void noteType(ExprBase* e);
    bool ownsTemp(TEMP* t) const;
    bool ownsLabel(LABEL* l) const;
    // The reports of the checks above, kept out of their way.
    void reportMissingExpr(const PendingExpr& p);
    void reportDataType(ExprBase* e, NodeType type);
    void reportTempUse(TEMP* t);
    void reportLabelRef(LABEL* l, TreeBase* user, const char* what);
    void reportShared(TreeBase* n, const char* where);
    void reportBadDestination(MOVE* m, ExprBase* d);
    void report(TreeBase* node, std::string message);

    std::string subprogText() const;

    const ICR_file& unit;
    PointerSet<NAME> globals;
    SUBPROG* current = nullptr;
    PointerSet<TEMP> temps;
    PointerSet<NAME> locals;
    PointerSet<LABEL> labels;
    // The current subprogram's temporaries and labels by id, where each id
    // is its own: most ownership questions are settled by one comparison,
    // the rest by the sets above.
    IdIndex<TEMP> tempsById;
    IdIndex<LABEL> labelsById;
    // The function the current subprogram called last by a name that has a
    // prototype (or needs none), and its declared prototype, if any: calls
    // tend to come in runs of one callee.
    std::string knownCallee;
    const FunctionPrototype* knownPrototype = nullptr;
    uint64_t knownPrototypeTypes = 0; // never 0 for a prototype: its return type has a bit
    bool calleeKnown = false;
    uint64_t exprTypes = 0;
    uint64_t declaredTypes = 0;
    StatementUses used;
    bool freshTree = false;
    bool nested = false; // of the statement being checked
    std::vector<StmtBase*> nestedStmts;
    // Operators, MEMs, CALLs and statements already met anywhere in the
    // unit: each has one place in the tree, and a second one is reported.
    PointerSet<TreeBase> seen;
    std::vector<PendingExpr> pendingExprs;
    std::vector<std::pair<StmtBase*, const char*>> pendingStmts;
    std::vector<VerifierProblem> problems;
};

// How the verifier and the IR text refer to nodes: "t5", "L3", "nl2" for a
// local name, "ng0" for a global one.
VORNICR_API std::string nodeRefText(TreeBase* n);

} // namespace ICR

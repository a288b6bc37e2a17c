// The verifier's findings on units built through the interface.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "VornICR.h"

namespace ICR {
namespace {

// A valid two-subprogram unit that a test then breaks or extends. Members initialise in
// declaration order, so the unit exists before its subprograms and those before their temporaries.
// The ids in the expected messages follow from that order: f has return temporary t0 and ft as t1,
// while g returns VOID, so gt is its t0. Labels L0 and L1 are the start and return labels, which
// makes fl L2.
struct Fixture {
    ICR_file unit{true, false, true};
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    SUBPROG* g = unit.createSubprog(VOID, "g", false);
    TEMP* ft = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* gt = g->getTemp(INT_S, 0, IN_USE_TEMP);
    LABEL* fl = f->createNewLabel(REGULAR_LABEL);

    // Only f gets a body. The start label of g and the label fl stay empty, which the verifier
    // accepts, so a case can fill g's start label itself.
    Fixture() {
        f->getStartLabel()->addStmt(new MOVE(f->getReturnTemp(), ft));
        f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    }

    // Adds `s` to g in a label of its own, followed by the label's jump.
    void inG(StmtBase* s) {
        // A fresh label per call lets a case add several statements without one landing behind
        // another's jump, which would be a second problem.
        g->createNewLabel(REGULAR_LABEL)->addStmt(new SEQ(s, new JUMP(g->getReturnLabel())));
    }
    // A call of `name` as a statement of g.
    CALL* call(DataType t, const char* name, const std::vector<ExprBase*>& args) {
        // The CALL is handed back because problems about calls are reported on that node, not on
        // the EXP around it.
        auto* c = new CALL(t, name, args);
        inG(new EXP(c));
        return c;
    }
};

// A chain of `depth` negations of `leaf`.
ExprBase* negations(ExprBase* leaf, uint32_t depth) {
    // Built from the leaf outwards in a loop, so the last UNOP made is the outermost. A depth of 0
    // gives back the leaf itself.
    for (uint32_t i = 0; i < depth; ++i) leaf = new UNOP(INT_S, NEG, leaf);
    return leaf;
}

// One row of the fault table; `what` labels the row in failure output.
struct Case {
    const char* what;
    // Adds one fault to the fixture and returns the node it concerns.
    std::function<TreeBase*(Fixture&)> fault;
    // Compared as a whole with the reported message, so a change in the verifier's wording, or in
    // the ids the fixture hands out, has to be repeated here.
    const char* message;
};

// Each entry must cause exactly one problem. That is why entries declare the functions they call
// and end their labels with a jump unless this is the very thing under test.
const Case kCases[] = {
    {"temporary of another subprogram",
     [](Fixture& x) {
         x.inG(new MOVE(x.gt, x.ft));
         return x.ft;
     },
     "expected a temporary of subprogram 'g', found t1, which it does not own"},
    {"temporary of another subprogram with the id of one of its own",
     [](Fixture& x) {
         // Both subprograms have a t0, so ownership has to be decided by the node and not by its
         // id.
         x.inG(new MOVE(x.gt, x.f->getReturnTemp()));
         return x.f->getReturnTemp();
     },
     "expected a temporary of subprogram 'g', found t0, which it does not own"},
    {"jump to a label of another subprogram",
     [](Fixture& x) {
         // Added directly and not through inG, because the jump itself ends the label.
         auto* j = new JUMP(x.fl);
         x.g->getStartLabel()->addStmt(j);
         return j;
     },
     "JUMP target: expected a label of subprogram 'g', found L2, which is not in its label table"},
    {"label address of another subprogram",
     [](Fixture& x) {
         NAME* n = x.f->getName(x.fl);
         x.inG(new MOVE(x.gt, n));
         return n;
     },
     "label address: expected a label of subprogram 'g', found L2, which is not in its label table"},
    {"local name of another subprogram",
     [](Fixture& x) {
         NAME* n = x.f->getName(STRINGLIT_REF, "s");
         x.inG(new MOVE(x.gt, n));
         return n;
     },
     "expected a name of subprogram 'g' or of the unit, found nl0, which neither lists"},
    {"alloca without an argument",
     [](Fixture& x) {
         auto* c = new CALL(POINTER, "alloca");
         x.inG(new EXP(c));
         return c;
     },
     "CALL of 'alloca': expected an argument (the size), found none"},
    {"constant array without elements",
     [](Fixture& x) { return x.unit.getName(std::list<ExprBase*>()); },
     "constant array ng0 of kind CONST_ARRAY_REF: expected at least one element, found none"},
    {"missing operand",
     [](Fixture& x) {
         auto* b = new BINOP(INT_S, PLUS, x.gt, nullptr);
         x.inG(new MOVE(x.gt, b));
         return b;
     },
     "BINOP right operand: expected an expression, found none"},
    {"statement after the jump",
     [](Fixture& x) {
         auto* n = new NOP();
         // The constructor already closed this label with a JUMP, so anything appended comes after
         // it.
         x.f->getStartLabel()->addStmt(n);
         return n;
     },
     "label L0: expected its jump to be its last statement, found NOP after it"},
    {"relation that is not one",
     [](Fixture& x) {
         auto* j = new CJUMP(XOR, x.gt, x.gt, x.g->getStartLabel(), x.g->getStartLabel());
         x.g->getStartLabel()->addStmt(j);
         return j;
     },
     "CJUMP: expected a relation EQ, NE, LT, LE, GT or GE, found XOR"},
    {"operator out of range",
     [](Fixture& x) {
         auto* u = new UNOP(INT_S, static_cast<UnopKind>(40), x.gt);
         x.inG(new EXP(u));
         return u;
     },
     "UNOP: expected an operator ABS to CONV28_UINT64, found value 40"},
    {"operator used in two places",
     [](Fixture& x) {
         // Using x.gt twice is fine, as temporaries may be shared; the shared operator b is the
         // fault, reported at its second use, the right operand of MUL.
         auto* b = new BINOP(INT_S, PLUS, x.gt, x.gt);
         x.inG(new MOVE(x.gt, new BINOP(INT_S, MUL, b, b)));
         return b;
     },
     "BINOP right operand: expected a BINOP of its own, found one already used elsewhere in the unit"},
    {"call used in two statements",
     [](Fixture& x) {
         // With h declared, the reuse of the CALL is the only problem left.
         x.unit.declareFunction(INT_S, "h", {});
         auto* c = new CALL(INT_S, "h");
         x.inG(new MOVE(x.gt, c));
         x.inG(new EXP(c));
         return c;
     },
     "EXP expression: expected a CALL of its own, found one already used elsewhere in the unit"},
    {"statement in two labels",
     [](Fixture& x) {
         auto* m = new MOVE(x.gt, new CONST(1));
         x.inG(m);
         LABEL* other = x.g->createNewLabel(REGULAR_LABEL);
         other->addStmt(new SEQ(m, new JUMP(x.g->getReturnLabel())));
         return m;
     },
     "SEQ part: expected a MOVE of its own, found one already used elsewhere in the unit"},
    {"statement after a jump inside a SEQ",
     [](Fixture& x) {
         auto* m = new MOVE(x.gt, new CONST(1));
         // The jump sits inside the SEQ tree, so the verifier must follow statement order through
         // the nesting. The null right side is an allowed empty part.
         x.g->getStartLabel()->addStmt(new SEQ(new JUMP(x.g->getReturnLabel()), new SEQ(m, nullptr)));
         return m;
     },
     "label L0: expected its jump to be its last statement, found MOVE after it"},
    {"label without a final jump",
     [](Fixture& x) {
         auto* m = new MOVE(x.gt, new CONST(1));
         // The last statement is found through the nested SEQ and past its empty side: it is the
         // MOVE.
         x.g->getStartLabel()->addStmt(new SEQ(new NOP(), new SEQ(m, nullptr)));
         return m;
     },
     "label L0: expected a JUMP or CJUMP as its last statement, found MOVE"},
    {"buffers too large for a 32-bit frame",
     [](Fixture& x) {
         // Half the limit, 536870912 bytes, fits by itself. The second buffer adds 3221225472,
         // giving the 3758096384 of the message, so the problem is tied to t2, where the sum
         // passes the limit.
         x.g->getTemp(POINTER, MAX_BUFFER_BYTES / 2, IN_USE_TEMP);
         return x.g->getTemp(POINTER, 0xC0000000u, IN_USE_TEMP);
     },
     "subprogram 'g': expected its buffers to take at most 1073741824 bytes together (the frame has 32-bit "
     "offsets), found 3758096384 with buffer t2"},
    {"expression nested too deep",
     [](Fixture& x) {
         // The chain puts MAX_EXPR_DEPTH negations above this one, making it operator number 10001
         // from the top and the first beyond the limit.
         auto* innermost = new UNOP(INT_S, NEG, x.gt);
         x.inG(new MOVE(x.gt, negations(innermost, MAX_EXPR_DEPTH)));
         return innermost;
     },
     "UNOP: expected expressions nested at most 10000 deep, found a deeper one"},
    {"call of an external function without a prototype",
     [](Fixture& x) { return x.call(INT_S, "ext", {}); },
     "CALL of 'ext': expected a prototype of the function, found none"},
    {"too few arguments for a variadic prototype",
     [](Fixture& x) {
         x.unit.declareFunction(INT_S, "printf", {POINTER}, true);
         return x.call(INT_S, "printf", {});
     },
     "CALL of 'printf': expected at least 1 argument, as its prototype says, found 0"},
    {"too many arguments",
     [](Fixture& x) {
         x.unit.declareFunction(INT_S, "putchar", {INT_S});
         return x.call(INT_S, "putchar", {x.gt, x.gt});
     },
     "CALL of 'putchar': expected 1 argument, as its prototype says, found 2"},
    {"number where the prototype wants an address",
     [](Fixture& x) {
         x.unit.declareFunction(INT_S, "puts", {POINTER}, false, "stdio.h");
         return x.call(INT_S, "puts", {x.gt});
     },
     "CALL of 'puts', parameter 1: expected an argument of type POINTER, found INT_S"},
    {"parameter type VOID",
     [](Fixture& x) {
         x.unit.declareFunction(INT_S, "h", {VOID});
         return x.call(INT_S, "h", {x.gt});
     },
     "CALL of 'h', parameter 1: expected a data type other than VOID, found VOID"},
    {"call type that is not the return type",
     [](Fixture& x) {
         // The reverse is accepted: a call typed VOID may drop the result of a function that
         // returns INT_S.
         x.unit.declareFunction(VOID, "done", {});
         return x.call(INT_S, "done", {});
     },
     "CALL of 'done': expected data type VOID, its prototype's return type, found INT_S"},
    {"declared prototype of a function the unit defines",
     [](Fixture& x) {
         x.unit.declareFunction(INT_S, "f", {});
         return x.f;
     },
     "subprogram 'f': expected no declared prototype of a function the unit defines, found one"},
    {"external object's address as a destination",
     [](Fixture& x) {
         auto* m = new MOVE(x.unit.getName(EXTERN_ADDRESS_REF, "xs"), x.gt);
         x.inG(m);
         return m;
     },
     "MOVE: expected a TEMP, BUF_TEMP, MEM, NAME or pointer conversion as destination, "
     "found the address ng0"},
};

// Calls that follow their prototype, or that the unit can declare otherwise.
TEST(Verifier, AcceptsCallsThatHaveAPrototype) {
    Fixture x;
    x.unit.declareFunction(INT_S, "printf", {POINTER}, true, "stdio.h");
    x.unit.declareFunction(INT_S, "putchar", {INT_S});
    NAME* text = x.unit.getName(STRINGLIT_REF, "%d %d");
    // The prototype fixes only the first parameter; the two further arguments fall in its variadic
    // part.
    x.call(INT_S, "printf", {text, x.gt, new CONST(CHAR_U, 7LL)});
    x.call(VOID, "printf", {text}); // the result left unused
    x.call(INT_S, "putchar", {new CONST(CHAR_U, 65LL)}); // a number converts to the parameter's type
    CALL* derived = new CALL(INT_S, "ext", {x.gt});
    // The prototype is taken from the call itself instead of being declared.
    x.unit.addFunctionPrototype(derived);
    x.inG(new EXP(derived));
    // Neither f, which the unit defines, nor alloca needs a declared prototype.
    x.call(INT_S, "f", {});
    x.call(POINTER, "alloca", {new CONST(8)});
    x.unit.getName(EXTERN_ADDRESS_REF, "xs");
    x.inG(new MOVE(x.gt, new MEM(INT_S, x.unit.getName(EXTERN_ADDRESS_REF, "xs"))));
    Verifier v(x.unit);
    for (const VerifierProblem& p : v.getProblems()) ADD_FAILURE() << p.message;
}

// The check before the fault shows that the fixture starts valid, so the single problem afterwards
// comes from the fault. The node is compared by identity, as the message alone could fit another
// node.
TEST(Verifier, ReportsEachFaultWithTheNodeItConcerns) {
    for (const Case& c : kCases) {
        Fixture x;
        ASSERT_TRUE(Verifier(x.unit).isValid()) << c.what;
        TreeBase* node = c.fault(x);
        Verifier v(x.unit);
        ASSERT_EQ(v.getProblems().size(), 1u) << c.what;
        EXPECT_EQ(v.getProblems()[0].message, c.message) << c.what;
        EXPECT_EQ(v.getProblems()[0].node, node) << c.what;
    }
}

TEST(Verifier, AcceptsTreesAtTheDepthLimitAndLongChains) {
    Fixture x;
    // Exactly MAX_EXPR_DEPTH operators above the leaf, one fewer than the case that is rejected.
    x.inG(new MOVE(x.gt, negations(x.gt, MAX_EXPR_DEPTH)));
    // Grown from its end: each round puts a MOVE in front, so the chain deepens to the right and
    // the jump stays last.
    StmtBase* chain = new JUMP(x.g->getReturnLabel());
    for (int i = 0; i < 200000; ++i) chain = new SEQ(new MOVE(x.gt, new CONST(i)), chain);
    LABEL* l = x.g->createNewLabel(REGULAR_LABEL);
    l->addStmt(chain);
    // The mirror image, nested on the left, so a walk that recursed on either side would be 200000
    // levels deep.
    StmtBase* leftDeep = new NOP();
    for (int i = 0; i < 200000; ++i) leftDeep = new SEQ(leftDeep, new NOP());
    x.g->createNewLabel(REGULAR_LABEL)->addStmt(new SEQ(leftDeep, new JUMP(l)));
    EXPECT_TRUE(Verifier(x.unit).isValid());
}

// Two faults in one label must both be reported, and equal dumps before and after show that the
// tree was left as it was.
TEST(Verifier, ChangesNothingAndSeesEveryProblem) {
    Fixture x;
    x.g->getStartLabel()->addStmt(new MOVE(x.gt, x.ft));
    x.g->getStartLabel()->addStmt(new JUMP(x.fl));
    std::ostringstream before, after;
    x.unit.dumpAscii(before);
    Verifier v(x.unit);
    x.unit.dumpAscii(after);
    EXPECT_EQ(before.str(), after.str());
    ASSERT_EQ(v.getProblems().size(), 2u);
    EXPECT_EQ(v.getProblems()[0].subprog, x.g);
}

// What the walk of a valid subprogram leaves for its consumers: the
// statements that are not flat (an operator below an operator or a CJUMP,
// a SEQ tree), in label and statement order, the data types of its
// expressions and of the declared prototypes its calls follow.
TEST(Verifier, NotesWhatItsWalkSawOfTheLastSubprogram) {
    ICR_file unit(true, false, true);
    unit.declareFunction(INT_S, "putchar", {INT_S});
    SUBPROG* f = unit.createSubprog(VOID, "f", false);
    TEMP* t = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* p = f->getTemp(POINTER, 0, IN_USE_TEMP);
    LABEL* l = f->getStartLabel();
    // Hands the statement back so that it can be named in the expected list.
    auto add = [&](StmtBase* s) {
        l->addStmt(s);
        return s;
    };
    // One operator over leaves is flat, so this statement must be missing from the list.
    add(new MOVE(t, new BINOP(INT_S, PLUS, t, new CONST(1))));
    // The NEG below the PLUS makes this nested, and its constant is the only source of CHAR_U in
    // the type mask.
    StmtBase* deep = add(new MOVE(t, new BINOP(INT_S, PLUS, t, negations(new CONST(CHAR_U, 2LL), 1))));
    // Nesting counts in a destination too: the address sum lies below the MEM.
    StmtBase* address = add(new MOVE(new MEM(INT_S, new BINOP(POINTER, PLUS, p, new CONST(4))), t));
    StmtBase* seq = add(new SEQ(new NOP(), new NOP()));
    LABEL* next = f->createNewLabel(REGULAR_LABEL);
    add(new CJUMP(LT, t, t, next, next));
    next->addStmt(new EXP(new CALL(INT_S, "putchar", {t})));
    // Unlike the earlier CJUMP on two temporaries, this one has an operator as operand and is
    // therefore listed.
    StmtBase* test = new CJUMP(LT, new BINOP(INT_S, MINUS, t, t), t, f->getReturnLabel(), f->getReturnLabel());
    next->addStmt(test);

    Verifier v(unit, Verifier::OneSubprogAtATime{});
    v.checkSubprogAlone(f);
    for (const VerifierProblem& problem : v.getProblems()) ADD_FAILURE() << problem.message;
    EXPECT_EQ(v.nestedStatements(), (std::vector<StmtBase*>{deep, address, seq, test}));
    // One bit per data type, at the position of its enumerator.
    EXPECT_EQ(v.expressionTypes(), (1u << INT_S | 1u << CHAR_U | 1u << POINTER));
    EXPECT_TRUE(v.callsDeclaredPrototype());
    EXPECT_EQ(v.declaredPrototypeTypes(), 1u << INT_S);
}

} // namespace
} // namespace ICR

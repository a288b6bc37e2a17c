/*
 * Checks when an address computed into a temporary is folded into the memory access that uses it,
 * and when the computation itself may then go. A table of small statement chains drives the first
 * test: each is built in its own subprogram, given liveness facts, rewritten by the pass and
 * compared as text. The second test covers what crosses a label boundary and what is live on
 * return.
 */
#include "passes/OptimizeMemAccess.h"

#include <functional>

#include "PassFixture.h"

using namespace ICR;

namespace {

class OptimizeMemAccessTest : public PassFixture {};

// Temporaries: base (t0), t (t1), x (t2), p (t3). `build` returns the
// start label's statement; the label then jumps to the return label.
struct Scenario {
    const char* name;
    std::function<StmtBase*(SUBPROG* s, TEMP* base, TEMP* t, TEMP* x, TEMP* p)> build;
    // Text of the built chain alone, without the closing jump; "-" marks a definition that was
    // removed.
    const char* expected;
};

MOVE* addressOf(TEMP* t, ExprBase* base, int offset) {
    return new MOVE(t, new BINOP(POINTER, PLUS, base, new CONST(offset)));
}
MOVE* load(TEMP* x, TEMP* t) { return new MOVE(x, new MEM(INT_S, t)); }
EXP* callWith(ExprBase* e) { return new EXP(new CALL(VOID, "g", {e})); }

// A fold and a removal are separate outcomes: in "t live after" the access becomes MEM(PLUS(t0,
// 8)) while t1 := PLUS(t0, 8) stays for the later call.
TEST_F(OptimizeMemAccessTest, FoldsAddressComputations) {
    const Scenario rows[] = {
        {"t dead after", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 8), load(x, t), callWith(x)}); },
         "SEQ(-; SEQ(t2 := MEM(PLUS(t0, 8)); EXP g(t2)))"},
        {"t live after", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 8), load(x, t), callWith(t)}); },
         "SEQ(t1 := PLUS(t0, 8); SEQ(t2 := MEM(PLUS(t0, 8)); EXP g(t1)))"},
        {"one statement between", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 8), callWith(b), load(x, t)}); },
         "SEQ(-; SEQ(EXP g(t0); t2 := MEM(PLUS(t0, 8))))"},
        {"two statements between", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 8), callWith(b), callWith(b), load(x, t)}); },
         "SEQ(t1 := PLUS(t0, 8); SEQ(EXP g(t0); SEQ(EXP g(t0); t2 := MEM(t1))))"},
        {"operand not a temp or constant",
         [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP* p) {
             // The address depends on a value loaded through p, so neither statement changes and
             // the access still reads t1.
             return chain({new MOVE(t, new BINOP(POINTER, PLUS, b, new MEM(INT_S, p))), load(x, t)});
         },
         "SEQ(t1 := PLUS(t0, MEM(t3)); t2 := MEM(t1))"},
        {"call source", [](SUBPROG*, TEMP*, TEMP* t, TEMP* x, TEMP*) { return chain({new MOVE(t, new CALL(POINTER, "h")), load(x, t)}); },
         "SEQ(t1 := h(); t2 := MEM(t1))"},
        {"reassigned by the access", [](SUBPROG*, TEMP* b, TEMP* t, TEMP*, TEMP*) { return chain({addressOf(t, b, 4), load(t, t), callWith(t)}); },
         "SEQ(-; SEQ(t1 := MEM(PLUS(t0, 4)); EXP g(t1)))"},
        {"store", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 4), new MOVE(new MEM(INT_S, t), x)}); },
         "SEQ(-; MEM(PLUS(t0, 4)) := t2)"},
        // Mended cases: the statement between changes an operand or reads t;
        // the definition reads t itself; the access reads t elsewhere.
        {"operand assigned between", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 8), new MOVE(b, new CONST(0)), load(x, t)}); },
         "SEQ(t1 := PLUS(t0, 8); SEQ(t0 := 0; t2 := MEM(t1)))"},
        {"t read between", [](SUBPROG*, TEMP* b, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, b, 8), callWith(t), load(x, t)}); },
         "SEQ(t1 := PLUS(t0, 8); SEQ(EXP g(t1); t2 := MEM(t1)))"},
        {"t from itself", [](SUBPROG*, TEMP*, TEMP* t, TEMP* x, TEMP*) { return chain({addressOf(t, t, 8), load(x, t), callWith(t)}); },
         "SEQ(t1 := PLUS(t1, 8); SEQ(t2 := MEM(t1); EXP g(t1)))"},
        {"t stored", [](SUBPROG*, TEMP* b, TEMP* t, TEMP*, TEMP*) { return chain({addressOf(t, b, 8), new MOVE(new MEM(POINTER, t), t)}); },
         "SEQ(t1 := PLUS(t0, 8); MEM(PLUS(t0, 8)) := t1)"},
    };
    for (const Scenario& r : rows) {
        SCOPED_TRACE(r.name);
        SUBPROG* s = unit.createSubprog(VOID, r.name, true);
        // The order of these four calls fixes the numbers t0 to t3 in the expected texts, so every
        // row creates all four, even those it does not use.
        TEMP* base = temp(s, POINTER);
        TEMP* t = temp(s, POINTER);
        TEMP* x = temp(s);
        TEMP* p = temp(s, POINTER);
        StmtBase* code = r.build(s, base, t, x, p);
        s->getStartLabel()->addStmt(new SEQ(code, new JUMP(s->getReturnLabel())));
        // Liveness has to be computed on the finished tree and before the pass, since whether t is
        // read later decides between "-" and a kept definition.
        LivenessAnalysis liveness(s);
        OptimizeMemAccess pass(s);
        EXPECT_EQ(text(code), r.expected);
    }
}

// The window starts empty in each label; the return temporary is read at
// the return label, so its definition stays.
TEST_F(OptimizeMemAccessTest, LabelsAndTheReturnTemporary) {
    // Returning POINTER gives this subprogram a return temporary, which takes t0; base, t and x
    // therefore read t1, t2 and t3 here, one higher than in the table above.
    SUBPROG* s = unit.createSubprog(POINTER, "f", true);
    TEMP* base = temp(s, POINTER);
    TEMP* t = temp(s, POINTER);
    TEMP* x = temp(s);
    LABEL* next = s->createNewLabel(REGULAR_LABEL);
    // The definition of t ends this label and its use opens the next, with only the jump between
    // them. A window carried across would turn that load into MEM(PLUS(t1, 8)); the expected text
    // keeps MEM(t2).
    s->getStartLabel()->addStmt(chain({new EXP(new CALL(VOID, "g")), addressOf(t, base, 8), new JUMP(next)}));
    // The second load does fold, to MEM(PLUS(t1, 4)), but t0 := PLUS(t1, 4) must survive although
    // no later statement in this label reads it.
    SEQ* use = new SEQ(load(x, t), new SEQ(addressOf(s->getReturnTemp(), base, 4),
                                            new SEQ(load(x, s->getReturnTemp()), new JUMP(s->getReturnLabel()))));
    next->addStmt(use);
    LivenessAnalysis liveness(s);
    OptimizeMemAccess pass(s);
    EXPECT_EQ(text(use), "SEQ(t3 := MEM(t2); SEQ(t0 := PLUS(t1, 4); SEQ(t3 := MEM(PLUS(t1, 4)); JUMP L1)))");
}

} // namespace

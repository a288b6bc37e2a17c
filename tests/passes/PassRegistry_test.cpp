/*
 * Exercises running passes by name, first on one subprogram and then on a whole unit. The single
 * form reports an unknown name by returning false; the unit form also writes a diagnostic and
 * checks names and unit before it touches any subprogram. Comparing statement texts between calls
 * shows whether something ran.
 */
#include "passes/PassRegistry.h"

#include <sstream>

#include "PassFixture.h"

using namespace ICR;

namespace {

class PassRegistryTest : public PassFixture {};

TEST_F(PassRegistryTest, EveryListedNameRunsAndOthersAreRefused) {
    ASSERT_FALSE(passNames().empty());
    EXPECT_EQ(passNames().front(), "liveness");
    for (const std::string& name : passNames()) {
        // A fresh subprogram for each name keeps one pass's rewriting out of the next pass's
        // input.
        SUBPROG* s = unit.createSubprog(INT_S, name.c_str(), true);
        TEMP* t = temp(s);
        s->getStartLabel()->addStmt(chain({new MOVE(t, new CONST(2)),
                                           new MOVE(s->getReturnTemp(), plus(t, new CONST(0))),
                                           new JUMP(s->getReturnLabel())}));
        EXPECT_TRUE(runPassByName(name, s)) << name;
    }
    SUBPROG* s = unit.createSubprog(VOID, "g", true);
    // Names must match exactly: a different case or an extra letter after a valid name is refused.
    for (const char* bad : {"", "Liveness", "livenessx", "no-such-pass"})
        EXPECT_FALSE(runPassByName(bad, s)) << bad;
}

TEST_F(PassRegistryTest, LivenessByNameAnnotates) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    ASSERT_TRUE(runPassByName("liveness", s));
    EXPECT_NE(annotationOf<LabelLivenessAnnotation>(s->getStartLabel()), nullptr);
}

} // namespace

namespace {

// Over a whole unit: every subprogram, after one check of the unit; an
// unknown name or an invalid unit does nothing at all.
TEST_F(PassRegistryTest, OverAUnitVerifiesOnceAndRefusesInvalidUnitsAndUnknownNames) {
    std::ostringstream diagnostics;
    unit.setDiagnostics(diagnostics);
    SUBPROG* subs[2];
    for (SUBPROG*& s : subs) {
        // The address of the first slot equals the array itself, so the first subprogram is f and
        // the second g.
        s = unit.createSubprog(INT_S, &s == subs ? "f" : "g", true);
        TEMP* t = temp(s);
        s->getStartLabel()->addStmt(chain({new MOVE(t, new CONST(2)),
                                           new MOVE(s->getReturnTemp(), plus(t, new CONST(3))),
                                           new JUMP(s->getReturnLabel())}));
    }
    // The valid name comes first on purpose: const must not run before the bad name after it is
    // found.
    EXPECT_FALSE(runPassesByName({"const", "no-such-pass"}, unit));
    EXPECT_EQ(diagnostics.str(), "passes: expected the name of a pass, found 'no-such-pass'\n");
    const std::string unchanged = text(subs[0]->getStartLabel());
    EXPECT_EQ(text(subs[1]->getStartLabel()), unchanged) << "nothing ran";

    EXPECT_TRUE(runPassesByName({"const"}, unit)) << diagnostics.str();
    // Folding 2 + 3 has to change the text in both subprograms, not just in the first.
    for (SUBPROG* s : subs) EXPECT_NE(text(s->getStartLabel()), unchanged) << "every subprogram is rewritten";
    const std::string folded = text(subs[1]->getStartLabel());

    // A VOID subprogram has no return temporary to assign.
    SUBPROG* v = unit.createSubprog(VOID, "v", true);
    v->getStartLabel()->addStmt(chain({new MOVE(v->getReturnTemp(), new CONST(1)), new JUMP(v->getReturnLabel())}));
    diagnostics.str("");
    // Every name is valid here, so the refusal comes from v alone, and f and g must stay untouched
    // although they are well formed.
    EXPECT_FALSE(runPassesByName(passNames(), unit));
    EXPECT_EQ(diagnostics.str(), "passes: in subprogram 'v': MOVE destination: expected an expression, found none\n");
    EXPECT_EQ(text(subs[1]->getStartLabel()), folded) << "nothing ran";
    // The unit belongs to the fixture and outlives the local stream, so it must not be left
    // writing to it.
    unit.setDiagnostics(std::cerr);
}

} // namespace

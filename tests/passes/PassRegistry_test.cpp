#include "passes/PassRegistry.h"

#include "PassFixture.h"

using namespace ICR;

namespace {

class PassRegistryTest : public PassFixture {};

TEST_F(PassRegistryTest, EveryListedNameRunsAndOthersAreRefused) {
    ASSERT_FALSE(passNames().empty());
    EXPECT_EQ(passNames().front(), "liveness");
    for (const std::string& name : passNames()) {
        SUBPROG* s = unit.createSubprog(INT_S, name.c_str(), true);
        TEMP* t = temp(s);
        s->getStartLabel()->addStmt(chain({new MOVE(t, new CONST(2)),
                                           new MOVE(s->getReturnTemp(), plus(t, new CONST(0))),
                                           new JUMP(s->getReturnLabel())}));
        EXPECT_TRUE(runPassByName(name, s)) << name;
    }
    SUBPROG* s = unit.createSubprog(VOID, "g", true);
    for (const char* bad : {"", "Liveness", "livenessx", "no-such-pass"})
        EXPECT_FALSE(runPassByName(bad, s)) << bad;
}

TEST_F(PassRegistryTest, LivenessByNameAnnotates) {
    SUBPROG* s = unit.createSubprog(VOID, "f", true);
    ASSERT_TRUE(runPassByName("liveness", s));
    EXPECT_NE(annotationOf<LabelLivenessAnnotation>(s->getStartLabel()), nullptr);
}

} // namespace

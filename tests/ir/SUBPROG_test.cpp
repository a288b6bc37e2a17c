/*
 * Checks the bookkeeping a SUBPROG does for its labels, temporaries and names. Construction fixes
 * the first ids, which later requests continue. Temporaries go round between getTemp and freeTemp,
 * while names stay in one list that getName searches before it adds to it. The lookup tests
 * compare getName, called on the object, with the static getMatchingName, which is handed that
 * list. Most expectations depend on the calls before them, so reordering lines within a test
 * changes ids, reuse and list order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ir/SUBPROG.h"

namespace ICR {
namespace {

class Subprog : public ::testing::Test {
protected:
    // Runs before each test body, because the bodies create their nodes with plain new and never
    // delete them.
    void SetUp() override { MemMgr::init(); }
};

TEST_F(Subprog, ConstructionMakesStartReturnLabelsAndReturnTemp) {
    SUBPROG* s = new SUBPROG(INT_S, "f");
    ASSERT_EQ(s->getAllLabels().size(), 2u);
    EXPECT_EQ(s->getStartLabel()->getId(), 0u);
    EXPECT_EQ(s->getStartLabel()->getKind(), PROLOGUE_LABEL);
    EXPECT_EQ(s->getReturnLabel()->getId(), 1u);
    EXPECT_EQ(s->getReturnLabel()->getKind(), EPILOGUE_LABEL);
    TEMP* r = s->getReturnTemp();
    EXPECT_EQ(r->getId(), 0u);
    EXPECT_EQ(r->getType(), RETURN_TEMP);
    EXPECT_EQ(r->getState(), PERMANENT_TEMP);
    // Temporaries and labels are numbered apart: the return temporary took 0, so this one gets 1,
    // while the next label gets 2 after the start and return labels.
    EXPECT_EQ(s->getTemp(INT_S, 0, IN_USE_TEMP)->getId(), 1u);
    EXPECT_EQ(s->createNewLabel(REGULAR_LABEL)->getId(), 2u);
    EXPECT_EQ(s->getAllTemps().front(), r);

    SUBPROG* v = new SUBPROG(VOID, "g");
    // A VOID subprogram has no return temporary, so id 0 is left for the first one requested.
    EXPECT_EQ(v->getReturnTemp(), nullptr);
    EXPECT_EQ(v->getTemp(INT_S, 0, IN_USE_TEMP)->getId(), 0u);
}

TEST_F(Subprog, FreedTemporariesAreReusedByShape) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    TEMP* a = s->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* b = s->getTemp(INT_S, 0, IN_USE_TEMP);
    EXPECT_NE(a, b);
    s->freeTemp(a);
    EXPECT_EQ(a->getState(), AVAILABLE_TEMP);
    EXPECT_NE(s->getTemp(INT_U, 0, IN_USE_TEMP), a); // other type: not reused
    size_t count = s->getAllTemps().size();
    // A freed temporary comes back as IN_USE_TEMP even though PERMANENT_TEMP was asked for, and
    // the unchanged count shows that no new one was made.
    EXPECT_EQ(s->getTemp(INT_S, 0, PERMANENT_TEMP), a);
    EXPECT_EQ(a->getState(), IN_USE_TEMP);
    EXPECT_EQ(s->getAllTemps().size(), count);

    // A size other than 0 gives a buffer whose data type is POINTER, whatever type was requested.
    // Reuse then needs both POINTER and the same size, so 32 and 0 miss and 16 hits.
    TEMP* buf = s->getTemp(INT_S, 16, IN_USE_TEMP);
    EXPECT_EQ(buf->getNodeType(), NODE_BUF_TEMP);
    EXPECT_EQ(buf->getDataType(), POINTER);
    s->freeTemp(buf);
    EXPECT_NE(s->getTemp(POINTER, 32, IN_USE_TEMP), buf);
    EXPECT_NE(s->getTemp(POINTER, 0, IN_USE_TEMP), buf);
    EXPECT_EQ(s->getTemp(POINTER, 16, IN_USE_TEMP), buf);
}

TEST_F(Subprog, PermanentTemporariesNeverEnterThePool) {
    SUBPROG* s = new SUBPROG(INT_S, "f");
    TEMP* arg = s->getArgTemp(INT_S);
    EXPECT_EQ(arg->getType(), ARGUMENT_TEMP);
    EXPECT_EQ(s->getAllArgTemps().front(), arg);
    TEMP* t = s->getTemp(INT_S, 0, IN_USE_TEMP);
    s->freeAllTemps();
    s->freeTemp(t); // twice is harmless
    EXPECT_EQ(arg->getState(), PERMANENT_TEMP);
    EXPECT_EQ(s->getReturnTemp()->getState(), PERMANENT_TEMP);
    EXPECT_EQ(s->getTemp(INT_S, 0, IN_USE_TEMP), t);
    EXPECT_NE(s->getTemp(INT_S, 0, IN_USE_TEMP), arg);
}

TEST_F(Subprog, NamesAreSharedWhenTheyMatch) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    NAME* a = s->getName(DATA_ARRAY_REF, "buf");
    EXPECT_EQ(s->getName(DATA_ARRAY_REF, "buf"), a);
    EXPECT_NE(s->getName(EXTERN_DATA_REF, "buf"), a);
    EXPECT_TRUE(a->isDeclaredLocal());
    EXPECT_NE(s->getName(s->getStartLabel()), s->getName(s->getStartLabel()));

    NAME* five = s->getName(new CONST(5));
    EXPECT_EQ(five->getKind(), STATIC_DATA_REF);
    EXPECT_NE(s->getName(new CONST(5u)), five);
    EXPECT_EQ(s->getName(new CONST(5)), five);
    EXPECT_EQ(s->getName(new CONST(2.0)), s->getName(new CONST(2.0)));
    // Constants match by value, so -0.0 finds 0.0, while a NaN equals nothing, itself included,
    // and gets a new name on each call.
    EXPECT_EQ(s->getName(new CONST(-0.0)), s->getName(new CONST(0.0)));
    double nan = std::nan("");
    EXPECT_NE(s->getName(new CONST(nan)), s->getName(new CONST(nan)));

    NAME* arr = s->getName(std::list<ExprBase*>{new CONST(1), new CONST(2)});
    EXPECT_EQ(s->getName(std::list<ExprBase*>{new CONST(1), new CONST(2)}), arr);
    EXPECT_NE(s->getName(std::list<ExprBase*>{new CONST(1), new CONST(2u)}), arr);
    EXPECT_EQ(arr->getKind(), CONST_ARRAY_REF);
    // Two names for "buf", six for the scalars (5, 5u, 2.0, zero and two NaNs) and two arrays; the
    // two label names are not counted.
    EXPECT_EQ(s->getAllLocalNames().size(), 10u);
}

// The index behind getName answers as the scan over the list does.
TEST_F(Subprog, IndexedLookupAgreesWithTheScan) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    CONST* one = new CONST(1);
    NAME* single = s->getName(std::list<ExprBase*>{one});
    NAME* text = s->getName(STRINGLIT_REF, "hi");
    const auto& names = s->getAllLocalNames();
    // A one-element constant array is not static data of the constant's type.
    CONST* probe = new CONST(1);
    EXPECT_EQ(SUBPROG::getMatchingName(probe, names), nullptr);
    NAME* data = s->getName(probe);
    EXPECT_NE(data, single);
    EXPECT_EQ(SUBPROG::getMatchingName(probe, names), data);
    // ... but both hold the element list {1}: the first one in list order wins.
    EXPECT_EQ(s->getName(std::list<ExprBase*>{new CONST(1)}), single);
    EXPECT_EQ(SUBPROG::getMatchingName(std::list<ExprBase*>{}, names), text); // first empty list
    EXPECT_EQ(SUBPROG::getMatchingName("hi", names), text);
    EXPECT_EQ(SUBPROG::getMatchingName(STRINGLIT_REF, "h", names), nullptr);
    EXPECT_EQ(SUBPROG::getMatchingName(new CONST(static_cast<void*>(nullptr)), names), nullptr);
}

TEST_F(Subprog, FreeingTheReturnLabel) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    LABEL* extra = s->createNewLabel(REGULAR_LABEL);
    s->freeDeadLabel(extra);
    EXPECT_EQ(s->getAllLabels().count(2), 0u);
    // Only the start label remains after this, and the getter must give null instead of the freed
    // label.
    s->freeDeadLabel(s->getReturnLabel());
    EXPECT_EQ(s->getReturnLabel(), nullptr);
    EXPECT_EQ(s->getAllLabels().size(), 1u);
}

} // namespace
} // namespace ICR

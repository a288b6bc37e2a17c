/*
 * Checks what an ICR_file unit records while a front end fills it: the target, the global names
 * and separate prototype maps for names, calls and subprograms. The order of calls matters,
 * because a name or a call registers a prototype only if the unit has no subprogram of that name
 * yet, while creating the subprogram later does not take an earlier entry away. The nodes come
 * from a shared arena that the fixture rewinds before each test, and clearing a unit empties its
 * tables without giving arena memory back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ir/ICR_file.h"

namespace ICR {
namespace {

class Unit : public ::testing::Test {
protected:
    // Rewinding the arena invalidates nodes from earlier tests, so no node pointer may be kept
    // from one test to the next.
    void SetUp() override { MemMgr::init(); }
};

// The target fixes the data layout a front end builds for; the unit's copy
// keeps it, and a value outside Target falls back to the default machine.
TEST_F(Unit, TargetGivesThePointerSizeAndCopiesKeepIt) {
    ICR_file plain(true, false, false);
    ICR_file wide(true, false, false, TARGET_X86_64);
    // The value 7 is outside Target. The unit is still built and reports TARGET_I386.
    ICR_file odd(true, false, false, static_cast<Target>(7));
    EXPECT_EQ(plain.getTarget(), TARGET_I386);
    EXPECT_EQ(plain.pointerSize(), 4);
    EXPECT_EQ(wide.pointerSize(), 8);
    EXPECT_EQ(odd.getTarget(), TARGET_I386);
    wide.createSubprog(VOID, "f", true);
    std::unique_ptr<ICR_file> copy = wide.copyFor(true, true);
    // Fatal on failure, since the copy is dereferenced right after.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getTarget(), TARGET_X86_64);
    // Starts at the other machine, so the check for TARGET_X86_64 can pass only if the lookup
    // wrote to t.
    Target t = TARGET_I386;
    EXPECT_TRUE(targetByName("x86-64", t));
    EXPECT_EQ(t, TARGET_X86_64);
    // Names must match exactly: the spelling with an underscore is refused.
    EXPECT_FALSE(targetByName("x86_64", t));
}

// With f already defined, the later name finds the subprogram and adds nothing to the name map.
TEST_F(Unit, SubprogDefinedBeforeItsNameNeedsNoNamePrototype) {
    ICR_file unit(true, false, false);
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    unit.getName(SUBPROG_REF, "f");
    EXPECT_EQ(unit.getSubprogPrototypes().at("f"), f);
    EXPECT_TRUE(unit.getNamePrototypes().empty());
}

TEST_F(Unit, NameBeforeSubprogGetsBothPrototypes) {
    ICR_file unit(true, false, false);
    NAME* n = unit.getName(SUBPROG_REF, "g");
    // Asking again for the same kind and text returns the existing node, which is why the map
    // below holds one entry rather than two.
    EXPECT_EQ(unit.getName(SUBPROG_REF, "g"), n);
    unit.createSubprog(VOID, "g", true);
    EXPECT_EQ(unit.getNamePrototypes().size(), 1u);
    EXPECT_EQ(unit.getSubprogPrototypes().size(), 1u);
    // A subprogram's own SUBPROG_REF name registers nothing.
    unit.getSubprogs().front()->getName(SUBPROG_REF, "h");
    EXPECT_EQ(unit.getNamePrototypes().size(), 1u);
}

TEST_F(Unit, CallPrototypesKeepTheLastCallAndSkipDefinedFunctions) {
    ICR_file unit(true, false, false);
    CALL* first = new CALL(INT_S, "ext");
    CALL* second = new CALL(INT_S, "ext");
    unit.addFunctionPrototype(first);
    unit.addFunctionPrototype(second);
    unit.createSubprog(VOID, "mine", false);
    // The subprogram mine exists by now, even though it was created without a prototype, so this
    // call is not recorded. The earlier calls to ext share one entry, and the later call replaces
    // the first.
    unit.addFunctionPrototype(new CALL(VOID, "mine"));
    ASSERT_EQ(unit.getCallPrototypes().size(), 1u);
    EXPECT_EQ(unit.getCallPrototypes().at("ext"), second);
}

// The byte 0xC3 is 195 unsigned and sorts after 'b', which is 98. Compared as a signed char it
// would be -61 and come first. A prefix sorts before the longer name, so "a" precedes "ab".
TEST_F(Unit, PrototypeMapsOrderByUnsignedBytes) {
    ICR_file unit(true, false, false);
    for (const char* name : {"\xC3\xA9t\xC3\xA9", "b", "ab", "a"}) unit.addFunctionPrototype(new CALL(VOID, name));
    std::string order;
    for (auto& entry : unit.getCallPrototypes()) order += entry.first + ",";
    EXPECT_EQ(order, "a,ab,b,\xC3\xA9t\xC3\xA9,");
}

TEST_F(Unit, GlobalNameIdsFollowCreationOrder) {
    ICR_file unit(true, false, false);
    NAME* a = unit.getName(STRINGLIT_REF, "hello");
    // String literals, constants and lists draw their ids from one counter, so the ids run 0, 1, 2
    // across the three kinds.
    NAME* b = unit.getName(new CONST(7));
    EXPECT_EQ(unit.getName(STRINGLIT_REF, "hello"), a); // no id consumed
    NAME* c = unit.getName(std::list<ExprBase*>{new CONST(1)});
    EXPECT_EQ(a->getId(), 0u);
    EXPECT_EQ(b->getId(), 1u);
    EXPECT_EQ(c->getId(), 2u);
    EXPECT_FALSE(a->isDeclaredLocal());
    EXPECT_EQ(unit.getGlobalNames().size(), 3u);
}

TEST_F(Unit, OptimizeAndClear) {
    ICR_file unit(true, false, false);
    unit.createSubprog(INT_S, "f", true);
    EXPECT_TRUE(unit.optimize());
    // Taken after optimize, which may allocate, so that the comparison below measures clear alone.
    unsigned used = unit.getMemoryUsage();
    EXPECT_TRUE(unit.clear());
    // Memory use is unchanged because the arena has no release of single nodes. Only a rewind
    // brings the count down.
    EXPECT_EQ(unit.getMemoryUsage(), used);
    EXPECT_TRUE(unit.getSubprogs().empty());
    EXPECT_TRUE(unit.getSubprogPrototypes().empty());
    // After clear the unit forgets its subprograms: the name needs a prototype again.
    unit.getName(SUBPROG_REF, "f");
    EXPECT_EQ(unit.getNamePrototypes().size(), 1u);
}

// Both passes report success on a unit without subprograms, and the dump writes not even a
// heading.
TEST_F(Unit, EmptyUnitDumpsNothing) {
    ICR_file unit(true, false, false);
    std::ostringstream ascii;
    EXPECT_TRUE(unit.dumpAscii(ascii));
    EXPECT_TRUE(unit.flatten());
    EXPECT_EQ(ascii.str(), "");
}

} // namespace
} // namespace ICR

/*
 * Exercises Set as a set of tree node pointers: insertion, removal, union, subtraction,
 * comparison, assignment and printing. The fixture makes four CONST nodes anew for each test, and
 * tests pick them by index, so {0, 1} stands for two node pointers. Expected sets come from the
 * same helper and are compared with ==, so most results here are only as good as that operator,
 * which has a test of its own.
 */
#include "passes/Set.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>
#include <vector>

#include "TestSupport.h"
#include "VornICR.h"

using namespace ICR;

namespace {

class SetTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemMgr::init();
        for (int i = 0; i < 4; ++i) nodes.push_back(new CONST(i));
    }
    static std::vector<TreeBase*> elementsOf(const Set& s) { return {s.begin(), s.end()}; }
    // Indices must be 0 to 3, as nodes is indexed unchecked; repeats and any order are allowed.
    Set of(std::initializer_list<int> picks) {
        Set s;
        for (int i : picks) s.insert(nodes[i]);
        return s;
    }
    std::vector<TreeBase*> nodes;
};

TEST_F(SetTest, IteratesInAscendingAddressOrderWithoutDuplicates) {
    Set s = of({3, 1, 2, 1, 3});
    std::vector<TreeBase*> got = elementsOf(s);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(s.size(), 3u);
    // Strict comparison of neighbours rejects a wrong order and a repeated pointer alike.
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(got[i - 1]), reinterpret_cast<uintptr_t>(got[i]));
    EXPECT_TRUE(s.contains(nodes[2]));
    EXPECT_FALSE(s.contains(nodes[0]));
}

TEST_F(SetTest, Algebra) {
    struct Case {
        const char* what;
        // Aggregate initialisation keeps the arrays behind these lists alive as long as cases; a
        // constructor on Case would lose that.
        std::initializer_list<int> left, right, expected;
        bool unite;
    };
    const Case cases[] = {
        {"unite overlapping", {0, 1}, {1, 2}, {0, 1, 2}, true},
        {"unite with empty", {0}, {}, {0}, true},
        {"unite into empty", {}, {2, 3}, {2, 3}, true},
        {"subtract overlapping", {0, 1, 2}, {1, 3}, {0, 2}, false},
        {"subtract absent only", {0}, {2, 3}, {0}, false},
        {"subtract everything", {0, 1}, {0, 1}, {}, false},
    };
    for (const Case& c : cases) {
        Set s = of(c.left);
        if (c.unite) s.unite(of(c.right));
        else s.subtract(of(c.right));
        EXPECT_TRUE(s == of(c.expected)) << c.what;
    }
}

TEST_F(SetTest, RemoveClearAndSelfOperations) {
    Set s = of({0, 1, 2});
    s.remove(nodes[3]);
    EXPECT_EQ(s.size(), 3u);
    s.remove(nodes[1]);
    EXPECT_TRUE(s == of({0, 2}));

    // The argument is the very object being changed, so walking it while modifying it would show
    // up here.
    s.unite(s);
    EXPECT_TRUE(s == of({0, 2}));
    Set& alias = s;
    s = alias;
    EXPECT_TRUE(s == of({0, 2}));
    s.subtract(s);
    EXPECT_EQ(s.size(), 0u);

    Set t = of({0, 1});
    t.clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.begin(), t.end());
}

TEST_F(SetTest, EqualityAndAssignment) {
    EXPECT_TRUE(Set() == Set());
    EXPECT_FALSE(of({0, 1}) == of({0, 2}));
    EXPECT_TRUE(of({0, 1}) != of({0, 2}));
    EXPECT_TRUE(of({0, 1}) != of({0}));

    // The target starts with a node that source lacks, so equality also proves the old content is
    // gone.
    Set copy;
    copy.insert(nodes[3]);
    Set source = of({0, 1});
    copy = source;
    EXPECT_TRUE(copy == source);
    source.insert(nodes[2]);
    EXPECT_EQ(copy.size(), 2u) << "assignment must copy, not share";
}

// The heading contains the set's address, so pass the printed object itself, not a copy.
std::string expectedHead(const Set& s) {
    std::ostringstream head;
    head << typeid(Set).name() << "(" << static_cast<const void*>(&s) << ") = {\n";
    return head.str();
}

TEST_F(SetTest, PrintListsElementsThroughTheTreeDump) {
    Set empty;
    EXPECT_EQ(TestSupport::captureStdout([&] { empty.print(); }), expectedHead(empty) + "}");

    Set s = of({1, 2});
    std::string body;
    // Walking the set itself gives the printed order, whichever node has the lower address.
    for (TreeBase* e : s) {
        if (!body.empty()) body += ",\n";
        body += TestSupport::captureStdout([&] { dumpToStdout(e, false); });
    }
    EXPECT_EQ(TestSupport::captureStdout([&] { s.print(); }), expectedHead(s) + body + "}");
    EXPECT_NE(body.find("CONST("), std::string::npos);
}

} // namespace

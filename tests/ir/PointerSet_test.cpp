// The address set the verifier keeps its nodes in.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "ir/PointerSet.h"

namespace ICR {
namespace {

struct Item {
    uint64_t payload;
};

// Members side by side, one per region, far apart and at region edges,
// checked against std::set through inserts, repeats and a clear.
TEST(PointerSet, AgreesWithAnOrderedSetOverEveryLayout) {
    std::vector<Item> dense(3000), sparse(300);
    std::vector<const Item*> members;
    for (const Item& i : dense) members.push_back(&i);
    for (size_t k = 0; k < sparse.size(); k += 7) members.push_back(&sparse[k]);
    members.push_back(nullptr);
    // Addresses only compared, never read.
    for (uintptr_t k = 0; k < 2000; ++k)
        members.push_back(reinterpret_cast<const Item*>((uintptr_t(1) << 40) + k * 4096 - (k % 2) * sizeof(Item)));

    PointerSet<Item> set;
    for (int round = 0; round < 2; ++round) {
        std::set<const Item*> expected;
        for (size_t k = round; k < members.size(); k += 2) {
            EXPECT_EQ(set.insert(members[k]), expected.insert(members[k]).second);
            EXPECT_FALSE(set.insert(members[k]));
        }
        for (const Item* p : members) EXPECT_EQ(set.contains(p), expected.count(p) == 1) << p;
        EXPECT_EQ(set.size(), expected.size());
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        for (const Item* p : members) EXPECT_FALSE(set.contains(p));
    }
}

} // namespace
} // namespace ICR

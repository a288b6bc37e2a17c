/*
 * Checks the arena behind the nodes: requests are rounded up and cut from the current block, and a
 * new block is started when the rest is too small. The state is static and shared by the whole
 * process, so each test begins with init, which sets usage back to zero but keeps the blocks.
 * Usage therefore describes the time since the last init, while the total covers the blocks held.
 */
#include <gtest/gtest.h>

#include "ir/MemMgr.h"
#include "ir/Expr.h"

namespace ICR {
namespace {

constexpr unsigned kBlock = MemMgr::MEMBLKSIZE;

TEST(MemMgr, RewindStartsAtZeroWithBlocksKept) {
    MemMgr::init();
    EXPECT_EQ(MemMgr::getMemoryUsage(), 0u);
    // The total counts whole blocks, including those obtained by earlier tests, so only a lower
    // bound and divisibility can be checked.
    EXPECT_GE(MemMgr::getTotalMemoryUsage(), kBlock);
    EXPECT_EQ(MemMgr::getTotalMemoryUsage() % kBlock, 0u);
}

TEST(MemMgr, ExactFillThenNextRequestStartsNewBlock) {
    MemMgr::init();
    // A request of exactly one block must fit without spilling over, leaving no room for even one
    // more byte.
    char* first = static_cast<char*>(MemMgr::allocate(kBlock));
    EXPECT_EQ(MemMgr::getMemoryUsage(), kBlock);
    char* second = static_cast<char*>(MemMgr::allocate(1));
    EXPECT_NE(second, first + kBlock); // a new block, not the byte past the old one
    // Requests are rounded up to the arena's alignment.
    EXPECT_EQ(MemMgr::getMemoryUsage(), kBlock + MemMgr::ALIGNMENT);
}

TEST(MemMgr, SkippedTailCountsAsUsed) {
    MemMgr::init();
    MemMgr::allocate(1048000);
    void* p = MemMgr::allocate(1001);
    // The second request is rounded from 1001 to 1008 and does not fit behind the first 1048000
    // bytes. The unused tail is counted, so usage is a full block plus 1008 rather than 1049008.
    EXPECT_EQ(MemMgr::getMemoryUsage(), kBlock + 1008u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MemMgr::ALIGNMENT, 0u);
}

TEST(MemMgr, RewindReusesBlocksBeforeObtainingNewOnes) {
    MemMgr::init();
    MemMgr::allocate(kBlock);
    MemMgr::allocate(16);
    // Read once two blocks are in use. Repeating the same requests after the rewind must leave
    // this figure unchanged.
    unsigned total = MemMgr::getTotalMemoryUsage();
    MemMgr::init();
    EXPECT_EQ(MemMgr::getMemoryUsage(), 0u);
    MemMgr::allocate(kBlock);
    MemMgr::allocate(16);
    EXPECT_EQ(MemMgr::getTotalMemoryUsage(), total);
}

// A request larger than a block is served as one contiguous piece, and a later rewind copes with
// it like the rest.
TEST(MemMgr, OversizedRequestGetsABlockOfItsOwn) {
    MemMgr::init();
    char* big = static_cast<char*>(MemMgr::allocate(3 * kBlock));
    big[3 * kBlock - 1] = 'x'; // the whole request is usable
    EXPECT_EQ(MemMgr::getMemoryUsage(), 3 * kBlock);
    MemMgr::init();
    EXPECT_EQ(MemMgr::getMemoryUsage(), 0u);
}

// Nodes and annotations come from the arena whatever alignment a front end's
// class asks for.
struct alignas(64) WideAnnotation : TreeAnnotation {
    char bytes[24];
};

TEST(MemMgr, OverAlignedObjectsAreAligned) {
    MemMgr::init();
    // Moves the position off the start of the block, so the alignment checked below cannot come
    // from the block's own address.
    MemMgr::allocate(8);
    auto* a = new WideAnnotation;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    // The second argument raises the alignment for this request alone.
    void* p = MemMgr::allocate(8, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    delete a;
}

TEST(MemMgr, ReleasingReturnsNothing) {
    MemMgr::init();
    CONST* c = new CONST(5);
    unsigned used = MemMgr::getMemoryUsage();
    // Neither deallocate nor freeNode lowers the count. Memory comes back only through init.
    MemMgr::deallocate(c, sizeof(CONST));
    c->freeNode();
    EXPECT_EQ(MemMgr::getMemoryUsage(), used);
}

TEST(MemMgr, AllocatorServesArenaContainers) {
    MemMgr::init();
    // A short text would stay inside the string object and leave the usage at zero.
    ArenaString s("a text long enough to leave the small-string buffer");
    EXPECT_GT(MemMgr::getMemoryUsage(), 0u);
    // The limit is 2^32 - 1 elements for char, whatever the width of the host's size_t.
    EXPECT_EQ(MemMgr_allocator<char>().max_size(), 4294967295u);
}

} // namespace
} // namespace ICR

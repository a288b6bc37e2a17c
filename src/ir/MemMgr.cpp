#include "MemMgr.h"

#include <cstdlib>
#include <new>

namespace ICR {

namespace {

char* heapBlock(size_t size) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
}

} // namespace

std::list<char*> MemMgr::memBlkPtrs;
std::list<char*>::iterator MemMgr::currentMemBlkPtr;
char* MemMgr::next = nullptr;
char* MemMgr::end = nullptr;
std::vector<std::pair<char*, size_t>> MemMgr::oversized;
size_t MemMgr::oversizedBytes = 0;

// Returns the blocks to the heap when the library is unloaded, so that leak
// checkers see no lost memory.
struct MemMgrReleaser {
    ~MemMgrReleaser() { MemMgr::releaseBlocks(); }
};

// The request (already rounded) does not fit the current block, or the arena
// has not been initialised yet.
void* MemMgr::allocateSlow(size_t size) {
    if (memBlkPtrs.empty()) init();
    if (size > MEMBLKSIZE) return allocateOversized(size);
    if (size > static_cast<size_t>(end - next)) advanceBlock();
    char* result = next;
    next += size;
    ICR_ARENA_HAND_OUT(result, size);
    return result;
}

// Moves on to the following block, obtaining a new one past the last.
void MemMgr::advanceBlock() {
    ++currentMemBlkPtr;
    if (currentMemBlkPtr == memBlkPtrs.end())
        currentMemBlkPtr = memBlkPtrs.insert(memBlkPtrs.end(), heapBlock(MEMBLKSIZE));
    next = *currentMemBlkPtr;
    end = next + MEMBLKSIZE;
}

void* MemMgr::allocateOversized(size_t size) {
    oversized.reserve(oversized.size() + 1);
    char* block = heapBlock(size);
    oversized.emplace_back(block, size);
    oversizedBytes += size;
    return block;
}

void MemMgr::deallocate(void*, size_t) {}

void MemMgr::init() {
    static MemMgrReleaser releaser;
    if (memBlkPtrs.empty()) memBlkPtrs.push_back(heapBlock(MEMBLKSIZE));
    else takeBack(memBlkPtrs.begin(), memBlkPtrs.front());
    currentMemBlkPtr = memBlkPtrs.begin();
    next = *currentMemBlkPtr;
    end = next + MEMBLKSIZE;
    releaseOversized(0);
}

MemMgr::Mark MemMgr::mark() {
    if (memBlkPtrs.empty()) init();
    return {currentMemBlkPtr, next, oversized.size()};
}

void MemMgr::rewind(const Mark& m) {
    takeBack(m.block, m.next);
    currentMemBlkPtr = m.block;
    next = m.next;
    end = *currentMemBlkPtr + MEMBLKSIZE;
    releaseOversized(m.oversized);
}

void MemMgr::takeBack(std::list<char*>::iterator block, char* from) {
#if defined(__SANITIZE_ADDRESS__)
    // Blocks past the one in use were taken back at an earlier rewind.
    for (auto it = block; it != memBlkPtrs.end(); ++it) {
        char* start = it == block ? from : *it;
        ASAN_POISON_MEMORY_REGION(start, static_cast<size_t>(*it + MEMBLKSIZE - start));
        if (it == currentMemBlkPtr) break;
    }
#else
    (void)block;
    (void)from;
#endif
}

void MemMgr::releaseOversized(size_t kept) {
    for (size_t k = kept; k < oversized.size(); ++k) {
        std::free(oversized[k].first);
        oversizedBytes -= oversized[k].second;
    }
    if (kept < oversized.size()) oversized.resize(kept);
}

unsigned MemMgr::getMemoryUsage() {
    if (memBlkPtrs.empty()) return 0;
    size_t used = oversizedBytes + static_cast<size_t>(next - *currentMemBlkPtr);
    for (auto it = memBlkPtrs.begin(); it != currentMemBlkPtr; ++it) used += MEMBLKSIZE;
    return static_cast<unsigned>(used);
}

unsigned MemMgr::getTotalMemoryUsage() {
    return static_cast<unsigned>(memBlkPtrs.size() * MEMBLKSIZE + oversizedBytes);
}

void MemMgr::releaseBlocks() {
    releaseOversized(0);
    for (char* block : memBlkPtrs) {
        ICR_ARENA_HAND_OUT(block, MEMBLKSIZE);
        std::free(block);
    }
    memBlkPtrs.clear();
    next = end = nullptr;
}

} // namespace ICR

// The heap of the interpreted program's malloc, calloc, realloc and free:
// blocks below 4 GiB, so that an i386 program may keep their addresses in
// 4-byte POINTERs (a linked list in malloc'ed nodes, for one). Like any
// memory from C, its blocks are trusted: accesses are not checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ICR {
namespace interp {

class LowHeap {
public:
    LowHeap() = default;
    ~LowHeap();
    LowHeap(const LowHeap&) = delete;
    LowHeap& operator=(const LowHeap&) = delete;

    // Null when the heap is exhausted or cannot be placed below 4 GiB.
    void* allocate(size_t size);
    void* allocateZeroed(size_t count, size_t size);
    void* reallocate(void* p, size_t size);
    // False when p is not a block of this heap (the caller frees it
    // elsewhere).
    bool release(void* p);
    bool owns(const void* p) const;

private:
    bool map();
    static size_t sizeClass(size_t size);

    char* base = nullptr;
    size_t size = 0;
    size_t top = 0;
    bool tried = false;
    std::vector<std::vector<char*>> freeBlocks; // by size class
};

} // namespace interp
} // namespace ICR

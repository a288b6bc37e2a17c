// The process-wide node arena. Nodes, annotations and the containers inside
// nodes are bump-allocated from 1 MiB blocks and never freed one by one; the
// whole arena is rewound at once by init(), after which the blocks are reused.
#pragma once

#include "Export.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

// In a build with AddressSanitizer, memory the arena has taken back is
// poisoned until it is handed out again, so that a node used after its
// unit (or its subprogram) was forgotten is reported where it is used.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ICR_ARENA_HAND_OUT(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ICR_ARENA_HAND_OUT(p, n) ((void)0)
#endif

namespace ICR {

class VORNICR_API MemMgr {
public:
    static const uint32_t MEMBLKSIZE = 0x100000;
    // What every arena address is a multiple of: enough for the pointers,
    // 64-bit integers and doubles that nodes hold. Rounding to the
    // platform's strictest alignment instead (16) would add a quarter to
    // the small nodes that make up most of a tree.
    static constexpr size_t ALIGNMENT = 8;

    // The next `size` bytes, rounded up to ALIGNMENT. First use initialises
    // the arena; a request larger than a block gets a block of its own;
    // heap exhaustion throws std::bad_alloc.
    static void* allocate(size_t size) {
        size = (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
        if (next && size <= static_cast<size_t>(end - next)) {
            char* result = next;
            next += size;
            ICR_ARENA_HAND_OUT(result, size);
            return result;
        }
        return allocateSlow(size);
    }
    // The same for an object that needs a stricter alignment than ALIGNMENT.
    static void* allocate(size_t size, size_t alignment) {
        if (alignment <= ALIGNMENT) return allocate(size);
        auto p = reinterpret_cast<uintptr_t>(allocate(size + alignment - ALIGNMENT));
        return reinterpret_cast<void*>((p + alignment - 1) & ~(uintptr_t(alignment) - 1));
    }
    static void deallocate(void* p, size_t size);
    // Creates the first block if there is none and rewinds to it.
    static void init();

    // A place in the arena to come back to: rewind(mark()) hands out again
    // everything allocated after the mark, so what was made after it must
    // no longer be used (nor reached from what was made before it).
    struct Mark {
        std::list<char*>::iterator block;
        char* next;
        size_t oversized;
    };
    static Mark mark();
    static void rewind(const Mark& m);
    // Bytes handed out since the last rewind, passed-over block tails included.
    static unsigned getMemoryUsage();
    // Bytes held in blocks.
    static unsigned getTotalMemoryUsage();

    MemMgr& operator=(const MemMgr&) = default;

private:
    MemMgr() = delete;
    friend struct MemMgrReleaser;
    static void* allocateSlow(size_t size);
    static void* allocateOversized(size_t size);
    static void advanceBlock();
    static void releaseBlocks();
    // Frees the oversized blocks past the first `kept`.
    static void releaseOversized(size_t kept);
    // Marks the memory from `from` in `block` to the end of the block in use
    // as taken back (see ICR_ARENA_HAND_OUT).
    static void takeBack(std::list<char*>::iterator block, char* from);

    static std::list<char*> memBlkPtrs;
    static std::list<char*>::iterator currentMemBlkPtr;
    static char* next;
    static char* end;
    // Blocks made for single requests larger than MEMBLKSIZE; released at
    // the next rewind, since nothing allocated before it may be used after.
    static std::vector<std::pair<char*, size_t>> oversized;
    static size_t oversizedBytes;
};

// Standard allocator over the arena for the containers held inside nodes.
template <class T>
struct MemMgr_allocator {
    using value_type = T;
    MemMgr_allocator() noexcept {}
    template <class U>
    MemMgr_allocator(const MemMgr_allocator<U>&) noexcept {}
    T* allocate(size_t n, const void* = nullptr) {
        return static_cast<T*>(MemMgr::allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n) { MemMgr::deallocate(p, n * sizeof(T)); }
    size_t max_size() const noexcept { return 4294967295u / (sizeof(T) ? sizeof(T) : 1); }
    template <class U>
    struct rebind { using other = MemMgr_allocator<U>; };
};
template <class T, class U>
bool operator==(const MemMgr_allocator<T>&, const MemMgr_allocator<U>&) { return true; }
template <class T, class U>
bool operator!=(const MemMgr_allocator<T>&, const MemMgr_allocator<U>&) { return false; }

// Arena-backed containers used inside nodes.
using ArenaString = std::basic_string<char, std::char_traits<char>, MemMgr_allocator<char>>;
template <class T>
using ArenaList = std::list<T, MemMgr_allocator<T>>;
template <class T>
using ArenaVector = std::vector<T, MemMgr_allocator<T>>;
template <class K, class V>
using ArenaMap = std::map<K, V, std::less<K>, MemMgr_allocator<std::pair<const K, V>>>;
template <class T, class Less = std::less<T>>
using ArenaSet = std::set<T, Less, MemMgr_allocator<T>>;

} // namespace ICR

#include "LowHeap.h"

#include <sys/mman.h>

#include <cstring>

namespace ICR {
namespace interp {

namespace {

// Reserved, taken as needed. MAP_32BIT places mappings in a 1 GiB window,
// which the stack and data of the program share.
constexpr size_t HEAP_BYTES = size_t(256) << 20;
constexpr size_t HEADER = 16;                  // the block's size class, keeping 16-byte alignment
constexpr size_t CLASSES = 31;

} // namespace

LowHeap::~LowHeap() {
    if (base) munmap(base, size);
}

bool LowHeap::map() {
    if (tried) return base != nullptr;
    tried = true;
#ifdef MAP_32BIT
    void* p = mmap(nullptr, HEAP_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT,
                   -1, 0);
    if (p != MAP_FAILED) {
        base = static_cast<char*>(p);
        size = HEAP_BYTES;
        freeBlocks.resize(CLASSES);
    }
#endif
    return base != nullptr;
}

// Blocks come in powers of two from 16 bytes, so a freed block serves any
// later request of its class.
size_t LowHeap::sizeClass(size_t bytes) {
    size_t c = 4;
    while ((size_t(1) << c) < bytes) ++c;
    return c;
}

void* LowHeap::allocate(size_t bytes) {
    if (!map() || bytes > HEAP_BYTES / 2) return nullptr;
    size_t c = sizeClass(bytes);
    char* block;
    if (!freeBlocks[c].empty()) {
        block = freeBlocks[c].back();
        freeBlocks[c].pop_back();
    } else {
        size_t need = HEADER + (size_t(1) << c);
        if (top + need > size) return nullptr;
        block = base + top;
        top += need;
        std::memcpy(block, &c, sizeof c);
    }
    return block + HEADER;
}

void* LowHeap::allocateZeroed(size_t count, size_t bytes) {
    if (bytes && count > HEAP_BYTES / bytes) return nullptr;
    void* p = allocate(count * bytes);
    if (p) std::memset(p, 0, count * bytes);
    return p;
}

void* LowHeap::reallocate(void* p, size_t bytes) {
    if (!p) return allocate(bytes);
    size_t c;
    std::memcpy(&c, static_cast<char*>(p) - HEADER, sizeof c);
    if (bytes <= (size_t(1) << c)) return p;
    void* q = allocate(bytes);
    if (!q) return nullptr;
    std::memcpy(q, p, size_t(1) << c);
    release(p);
    return q;
}

bool LowHeap::owns(const void* p) const {
    return base && static_cast<const char*>(p) >= base && static_cast<const char*>(p) < base + top;
}

bool LowHeap::release(void* p) {
    if (!p || !owns(p)) return p == nullptr;
    size_t c;
    std::memcpy(&c, static_cast<char*>(p) - HEADER, sizeof c);
    freeBlocks[c].push_back(static_cast<char*>(p) - HEADER);
    return true;
}

} // namespace interp
} // namespace ICR

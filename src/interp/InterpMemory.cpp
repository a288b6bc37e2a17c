/*
 * Hands out blocks from one mapped region, globals growing up from its second page and the stack
 * from globalEnd, and keeps a parallel shadow map with one access byte per byte. map must succeed
 * before the other calls; global, reserve and push then share take, which sets the shadow that
 * allowed and isUnset later read. release undoes pushes in last-in, first-out order.
 */
#include "InterpMemory.h"

#include <sys/mman.h>

#include <cstring>

namespace ICR {
namespace interp {

namespace {

// `to` must be a power of two for the mask to work: align(4132, 16) is 4144.
constexpr size_t align(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }

// Pages arrive zeroed, so a fresh shadow reads NO_ACCESS throughout, and MAP_NORESERVE lets a
// large stack be mapped without committing swap space for it.
void* mapAnonymous(size_t bytes, int extraFlags) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | extraFlags,
                   -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

} // namespace

InterpMemory::~InterpMemory() {
    if (base) munmap(base, size);
    if (shadow) munmap(shadow, size);
}

bool InterpMemory::map(size_t globalBytes, size_t stackBytes) {
    // The first page stays unusable, so that no block has the address 0 or
    // one just above it.
    globalEnd = align(4096 + globalBytes + GUARD, 4096);
    size = globalEnd + align(stackBytes, 4096);
#ifdef MAP_32BIT
    base = static_cast<char*>(mapAnonymous(size, MAP_32BIT));
    low = base != nullptr;
#endif
    // Tried when the low mapping fails or the platform lacks it; low then stays false.
    if (!base) base = static_cast<char*>(mapAnonymous(size, 0));
    shadow = static_cast<uint8_t*>(mapAnonymous(size, 0));
    globalTop = 4096;
    stackTop = globalEnd;
    return base && shadow;
}

char* InterpMemory::take(size_t& top, size_t limit, size_t bytes, Access access) {
    size_t start = align(top, 16);
    // The gap is counted too, so even the last block has its guard. From 4096, a block of 20 bytes
    // leaves top at 4132 and the next one starts at 4144.
    if (start + bytes + GUARD > limit) return nullptr;
    // Released stack space is used again and still holds old data, so the zeroing cannot be left
    // to the fresh mapping.
    std::memset(base + start, 0, bytes);
    std::memset(shadow + start, access, bytes);
    top = start + bytes + GUARD;
    return base + start;
}

char* InterpMemory::global(size_t bytes, Access access) { return take(globalTop, globalEnd, bytes, access); }

char* InterpMemory::reserve(size_t bytes) { return take(globalTop, globalEnd, bytes, NO_ACCESS); }

char* InterpMemory::push(size_t bytes) { return take(stackTop, size, bytes, UNSET); }

void InterpMemory::release(size_t mark) {
    // Closes the popped bytes, so a pointer kept to a finished frame's buffer is refused until a
    // later push covers that place.
    if (stackTop > mark) std::memset(shadow + mark, NO_ACCESS, stackTop - mark);
    stackTop = mark;
}

bool InterpMemory::allowed(uint64_t address, unsigned n, bool write) const {
    uint64_t offset = address - reinterpret_cast<uint64_t>(base);
    // Expects an address the region owns; the end is tested because the access may still run past
    // the region.
    if (offset + n > size) return false;
    for (unsigned k = 0; k < n; ++k) {
        uint8_t a = shadow[offset + k];
        bool ok = write ? (a == READ_WRITE || a == UNSET) : (a == READ_WRITE || a == READ_ONLY);
        if (!ok) return false;
    }
    return true;
}

bool InterpMemory::isUnset(uint64_t address, unsigned n) const {
    uint64_t offset = address - reinterpret_cast<uint64_t>(base);
    if (offset + n > size) return false;
    bool unset = false;
    for (unsigned k = 0; k < n; ++k) {
        uint8_t a = shadow[offset + k];
        // One byte in a gap makes the access out of bounds, whatever the other bytes are.
        if (a == NO_ACCESS) return false;
        unset = unset || a == UNSET;
    }
    return unset;
}

} // namespace interp
} // namespace ICR

namespace ICR {
namespace interp {

void InterpMemory::handedToC(uint64_t address) {
    if (!owns(address)) return;
    size_t at = address - reinterpret_cast<uint64_t>(base);
    // Both ends grow outwards until a gap stops them, so a pointer into the middle of a block, or
    // just past its end, covers the whole block and no neighbour. READ_ONLY bytes keep their
    // access.
    size_t first = at, end = at;
    while (first > 0 && shadow[first - 1] != NO_ACCESS) --first;
    while (end < size && shadow[end] != NO_ACCESS) ++end;
    for (size_t k = first; k < end; ++k)
        if (shadow[k] == UNSET) shadow[k] = READ_WRITE;
}

} // namespace interp
} // namespace ICR

// The memory the interpreted program owns: its global data, its stack
// buffers and alloca blocks, in one host region placed below 4 GiB where
// the system allows it, so that an address fits the 4-byte POINTER of an
// i386 unit and C functions can use it unchanged.
//
// A shadow byte per byte says whether the program may read it, write it,
// or neither; blocks are separated by unusable gaps, so running off the end
// of one never lands in the next. Addresses outside the region belong to C
// (malloc, the C library) and are trusted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ICR {
namespace interp {

// UNSET: a stack byte the program has not stored yet; C gives it no value.
enum Access : uint8_t { NO_ACCESS = 0, READ_WRITE = 1, READ_ONLY = 2, UNSET = 3 };

class InterpMemory {
public:
    // Gap kept unusable after every block.
    static constexpr size_t GUARD = 16;

    InterpMemory() = default;
    ~InterpMemory();
    InterpMemory(const InterpMemory&) = delete;
    InterpMemory& operator=(const InterpMemory&) = delete;

    // Maps `globalBytes` for data, then `stackBytes` for the stack; false
    // when the system refuses.
    bool map(size_t globalBytes, size_t stackBytes);
    bool isLow() const { return low; }

    // A block of global data, zeroed, with the given access.
    char* global(size_t size, Access access);
    // Bytes that no access may touch: label and subprogram tokens.
    char* reserve(size_t size);

    // The stack: a frame remembers `stackMark()` and gives back everything
    // above it with `release`.
    size_t stackMark() const { return stackTop; }
    // A block on the stack whose bytes are UNSET, or null when the stack
    // is full.
    char* push(size_t size);
    void release(size_t mark);

    bool owns(uint64_t address) const { return address - reinterpret_cast<uint64_t>(base) < size; }
    // Whether the program may access `n` bytes at an address it owns.
    bool canRead(uint64_t address, unsigned n) const { return allowed(address, n, false); }
    bool canWrite(uint64_t address, unsigned n) const { return allowed(address, n, true); }
    // Whether the bytes are the program's, though not all of them stored.
    bool isUnset(uint64_t address, unsigned n) const;
    // Records a store of n bytes at an address the program owns.
    void stored(uint64_t address, unsigned n) {
        uint8_t* s = shadow + (address - reinterpret_cast<uint64_t>(base));
        for (unsigned k = 0; k < n; ++k) s[k] = READ_WRITE;
    }
    Access accessAt(uint64_t address) const { return static_cast<Access>(shadow[address - reinterpret_cast<uint64_t>(base)]); }

    // A C function got the address: it may store into the whole block, so
    // the block's bytes count as stored from now on.
    void handedToC(uint64_t address);

private:
    bool allowed(uint64_t address, unsigned n, bool write) const;
    char* take(size_t& top, size_t limit, size_t bytes, Access access);

    char* base = nullptr;
    uint8_t* shadow = nullptr;
    size_t size = 0;
    size_t globalTop = 0;
    size_t globalEnd = 0;
    size_t stackTop = 0;
    bool low = false;
};

} // namespace interp
} // namespace ICR

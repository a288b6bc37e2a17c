// A set of node addresses in one flat table (open addressing, linear
// probing). A check over a large unit meets every node once; a node-based
// hash set would allocate, and later free, one heap block per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ICR {

template <class T>
class PointerSet {
public:
    // True when `p` was not in the set (it is now).
    bool insert(const T* p) {
        if (!p) return !std::exchange(hasNull, true);
        if ((count + 1) * 4 > slots.size() * 3) grow();
        size_t i = find(p);
        if (slots[i]) return false;
        slots[i] = p;
        ++count;
        return true;
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }
    bool contains(const T* p) const { return p ? !slots.empty() && slots[find(p)] : hasNull; }
    size_t size() const { return count + hasNull; }
    // Keeps a table sized for the last contents unless it is far larger,
    // so that clearing costs no more than filling did.
    void clear() {
        if (slots.size() > 8 * count + 64)
            slots.assign(MIN_SLOTS, nullptr);
        else
            slots.assign(slots.size(), nullptr);
        count = 0;
        hasNull = false;
    }

private:
    static constexpr size_t MIN_SLOTS = 16;

    size_t find(const T* p) const {
        size_t mask = slots.size() - 1;
        // Nodes are aligned, so the low bits say nothing; the multiplier
        // spreads the rest over the whole word.
        uint64_t spread = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 4) * 0x9E3779B97F4A7C15ull;
        size_t i = static_cast<size_t>(spread >> 20) & mask;
        while (slots[i] && slots[i] != p) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<const T*> old(slots.empty() ? MIN_SLOTS : slots.size() * 2, nullptr);
        old.swap(slots);
        for (const T* p : old)
            if (p) slots[find(p)] = p;
    }

    std::vector<const T*> slots;
    size_t count = 0; // of the table's entries; the null pointer is kept apart
    bool hasNull = false;
};

} // namespace ICR

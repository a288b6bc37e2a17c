// A set of node addresses kept as bits: one bitmap per 4 KiB of address
// space that holds a member, found through a small flat table. Nodes come
// from the arena one after the other and checks usually meet them in that
// order, so a check over a large unit walks a few bitmaps instead of
// missing the cache on every node (as hashing each address would) or
// allocating a heap block per node (as a node-based hash set would).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ICR {

template <class T>
class PointerSet {
public:
    // True when `p` was not in the set (it is now).
    bool insert(const T* p) {
        uint64_t bit;
        uint64_t& word = wordOf(p, bit);
        if (word & bit) return false;
        word |= bit;
        ++count;
        return true;
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }
    bool contains(const T* p) const {
        uint64_t bit;
        const uint64_t* word = findWord(p, bit);
        return word && (*word & bit);
    }
    size_t size() const { return count; }
    // Keeps a table sized for the last contents unless it is far larger,
    // so that clearing costs no more than filling did.
    void clear() {
        size_t regions = words.size() / WORDS_PER_REGION;
        table.assign(table.size() > 8 * regions + MIN_SLOTS ? MIN_SLOTS : table.size(), Region());
        words.clear();
        last = Region();
        count = 0;
    }

private:
    // Distinct objects of at least this many bytes lie this far apart.
    static constexpr unsigned GRAIN_BITS = 3;
    static constexpr unsigned REGION_BITS = 12;
    static constexpr size_t WORDS_PER_REGION = (size_t(1) << (REGION_BITS - GRAIN_BITS)) / 64;
    static constexpr size_t MIN_SLOTS = 16;
    static_assert(sizeof(T) >= (size_t(1) << GRAIN_BITS), "members must not share a grain of address");

    struct Region {
        uintptr_t key = 0; // the region's number plus one; 0 marks a free slot
        size_t first = 0;  // its first word in `words`
    };

    static uintptr_t keyOf(const T* p) { return (reinterpret_cast<uintptr_t>(p) >> REGION_BITS) + 1; }
    static size_t offsetOf(const T* p) {
        return (reinterpret_cast<uintptr_t>(p) >> GRAIN_BITS) & ((size_t(1) << (REGION_BITS - GRAIN_BITS)) - 1);
    }

    size_t slotOf(uintptr_t key) const {
        size_t mask = table.size() - 1;
        size_t i = static_cast<size_t>(static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull >> 24) & mask;
        while (table[i].key && table[i].key != key) i = (i + 1) & mask;
        return i;
    }

    // The region of `key`, or null when no member lies in it.
    const Region* findRegion(uintptr_t key) const {
        if (last.key == key) return &last;
        if (table.empty()) return nullptr;
        const Region& r = table[slotOf(key)];
        if (!r.key) return nullptr;
        last = r;
        return &last;
    }

    const uint64_t* findWord(const T* p, uint64_t& bit) const {
        const Region* r = findRegion(keyOf(p));
        if (!r) return nullptr;
        bit = uint64_t(1) << (offsetOf(p) % 64);
        return &words[r->first + offsetOf(p) / 64];
    }

    uint64_t& wordOf(const T* p, uint64_t& bit) {
        uintptr_t key = keyOf(p);
        if (!findRegion(key)) addRegion(key);
        bit = uint64_t(1) << (offsetOf(p) % 64);
        return words[last.first + offsetOf(p) / 64];
    }

    void addRegion(uintptr_t key) {
        size_t regions = words.size() / WORDS_PER_REGION;
        if ((regions + 1) * 4 > table.size() * 3) grow();
        Region r;
        r.key = key;
        r.first = words.size();
        words.resize(words.size() + WORDS_PER_REGION, 0);
        table[slotOf(key)] = r;
        last = r;
    }

    void grow() {
        std::vector<Region> old(table.empty() ? MIN_SLOTS : table.size() * 2);
        old.swap(table);
        for (const Region& r : old)
            if (r.key) table[slotOf(r.key)] = r;
    }

    std::vector<Region> table;
    std::vector<uint64_t> words;
    mutable Region last; // the region met last: members usually come in runs
    size_t count = 0;
};

} // namespace ICR

// An ordered set of node pointers with the set algebra the data-flow passes
// need. Its tree nodes come from the arena, so a set embedded in an
// annotation costs nothing to drop and vanishes with the next rewind.
#pragma once

#include <cstdint>

#include "../ir/TreeBase.h"

namespace ICR {

class Set {
    // Ascending unsigned address, so iteration order does not depend on how
    // the platform compares unrelated pointers.
    struct AddressLess {
        bool operator()(const TreeBase* a, const TreeBase* b) const {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        }
    };
    using Tree = ArenaSet<TreeBase*, AddressLess>;

public:
    using const_iterator = Tree::const_iterator;
    using iterator = const_iterator;

    Set() = default;
    Set(const Set& other) = default;
    Set& operator=(const Set& other);

    void insert(TreeBase* e) { elements.insert(e); }
    void remove(TreeBase* e) { elements.erase(e); }
    bool contains(TreeBase* e) const { return elements.count(e) != 0; }
    unsigned size() const { return static_cast<unsigned>(elements.size()); }
    void clear() { elements.clear(); }

    void unite(const Set& other);
    void subtract(const Set& other);

    bool operator==(const Set& other) const;
    bool operator!=(const Set& other) const { return !(*this == other); }

    const_iterator begin() const { return elements.begin(); }
    const_iterator end() const { return elements.end(); }

    // Debug listing on standard output; no line end after the closing brace.
    void print() const;

private:
    Tree elements;
};

} // namespace ICR

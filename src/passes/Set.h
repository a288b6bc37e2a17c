// An ordered set of node pointers with the set algebra the data-flow passes
// need. Sets share structure: a set is an immutable search tree (a treap
// keyed by address) whose nodes come from the arena, and a change copies
// only the path to the changed element. Copying a set costs nothing, and
// the many per-statement sets of an analysis that differ by an element or
// two share almost all their nodes, so they take memory for their
// differences, not for their sizes. Nodes vanish with the next rewind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "../ir/Export.h"
#include "../ir/TreeBase.h"

namespace ICR {

class VORNICR_API Set {
    struct Node {
        TreeBase* key;
        uint32_t priority;
        uint32_t size;
        const Node* left;
        const Node* right;
    };

public:
    // In ascending unsigned address order, so iteration order does not
    // depend on how the platform compares unrelated pointers.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TreeBase*;
        using difference_type = std::ptrdiff_t;
        using pointer = TreeBase* const*;
        using reference = TreeBase* const&;

        const_iterator() = default;
        reference operator*() const { return path.back()->key; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& o) const { return path == o.path; }
        bool operator!=(const const_iterator& o) const { return path != o.path; }

    private:
        friend class Set;
        void descendLeft(const Node* n);
        std::vector<const Node*> path;  // the current node last, its unvisited ancestors before it
    };
    using iterator = const_iterator;

    Set() = default;
    Set(const Set& other) = default;
    Set& operator=(const Set& other);

    void insert(TreeBase* e);
    void remove(TreeBase* e);
    bool contains(TreeBase* e) const;
    unsigned size() const { return root ? root->size : 0; }
    void clear() { root = nullptr; }

    void unite(const Set& other);
    void subtract(const Set& other);

    bool operator==(const Set& other) const;
    bool operator!=(const Set& other) const { return !(*this == other); }

    const_iterator begin() const;
    const_iterator end() const { return const_iterator(); }

    // Debug listing on standard output; no line end after the closing brace.
    void print() const;

private:
    static bool less(const TreeBase* a, const TreeBase* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    }
    static uint32_t priorityOf(const TreeBase* e);
    static const Node* make(const Node* like, const Node* left, const Node* right);
    static const Node* leaf(TreeBase* e);
    static const Node* join(const Node* a, const Node* b);
    static void split(const Node* t, const TreeBase* key, const Node*& below, const Node*& above, bool& found);
    static const Node* unionOf(const Node* a, const Node* b);

    const Node* root = nullptr;
};

} // namespace ICR

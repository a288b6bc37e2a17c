/*
 * Keeps an ordered set of tree nodes as a treap: a search tree by key in which no child has a
 * higher priority than its parent. Nodes are not changed once built, so copies of a set can share
 * them; an update builds new nodes along the changed path, reuses the rest and repoints its own
 * `root`. Insertion goes through unionOf, removal through split and join.
 */
#include "Set.h"


#include "../ir/MemMgr.h"

namespace ICR {

// A treap's shape follows from its keys and their priorities alone; a
// priority computed from the address makes equal sets equal trees, which
// keeps shared subtrees shared through unions.
uint32_t Set::priorityOf(const TreeBase* e) {
    // The last shift folds high bits down, since the cast keeps just the low 32.
    uint64_t x = reinterpret_cast<uintptr_t>(e);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

const Set::Node* Set::make(const Node* like, const Node* left, const Node* right) {
    // Without this reuse, a union that adds nothing would give a new root, and the pointer
    // comparisons that cut work short in unionOf, subtract and operator== would miss.
    if (like->left == left && like->right == right) return like;
    auto* n = static_cast<Node*>(MemMgr::allocate(sizeof(Node)));
    *n = {like->key, like->priority, 1 + (left ? left->size : 0) + (right ? right->size : 0), left, right};
    return n;
}

const Set::Node* Set::leaf(TreeBase* e) {
    auto* n = static_cast<Node*>(MemMgr::allocate(sizeof(Node)));
    *n = {e, priorityOf(e), 1, nullptr, nullptr};
    return n;
}

// Every key of `a` is below every key of `b`.
const Set::Node* Set::join(const Node* a, const Node* b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority >= b->priority) return make(a, a->left, join(a->right, b));
    return make(b, join(a, b->left), b->right);
}

// Divides `t` into the keys before and after `key`, leaving `key` itself out. Splitting 3, 5, 8 at
// 5 gives {3} and {8} with `found` set; at 6 it gives {3, 5} and {8}. `found` is not cleared here,
// so callers start it at false.
void Set::split(const Node* t, const TreeBase* key, const Node*& below, const Node*& above, bool& found) {
    if (!t) {
        below = above = nullptr;
        return;
    }
    if (t->key == key) {
        found = true;
        below = t->left;
        above = t->right;
    } else if (less(t->key, key)) {
        const Node* rest;
        split(t->right, key, rest, above, found);
        below = make(t, t->left, rest);
    } else {
        const Node* rest;
        split(t->left, key, below, rest, found);
        above = make(t, rest, t->right);
    }
}

// Returns `a` itself when `b` adds nothing to it.
const Set::Node* Set::unionOf(const Node* a, const Node* b) {
    if (!b || a == b) return a;
    if (!a) return b;
    // The root with the higher priority must end on top, so the other tree is split at its key,
    // which also drops a duplicate of that key.
    if (a->priority < b->priority) {
        const Node *below, *above;
        bool found = false;
        split(a, b->key, below, above, found);
        return make(b, unionOf(below, b->left), unionOf(above, b->right));
    }
    const Node *below, *above;
    bool found = false;
    split(b, a->key, below, above, found);
    return make(a, unionOf(a->left, below), unionOf(a->right, above));
}

Set& Set::operator=(const Set& other) {
    root = other.root;
    return *this;
}

bool Set::contains(TreeBase* e) const {
    for (const Node* n = root; n; n = less(e, n->key) ? n->left : n->right)
        if (n->key == e) return true;
    return false;
}

void Set::insert(TreeBase* e) {
    if (!contains(e)) root = unionOf(root, leaf(e));
}

void Set::remove(TreeBase* e) {
    if (!contains(e)) return;
    const Node *below, *above;
    bool found = false;
    split(root, e, below, above, found);
    root = join(below, above);
}

void Set::unite(const Set& other) { root = unionOf(root, other.root); }

void Set::subtract(const Set& other) {
    if (root == other.root) {
        root = nullptr;
        return;
    }
    for (TreeBase* e : other) remove(e);
}

bool Set::operator==(const Set& other) const {
    if (root == other.root) return true;
    if (size() != other.size()) return false;
    // The sizes are equal here, so checking one iterator for the end is enough.
    for (const_iterator a = begin(), b = other.begin(); a != end(); ++a, ++b)
        if (*a != *b) return false;
    return true;
}

void Set::const_iterator::descendLeft(const Node* n) {
    for (; n; n = n->left) path.push_back(n);
}

// The last entry of `path` is the current node; the earlier ones are ancestors still to be
// visited. For root 5 with children 3 and 8, begin leaves 5, 3; one step leaves 5, the next leaves
// 8. The path must not be empty.
Set::const_iterator& Set::const_iterator::operator++() {
    const Node* done = path.back();
    path.pop_back();
    descendLeft(done->right);
    return *this;
}

Set::const_iterator Set::begin() const {
    const_iterator it;
    it.descendLeft(root);
    return it;
}


} // namespace ICR

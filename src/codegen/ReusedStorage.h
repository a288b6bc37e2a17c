// Storage of the middle that one subprogram needs while it is allocated
// (liveness arrays, the allocator's lists), kept by each thread from one
// subprogram and unit to the next: its lists are cleared, not freed, so a
// later subprogram writes into pages that are already mapped and warm
// instead of asking for fresh ones. Users of the library emit unit after
// unit in one process; the cost of a subprogram then no longer includes
// the mapping of its working memory.
//
// The policy keeps it bounded: a storage whose lists hold more than
// KEEP_BYTES when it is given back (after a subprogram of some hundred
// thousand statements) is freed whole, so a very large subprogram followed
// by small ones does not keep its memory; smaller ones keep theirs.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ICR {

namespace reused {

constexpr size_t KEEP_BYTES = size_t(64) << 20;

template <class T>
size_t heldBytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}
template <class T>
size_t heldBytes(const std::vector<std::vector<T>>& v) {
    size_t bytes = v.capacity() * sizeof(std::vector<T>);
    for (const auto& inner : v) bytes += inner.capacity() * sizeof(T);
    return bytes;
}

} // namespace reused

// One T lent to its user at a time, per thread: T is a set of lists with
// `size_t heldBytes() const` and `void clear()` (which may give back room
// of its own accord). A second user while the
// first still holds it (nothing in the middle does that, but a test may)
// gets a fresh one; of the two given back, one is kept.
template <class T>
class Reused {
public:
    Reused() : held(take()) {}
    ~Reused() {
        std::unique_ptr<T>& kept = spare();
        if (kept) return;
        held->clear();
        if (held->heldBytes() <= reused::KEEP_BYTES) kept = std::move(held);
    }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;

    T& operator*() const { return *held; }
    T* operator->() const { return held.get(); }

private:
    static std::unique_ptr<T>& spare() {
        thread_local std::unique_ptr<T> kept;
        return kept;
    }
    static std::unique_ptr<T> take() {
        std::unique_ptr<T>& kept = spare();
        return kept ? std::move(kept) : std::make_unique<T>();
    }

    std::unique_ptr<T> held;
};

} // namespace ICR

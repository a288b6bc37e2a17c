// A subprogram's temporaries or labels by id. Ids are handed out by a
// counter, so a table indexed by them answers "is this node the member
// with its id" with one comparison where a set of addresses would hash.
// An id far beyond the number of members is not indexed, and a second node
// with an id already taken is not either: a caller asks its set of
// addresses about those, as about any node the index does not hold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ICR {

template <class Node>
class IdIndex {
public:
    void clear() { byId.clear(); }
    // Indexes `n` of a table of `members` nodes.
    void add(Node* n, size_t members) {
        unsigned id = n->getId();
        if (id >= 2 * members + 64) return;
        // Room for every member at once: ids are mostly below their count.
        if (id >= byId.size()) byId.resize(std::max<size_t>(id + 1, members), nullptr);
        if (!byId[id]) byId[id] = n;
    }
    bool holds(const Node* n) const {
        unsigned id = n->getId();
        return id < byId.size() && byId[id] == n;
    }
    size_t size() const { return byId.size(); }

private:
    std::vector<Node*> byId;
};

} // namespace ICR

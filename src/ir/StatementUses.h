// What the statements of one subprogram use, as a walk that has just
// checked them found it: which temporaries, and how many arguments its
// largest call passes. An emitter that is handed this after the walk (and
// told of every temporary made since) needs no walk of its own to lay out
// its frame.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Expr.h"

namespace ICR {

class StatementUses {
public:
    // Starts over for a subprogram whose temporaries have ids below `ids`.
    void clear(size_t ids) {
        byId.assign(ids, nullptr);
        recorded = true;
        mostArguments = 0;
    }
    // A temporary that the statements use. Temporaries are kept by id, which
    // the subprogram's counter hands out; one whose id is far beyond the
    // others, or shared with another, leaves the record incomplete.
    void note(const TEMP* t) {
        unsigned id = t->getId();
        if (id < byId.size() && !byId[id]) {
            byId[id] = t;
            return;
        }
        noteAside(t);
    }
    // The same for a temporary whose id is below the bound given to clear
    // and taken by no other member of the subprogram.
    void noteMember(const TEMP* t) {
        const TEMP*& slot = byId[t->getId()];
        if (slot && slot != t) recorded = false; // another of its id came first
        slot = t;
    }
    void noteCall(size_t arguments) { mostArguments = std::max(mostArguments, arguments); }

    // False when some use could not be recorded: ask the statements instead.
    bool complete() const { return recorded; }
    bool uses(const TEMP* t) const { return t->getId() < byId.size() && byId[t->getId()] == t; }
    size_t mostCallArguments() const { return mostArguments; }

private:
    // An id beyond the table, or one already seen: out of the way of the
    // usual case.
    [[gnu::noinline]] void noteAside(const TEMP* t) {
        unsigned id = t->getId();
        if (id >= byId.size()) {
            if (id >= 2 * byId.size() + 64) {
                recorded = false;
                return;
            }
            byId.resize(id + 1, nullptr);
        }
        if (byId[id] && byId[id] != t) recorded = false;
        byId[id] = t;
    }

    std::vector<const TEMP*> byId;
    bool recorded = true;
    size_t mostArguments = 0;
};

} // namespace ICR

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
    // Starts over for a subprogram of `temps` temporaries.
    void clear(size_t temps) {
        byId.assign(temps, nullptr);
        recorded = true;
        mostArguments = 0;
    }
    // A temporary that the statements use. Temporaries are kept by id, which
    // the subprogram's counter hands out; one whose id is far beyond the
    // others, or shared with another, leaves the record incomplete.
    void note(const TEMP* t) {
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
    void noteCall(size_t arguments) { mostArguments = std::max(mostArguments, arguments); }

    // False when some use could not be recorded: ask the statements instead.
    bool complete() const { return recorded; }
    bool uses(const TEMP* t) const { return t->getId() < byId.size() && byId[t->getId()] == t; }
    size_t mostCallArguments() const { return mostArguments; }

private:
    std::vector<const TEMP*> byId;
    bool recorded = true;
    size_t mostArguments = 0;
};

} // namespace ICR

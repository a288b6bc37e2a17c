// What the statements of one subprogram use, as a walk that has just
// checked them found it: which temporaries, and how many arguments its
// largest call passes. An emitter that is handed this after the walk (and
// told of every temporary made since) needs no walk of its own to lay out
// its frame.
#pragma once

#include <algorithm>
#include <cstddef>

#include "Expr.h"
#include "IdIndex.h"

namespace ICR {

class StatementUses {
public:
    // Starts over for a subprogram of `temps` temporaries.
    void clear(size_t temps) {
        used.clear();
        members = temps;
        recorded = true;
        mostArguments = 0;
    }
    // A temporary that the statements use, kept by id (see IdIndex): one
    // the index cannot hold (its id far beyond the others, or taken by
    // another) leaves the record incomplete.
    void note(const TEMP* t) {
        if (!used.holds(t)) noteFirst(t);
    }
    void noteCall(size_t arguments) { mostArguments = std::max(mostArguments, arguments); }

    // False when some use could not be recorded: ask the statements instead.
    bool complete() const { return recorded; }
    bool uses(const TEMP* t) const { return used.holds(t); }
    size_t mostCallArguments() const { return mostArguments; }

private:
    // A temporary's first use, out of the way of the others.
    [[gnu::noinline]] void noteFirst(const TEMP* t) {
        used.add(t, members);
        if (!used.holds(t)) recorded = false;
    }

    IdIndex<const TEMP> used;
    size_t members = 0;
    bool recorded = true;
    size_t mostArguments = 0;
};

} // namespace ICR

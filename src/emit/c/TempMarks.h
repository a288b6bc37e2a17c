// The temporaries of one subprogram and what the C emitter learns of them
// while it writes the subprogram.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../ir/SUBPROG.h"

namespace ICR {

// The temporaries of one subprogram, each with a few bits of marks. Ids are
// usually dense, and a temporary is then found by its id (and checked to be
// the subprogram's own); sparse ids, which a text with gaps can give, are
// found by address in an open-addressed table. Either way marking one costs
// a few instructions, where a node-based set would allocate and a tree of
// sets would chase pointers.
class TempMarks {
public:
    static constexpr unsigned char USED = 1;
    static constexpr unsigned char ARGUMENT = 2;

    explicit TempMarks(const SUBPROG::TempList& temps) {
        unsigned maxId = 0;
        for (const TEMP* t : temps) maxId = std::max(maxId, t->getId());
        if (temps.empty() || maxId / 4 < temps.size()) fill(temps, true, size_t(maxId) + 1);
        // Two temporaries that share an id are told apart by address.
        if (!byId) {
            size_t room = 16;
            while (room < 2 * temps.size()) room *= 2;
            fill(temps, false, room);
        }
    }
    // A temporary that is not the subprogram's own is left unmarked.
    void mark(const TEMP* t, unsigned char m) {
        size_t i = slotOf(t);
        if (i < keys.size() && keys[i] == t) marks[i] |= m;
    }
    bool has(const TEMP* t, unsigned char m) const {
        size_t i = slotOf(t);
        return i < keys.size() && keys[i] == t && (marks[i] & m);
    }

private:
    void fill(const SUBPROG::TempList& temps, bool tryById, size_t room) {
        byId = tryById;
        keys.assign(room, nullptr);
        marks.assign(room, 0);
        for (const TEMP* t : temps) {
            size_t i = slotOf(t);
            if (byId && keys[i] && keys[i] != t) {
                byId = false;
                return;
            }
            keys[i] = t;
        }
    }

    // By id: the id, which may lie beyond the table. By address: the slot
    // that holds `t` or the free one where it would go.
    size_t slotOf(const TEMP* t) const {
        if (byId) return t->getId();
        size_t mask = keys.size() - 1;
        size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (keys[i] && keys[i] != t) i = (i + 1) & mask;
        return i;
    }

    bool byId = false;
    std::vector<const TEMP*> keys;
    std::vector<unsigned char> marks;
};

} // namespace ICR

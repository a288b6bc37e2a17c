// The temporaries that one subprogram's statements use, and its calls: what
// the emitters need to give only used temporaries a declaration or a stack
// slot, and to size the outgoing argument area. Asked once per subprogram
// and then once per temporary, so membership is a flag per id of the
// subprogram's own temporaries (and a pointer set for any other) rather
// than an ordered map of every node.
#pragma once

#include <vector>

#include "../ir/IdIndex.h"
#include "../ir/PointerSet.h"
#include "../ir/Visitor.h"

namespace ICR {

class UsedTemps : public AllVisitor {
public:
    // Complete when the constructor returns.
    explicit UsedTemps(SUBPROG* s);
    ~UsedTemps() override = default;

    // Whether some statement uses `t` (a buffer counts as a temporary).
    bool uses(const TEMP* t) const { return own.holds(t) ? used[t->getId()] != 0 : others.contains(t); }
    // Every call of the subprogram, once for each place the statements
    // hold it (a node shared by two trees comes twice).
    const std::vector<CALL*>& getCalls() const { return calls; }

    void visit(CALL* n) override;
    void visit(TEMP* n) override;
    void visit(BUF_TEMP* n) override;
    using AllVisitor::visit;

private:
    void note(TEMP* t);
    void noteOther(TEMP* t);

    IdIndex<TEMP> own;
    std::vector<char> used; // by id, for the temporaries `own` holds
    PointerSet<TreeBase> others;
    std::vector<CALL*> calls;
};

} // namespace ICR

// Records every temporary, call and label of one subprogram in a map owned
// by the caller. The emitters use it to declare only the temporaries that
// are used and to size the outgoing argument area.
#pragma once

#include <map>

#include "../ir/Export.h"
#include "../ir/PointerSet.h"
#include "../ir/Visitor.h"

namespace ICR {

class VORNICR_API UsedNodes : public AllVisitor {
public:
    using NodeMap = std::map<TreeBase*, NodeType>;

    // The map is complete when the constructor returns.
    UsedNodes(TreeBase* root, NodeMap* used);
    ~UsedNodes() override = default;

    void visit(SUBPROG* n) override;
    void visit(LABEL* n) override;
    void visit(CALL* n) override;
    void visit(TEMP* n) override;
    void visit(BUF_TEMP* n) override;
    using AllVisitor::visit;

private:
    void enter(TreeBase* n, NodeType role);

    NodeMap* used;
    // The nodes entered so far: a temporary is met at each of its uses,
    // and asking the map again each time would search it.
    PointerSet<TreeBase> entered;
    // Where the next new entry most likely goes.
    NodeMap::iterator nextHint;
};

} // namespace ICR

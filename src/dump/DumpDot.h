// Draws one subprogram as a Graphviz DOT graph: every node becomes a record,
// grouped by kind into coloured subgraphs, and parent-child links become
// edges. Each run also prints a table of node counts on standard output.
#pragma once

#include <array>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "../ir/Export.h"
#include "../ir/Diagnostics.h"
#include "../ir/Visitor.h"

namespace ICR {

class VORNICR_API DumpDot : public AllVisitor {
public:
    // Writes the whole graph of `root`, which must be a SUBPROG, to `out`
    // and its statistics block to `stats`.
    DumpDot(TreeBase* root, std::ostream& out, std::ostream& stats = diagnosticStream());
    ~DumpDot() override = default;

    ICR_OVERRIDE_ALL_VISITS
    void afterSeq(SEQ* n) override;

private:
    void collect(TreeBase* n);

    void writeStatistics();
    void writeHead();
    void writeSubgraph(NodeType kind);
    void writeRecord(TreeBase* n);
    void writeEdges();

    std::array<std::vector<TreeBase*>, NODETYPE_COUNT> nodeLists;
    TreeBase* root;
    std::ostream& out;
    std::ostream& stats;
    // Nodes shared between statements (constants, names, temporaries,
    // labels) that are already in their list.
    std::unordered_set<TreeBase*> sharedSeen;
};

} // namespace ICR

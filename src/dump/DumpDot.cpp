/*
 * Writes a subprogram's tree as a Graphviz digraph, and its node counts to a second stream.
 * Constructing a DumpDot does the whole job: the visitor walk first sorts the nodes into
 * nodeLists, one list per node type, and the output steps then read those lists. The kinds table
 * gives each node type its colour, its label text and its edge writer, so the output loops need no
 * switch on the type. Nodes are named by their addresses, which ties the records to the edges.
 * Records have to be written before edges, because dot gives a node its attributes where it is
 * first mentioned.
 */
#include "DumpDot.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "../ir/Diagnostics.h"

namespace ICR {

namespace {

// Edge endings, each closing the statement and its line. Blue marks the first of two children
// (left operand, destination, true branch) and red the second; the bold pair is for SEQ.
const char* const kBlue = " [color=blue];\n";
const char* const kRed = " [color=red];\n";
const char* const kBoldBlue = " [color=blue, style=bold];\n";
const char* const kBoldRed = " [color=red, style=bold];\n";
const char* const kPlain = ";\n";
// A jump's edges share one line with whatever edge comes next.
const char* const kJoined = ";";

const std::string kStars(60, '*');

// Inside a record label braces, bars and angle brackets would start new
// fields, and in any quoted text a quote or backslash would end or bend the
// string; control bytes (a NUL character constant, say) would break the
// reader. They are written so that dot shows them as they are.
const char* const kRecordSpecials = "{}|<>\"\\";
const char* const kQuoteSpecials = "\"\\";

// Copies `length` bytes, so a NUL inside the text is handled like other control bytes and does not
// end it. Bytes from 0x80 up pass through unchanged, which keeps UTF-8 sequences whole.
void writeText(std::ostream& out, const char* text, size_t length, const char* specials) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // strchr also matches the terminator of `specials`, so without the test for 0 a NUL would
        // be written raw after a backslash instead of in octal.
        if (c != 0 && std::strchr(specials, c)) {
            out << '\\' << text[i];
        } else if (c < 0x20 || c == 0x7f) {
            // Two backslashes, which dot shows as one, then three octal digits: 0x7f gives 1, 7, 7
            // and is shown as \177. The array has no terminator, hence write() with its size.
            const char octal[] = {'\\', '\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)),
                                  char('0' + (c & 7))};
            out.write(octal, sizeof octal);
        } else {
            out << text[i];
        }
    }
}

void writeRecordText(std::ostream& out, const ArenaString& text) {
    writeText(out, text.data(), text.size(), kRecordSpecials);
}

// The node identifier: the address as an unsigned number.
struct Id {
    const TreeBase* node;
};
// Records and edges both print node identifiers through this operator; the two must agree or an
// edge would lead to a different node.
std::ostream& operator<<(std::ostream& out, const Id& id) {
    return out << reinterpret_cast<uintptr_t>(id.node);
}

// Kinds that the walk may reach more than once as the same object; collect keeps the first
// encounter of each and drops the rest.
bool isShared(NodeType t) {
    return t == NODE_CONST || t == NODE_NAME || t == NODE_TEMP || t == NODE_BUF_TEMP ||
           t == NODE_LABEL;
}

// ------------------------------------------------------------ record content

void typeOpen(std::ostream& out, TreeBase* n) {
    out << " | (" << dataTypeName(static_cast<ExprBase*>(n)->getDataType());
}

void binopContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << " / " << binopKindName(static_cast<BINOP*>(n)->getOp()) << ")";
}

void callContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << " / ";
    writeRecordText(out, static_cast<CALL*>(n)->getFunctionName());
    out << ")";
}

// A POINTER constant shows its text, or its address as a number; the null
// address as the C text of a null pointer.
void constValue(std::ostream& out, CONST* c) {
    long long v = c->getIValue();
    switch (c->getDataType()) {
    case CHAR_U: {
        // Shown as a character, not a number, so it needs escaping: 124 is a bar and comes out as
        // \| rather than starting a new field.
        const char byte = static_cast<char>(v & 0xff);
        writeText(out, &byte, 1, kRecordSpecials);
        break;
    }
    // The cast drops the sign extension of the 64-bit value: a stored -1 prints as 4294967295.
    case INT_U: out << static_cast<uint32_t>(v); break;
    case INT64_U: out << static_cast<unsigned long long>(v); break;
    case CHAR_S:
    case INT_S:
    case INT64_S: out << v; break;
    case FLOAT: out << static_cast<float>(c->getFValue()); break;
    case DOUBLE: out << c->getFValue(); break;
    case POINTER: {
        if (const char* text = c->getPointerText()) writeText(out, text, std::strlen(text), kRecordSpecials);
        else if (v != 0) out << static_cast<unsigned long long>(v);
        else out << "(char *)0";
        break;
    }
    default: break;
    }
}

void constContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << " / ";
    constValue(out, static_cast<CONST*>(n));
    out << ")";
}

void memContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << ")";
}

void nameContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << " / " << static_cast<NAME*>(n)->getId() << ")";
}

void unopContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << " / " << unopKindName(static_cast<UNOP*>(n)->getOp()) << ")";
}

void labelContent(std::ostream& out, TreeBase* n) { out << " | " << static_cast<LABEL*>(n)->getId(); }

// Opens its own parenthesis with the return type instead of calling typeOpen, which reads the data
// type of an ExprBase.
void subprogContent(std::ostream& out, TreeBase* n) {
    auto* s = static_cast<SUBPROG*>(n);
    out << " | (" << dataTypeName(s->getReturnType()) << " / ";
    writeRecordText(out, s->getName());
    out << ")";
}

void tempContent(std::ostream& out, TreeBase* n) {
    typeOpen(out, n);
    out << " / " << static_cast<TEMP*>(n)->getId() << ")";
}

void bufTempContent(std::ostream& out, TreeBase* n) {
    auto* b = static_cast<BUF_TEMP*>(n);
    typeOpen(out, n);
    out << " / " << b->getId() << " / " << b->getArraySize() << ")";
}

// --------------------------------------------------------------------- edges

void edge(std::ostream& out, TreeBase* from, TreeBase* to, const char* ending) {
    out << "        " << Id{from} << " -> " << Id{to} << ending;
}


void binopEdges(std::ostream& out, TreeBase* n) {
    auto* b = static_cast<BINOP*>(n);
    edge(out, b, b->getLeft(), kBlue);
    edge(out, b, b->getRight(), kRed);
}

void callEdges(std::ostream& out, TreeBase* n) {
    const ArenaVector<ExprBase*>& args = static_cast<CALL*>(n)->getArgs();
    // Arguments go out last to first.
    for (auto it = args.rbegin(); it != args.rend(); ++it) edge(out, n, *it, kPlain);
}

void memEdges(std::ostream& out, TreeBase* n) { edge(out, n, static_cast<MEM*>(n)->getExpr(), kPlain); }

void nameEdges(std::ostream& out, TreeBase* n) {
    for (ExprBase* e : static_cast<NAME*>(n)->getList()) edge(out, n, e, kPlain);
}

void unopEdges(std::ostream& out, TreeBase* n) { edge(out, n, static_cast<UNOP*>(n)->getExpr(), kPlain); }

// Both colours occur twice here: blue for the left operand and the true target, red for the right
// operand and the false target, which may be absent.
void cjumpEdges(std::ostream& out, TreeBase* n) {
    auto* c = static_cast<CJUMP*>(n);
    edge(out, c, c->getLeft(), kBlue);
    edge(out, c, c->getRight(), kRed);
    edge(out, c, c->getIfTrue(), kBlue);
    if (c->getIfFalse()) edge(out, c, c->getIfFalse(), kRed);
}

void expEdges(std::ostream& out, TreeBase* n) { edge(out, n, static_cast<EXP*>(n)->getExpr(), kPlain); }

void jumpEdges(std::ostream& out, TreeBase* n) {
    auto* j = static_cast<JUMP*>(n);
    if (j->getExpr()) edge(out, j, j->getExpr(), kJoined);
    if (j->getTarget()) edge(out, j, j->getTarget(), kJoined);
}

// Links the label to its first statement alone; the later ones get no edge from here.
void labelEdges(std::ostream& out, TreeBase* n) {
    auto* l = static_cast<LABEL*>(n);
    if (l->containsStmts() && !l->getStmts().empty()) edge(out, l, l->getStmts().front(), kPlain);
}

void moveEdges(std::ostream& out, TreeBase* n) {
    auto* m = static_cast<MOVE*>(n);
    edge(out, m, m->getDst(), kBlue);
    edge(out, m, m->getSrc(), kRed);
}

void seqEdges(std::ostream& out, TreeBase* n) {
    auto* s = static_cast<SEQ*>(n);
    if (s->getLeft()) edge(out, s, s->getLeft(), kBoldBlue);
    if (s->getRight()) edge(out, s, s->getRight(), kBoldRed);
}

void subprogEdges(std::ostream& out, TreeBase* n) {
    auto* s = static_cast<SUBPROG*>(n);
    if (s->getStartLabel()) edge(out, s, s->getStartLabel(), kPlain);
    if (s->getReturnLabel()) edge(out, s, s->getReturnLabel(), kPlain);
    if (s->getReturnTemp()) edge(out, s, s->getReturnTemp(), kPlain);
}

// What a kind needs to be drawn, indexed by NodeType.
struct Kind {
    const char* colour;
    bool subgraph;
    void (*content)(std::ostream&, TreeBase*); // after the kind's name
    void (*edges)(std::ostream&, TreeBase*);
};

// Entries are matched by position, so their order must follow NodeType exactly. A null `content`
// leaves just the kind's name in the record, and a null `edges` makes writeEdges skip the kind.
// TEMP has no subgraph of its own, yet its colour is used when the SUBPROG subgraph lists the
// temporaries.
const Kind kinds[NODETYPE_COUNT] = {
    /* TREE_BASE */ {nullptr, false, nullptr, nullptr},
    /* EXPR_BASE */ {nullptr, false, nullptr, nullptr},
    /* BINOP     */ {"pink", true, binopContent, binopEdges},
    /* BUF_TEMP  */ {"orange", false, bufTempContent, nullptr},
    /* CALL      */ {"beige", true, callContent, callEdges},
    /* CONST     */ {"khaki", true, constContent, nullptr},
    /* MEM       */ {"gold", true, memContent, memEdges},
    /* NAME      */ {"greenyellow", true, nameContent, nameEdges},
    /* TEMP      */ {"yellow", false, tempContent, nullptr},
    /* UNOP      */ {"violet", true, unopContent, unopEdges},
    /* STMT_BASE */ {nullptr, false, nullptr, nullptr},
    /* CJUMP     */ {"green", true, nullptr, cjumpEdges},
    /* EXP       */ {"palegreen", true, nullptr, expEdges},
    /* JUMP      */ {"mintcream", true, nullptr, jumpEdges},
    /* LABEL     */ {"cyan", true, labelContent, labelEdges},
    /* MOVE      */ {"indigo", true, nullptr, moveEdges},
    /* SEQ       */ {"magenta", true, nullptr, seqEdges},
    /* SUBPROG   */ {"skyblue", true, subprogContent, subprogEdges},
    /* NOP       */ {"black", false, nullptr, nullptr},
};

} // namespace

// The base is given no root: the collecting walk below needs this object's
// own visits.
DumpDot::DumpDot(TreeBase* root, std::ostream& out, std::ostream& stats)
    : AllVisitor(nullptr), root(root), out(out), stats(stats) {
    // Fills nodeLists, which every later step reads. The root must be a SUBPROG: writeStatistics
    // casts it to one, and writeHead takes the front of the SUBPROG list without checking that it
    // is non-empty.
    root->accept(this);
    writeStatistics();
    writeHead();
    for (int k = 0; k < NODETYPE_COUNT; ++k)
        if (kinds[k].subgraph) writeSubgraph(static_cast<NodeType>(k));
    writeEdges();
    out << "}\n";
}

// ---------------------------------------------------------------- collection
// Each node is listed after its subtree, so lists hold nodes in the order
// their subtrees are finished.

void DumpDot::collect(TreeBase* n) {
    NodeType t = n->getNodeType();
    // insert reports false for a node already in the set, so a TEMP used three times is listed,
    // counted and given its edges once. Other kinds are added at each visit.
    if (isShared(t) && !sharedSeen.insert(n).second) return;
    nodeLists[t].push_back(n);
}

void DumpDot::visit(UNOP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(TEMP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(SUBPROG* n) { AllVisitor::visit(n); collect(n); }
// Not collected here, unlike the other kinds: afterSeq does that, and since collect does not
// filter SEQ nodes, doing both would list one twice.
void DumpDot::visit(SEQ* n) { AllVisitor::visit(n); }
void DumpDot::afterSeq(SEQ* n) { collect(n); }
void DumpDot::visit(NAME* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(NOP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(MOVE* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(MEM* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(LABEL* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(JUMP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(EXP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(CONST* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(CJUMP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(CALL* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(BUF_TEMP* n) { AllVisitor::visit(n); collect(n); }
void DumpDot::visit(BINOP* n) { AllVisitor::visit(n); collect(n); }

// ------------------------------------------------------------------- output

// Never to standard output, which may be where the graph goes.
void DumpDot::writeStatistics() {
    std::ostream& o = stats;
    o << "ICR Statictics for SUBPROG " << static_cast<SUBPROG*>(root)->getName() << "\n" << kStars << "\n";
    o << "Size of subprogs is " << nodeLists[NODE_SUBPROG].size() << "\n";
    size_t total = 0;
    // Starts past the two abstract kinds at the front of the table and skips STMT_BASE, so the
    // total covers concrete nodes. Shared kinds count distinct nodes, not uses.
    for (int k = NODE_BINOP; k < NODETYPE_COUNT; ++k) {
        if (k == NODE_STMT_BASE) continue;
        o << "Total " << nodeTypeName(k) << " Nodes: " << nodeLists[k].size() << "\n";
        total += nodeLists[k].size();
    }
    o << "Total ICR Nodes: " << total << "\n" << kStars << "\n" << std::flush;
}

void DumpDot::writeHead() {
    out << "digraph ICR {\n"
        << "    graph [fontname=\"Helvetica\", fontsize=20, label = \"";
    const ArenaString& name = static_cast<SUBPROG*>(nodeLists[NODE_SUBPROG].front())->getName();
    // A graph label is an ordinary quoted string, not a record, so braces, bars and angle brackets
    // stay as they are and only quotes and backslashes are escaped.
    writeText(out, name.data(), name.size(), kQuoteSpecials);
    out << "\"]\n";
}

// A kind with no nodes gets no subgraph. The `node` line sets defaults for the nodes first named
// after it within these braces.
void DumpDot::writeSubgraph(NodeType kind) {
    const std::vector<TreeBase*>& nodes = nodeLists[kind];
    if (nodes.empty()) return;
    out << "    subgraph " << nodeTypeName(kind) << "Type {\n"
        << "        node [color=" << kinds[kind].colour << ", shape=record];\n";
    for (TreeBase* n : nodes) writeRecord(n);
    if (kind == NODE_SUBPROG) {
        // The temporaries come from the subprogram's own list, not from nodeLists, so one that the
        // walk never reached is drawn too although the statistics leave it out. The second `node`
        // line switches the colour for them.
        const SUBPROG::TempList& temps = static_cast<SUBPROG*>(nodes.front())->getAllTemps();
        if (!temps.empty()) out << "        node [color=" << kinds[NODE_TEMP].colour << ", shape=record];\n";
        for (TEMP* t : temps) writeRecord(t);
    }
    out << "    }\n";
}

void DumpDot::writeRecord(TreeBase* n) {
    const Kind& kind = kinds[n->getNodeType()];
    // Sets the default label and then names the node, which takes that default as it is created. A
    // BINOP's label has the form {kind | (type / operator)}; the outer braces turn the record's
    // fields from side by side to stacked.
    out << "        node [label = \"{" << nodeTypeName(n->getNodeType());
    if (kind.content) kind.content(out, n);
    out << "}\"];\n"
        << "        " << Id{n} << ";\n";
}

// Must follow all the subgraphs: an edge that named a node before its record would create it
// without its label and colour, and later defaults would not change it.
void DumpDot::writeEdges() {
    out << "    subgraph conections {\n";
    for (int k = 0; k < NODETYPE_COUNT; ++k) {
        if (!kinds[k].edges) continue;
        for (TreeBase* n : nodeLists[k]) kinds[k].edges(out, n);
    }
    out << "    }\n";
}

} // namespace ICR

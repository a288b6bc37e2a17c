/*
 * Checks the Graphviz text and the node statistics that DumpDot writes for a subprogram. The
 * helpers id, record and edge rebuild the expected text from node addresses, so expectations can
 * be compared exactly although addresses change from run to run. dump() runs DumpDot once and
 * returns the graph and the statistics separately, since they go to different streams. Small units
 * are built by hand in the tests, while Rich supplies one larger subprogram whose nodes the edge,
 * record and sharing tests look up again. The last test hands the text to the real dot program.
 */
#include "dump/DumpDot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <sstream>

#include "TestSupport.h"
#include "VornICR.h"

using namespace ICR;
using TestSupport::captureStdout;

namespace {

// What `action` writes to the diagnostic stream (the statistics); nothing
// may reach standard output.
std::string captureDiagnostics(const std::function<void()>& action) {
    std::ostringstream diagnostics;
    // The diagnostic stream is a global setting and points at a local here, so it has to be reset
    // before this function returns, or later diagnostics would go to a destroyed stream.
    setDiagnosticStream(&diagnostics);
    EXPECT_EQ(captureStdout(action), "");
    setDiagnosticStream(nullptr);
    return diagnostics.str();
}

// A node is identified in the graph by its address in decimal, not in the hexadecimal form a
// stream gives a pointer.
std::string id(const TreeBase* n) { return std::to_string(reinterpret_cast<uintptr_t>(n)); }

// In dot, a node [label = ...] line sets the default for nodes created after it, so the label line
// has to stand directly before the node's own line. The content is inserted as it is; callers pass
// it already escaped.
std::string record(const TreeBase* n, const std::string& content) {
    return "        node [label = \"{" + content + "}\"];\n        " + id(n) + ";\n";
}

// The ending can be replaced because CJUMP edges carry a colour before the line ends and JUMP
// edges have no newline.
std::string edge(const TreeBase* from, const TreeBase* to, const std::string& ending = ";\n") {
    return "        " + id(from) + " -> " + id(to) + ending;
}

// The search resumes one character after each hit, so overlapping occurrences count separately:
// "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

struct Dumped {
    std::string dot;
    std::string stats;
};

Dumped dump(SUBPROG* s) {
    Dumped d;
    std::ostringstream out;
    // The graph object lives just inside the lambda, so both the text and the statistics are
    // complete before they are read.
    d.stats = captureDiagnostics([&] { DumpDot graph(s, out); });
    d.dot = out.str();
    return d;
}

class DumpDotTest : public ::testing::Test {
protected:
    DumpDotTest() : unit(false, false, true) { MemMgr::init(); }
    ICR_file unit;
};

TEST_F(DumpDotTest, WorkedExampleTextAndStatistics) {
    SUBPROG* f = unit.createSubprog(VOID, "f", false);
    CALL* c = new CALL(INT_S, "g");
    EXP* e = new EXP(c);
    LABEL* l0 = f->getStartLabel();
    LABEL* l1 = f->getReturnLabel();
    // The return label stays empty. That leaves one CALL, one EXP, two LABELs and the SUBPROG, the
    // total of 5 expected in the statistics.
    l0->addStmt(e);

    Dumped d = dump(f);
    // Edges come out children first: the EXP's edge to its CALL, then the label's edge to the EXP,
    // and the subprogram's own edges last. A VOID subprogram has no edge to a return temporary.
    EXPECT_EQ(d.dot,
              "digraph ICR {\n"
              "    graph [fontname=\"Helvetica\", fontsize=20, label = \"f\"]\n"
              "    subgraph CALLType {\n"
              "        node [color=beige, shape=record];\n" +
                  record(c, "CALL | (INT_S / g)") +
                  "    }\n"
                  "    subgraph EXPType {\n"
                  "        node [color=palegreen, shape=record];\n" +
                  record(e, "EXP") +
                  "    }\n"
                  "    subgraph LABELType {\n"
                  "        node [color=cyan, shape=record];\n" +
                  record(l0, "LABEL | 0") + record(l1, "LABEL | 1") +
                  "    }\n"
                  "    subgraph SUBPROGType {\n"
                  "        node [color=skyblue, shape=record];\n" +
                  record(f, "SUBPROG | (VOID / f)") +
                  "    }\n"
                  "    subgraph conections {\n" +
                  edge(e, c) + edge(l0, e) + edge(f, l0) + edge(f, l1) +
                  "    }\n"
                  "}\n");

    const std::string stars(60, '*');
    // The statistics list every kind, even with a count of 0, whereas the graph leaves out the
    // subgraphs of kinds that do not occur.
    EXPECT_EQ(d.stats, "ICR Statictics for SUBPROG f\n" + stars + "\n" +
                           "Size of subprogs is 1\n"
                           "Total BINOP Nodes: 0\n"
                           "Total BUF_TEMP Nodes: 0\n"
                           "Total CALL Nodes: 1\n"
                           "Total CONST Nodes: 0\n"
                           "Total MEM Nodes: 0\n"
                           "Total NAME Nodes: 0\n"
                           "Total TEMP Nodes: 0\n"
                           "Total UNOP Nodes: 0\n"
                           "Total CJUMP Nodes: 0\n"
                           "Total EXP Nodes: 1\n"
                           "Total JUMP Nodes: 0\n"
                           "Total LABEL Nodes: 2\n"
                           "Total MOVE Nodes: 0\n"
                           "Total SEQ Nodes: 0\n"
                           "Total SUBPROG Nodes: 1\n"
                           "Total NOP Nodes: 0\n"
                           "Total ICR Nodes: 5\n" +
                           stars + "\n");
}

// int rich(int a, int b) with every node kind, shared constants and
// temporaries, both jump forms, a SEQ and a NOP.
struct Rich {
    // The order of creation fixes the ids that the record test expects: the return temporary is 0,
    // then a, b, x, buf and fp are 1 to 5. The start and return labels are 0 and 1, so l2 and l3
    // match their numbers. Moving or adding a getTemp call shifts the expected text.
    explicit Rich(ICR_file& unit) {
        f = unit.createSubprog(INT_S, "rich", true);
        a = f->getArgTemp(INT_S);
        b = f->getArgTemp(INT_S);
        x = f->getTemp(INT_S, 0, IN_USE_TEMP);
        // The nonzero size makes this a BUF_TEMP, which the cast relies on; the calls with size 0
        // give plain temporaries.
        buf = static_cast<BUF_TEMP*>(f->getTemp(POINTER, 16, IN_USE_TEMP));
        fp = f->getTemp(POINTER, 0, IN_USE_TEMP);
        l2 = f->createNewLabel(REGULAR_LABEL);
        l3 = f->createNewLabel(REGULAR_LABEL);
        k = new CONST(7);
        sum = new BINOP(INT_S, PLUS, new MEM(INT_S, buf), k);
        call = new CALL(INT_S, "h", {a, new UNOP(INT_S, NEG, b), f->getName(STRINGLIT_REF, "s")});
        LABEL* l0 = f->getStartLabel();
        l0->addStmt(new MOVE(x, sum));
        l0->addStmt(new MOVE(b, sum));  // the same BINOP node a second time
        l0->addStmt(new EXP(call));
        l0->addStmt(new SEQ(new MOVE(new MEM(INT_S, new BINOP(INT_S, PLUS, buf, k)), x), new NOP()));
        l0->addStmt(new CJUMP(LT, x, k, l2, l3));
        l2->addStmt(new MOVE(f->getReturnTemp(), new CALL(INT_S, fp, {x})));
        jump = new JUMP(f->getReturnLabel());
        l2->addStmt(jump);
        // There is no false target, so control falls through to the next statement when a differs
        // from 7.
        oneWay = new CJUMP(EQ, a, k, f->getReturnLabel(), nullptr);
        l3->addStmt(new EXP(f->getName(std::list<ExprBase*>{k, new CONST(8)})));
        l3->addStmt(oneWay);
        // Jumps through a NAME that refers to the label, unlike the jump in l2, which holds the
        // label directly.
        l3->addStmt(new JUMP(f->getName(f->getReturnLabel())));
    }
    SUBPROG* f;
    TEMP *a, *b, *x, *fp;
    BUF_TEMP* buf;
    LABEL *l2, *l3;
    CONST* k;
    BINOP* sum;
    CALL* call;
    JUMP* jump;
    CJUMP* oneWay;
};

TEST_F(DumpDotTest, SharedNodesOnceOtherNodesPerVisit) {
    Rich r(unit);
    Dumped d = dump(r.f);
    // The eight spaces before the id and the semicolon after it match a node's own line but not
    // its edges: a source is followed by an arrow, and a target has a single space before it.
    EXPECT_EQ(count(d.dot, "        " + id(r.k) + ";\n"), 1u) << "a constant used four times";
    EXPECT_EQ(count(d.dot, "        " + id(r.x) + ";\n"), 1u);
    EXPECT_EQ(count(d.dot, record(r.sum, "BINOP | (INT_S / PLUS)")), 2u) << "a BINOP reached twice";
    EXPECT_NE(d.stats.find("Total CONST Nodes: 2\n"), std::string::npos);
    // sum is counted at each of its two visits and the address inside the SEQ once, which makes 3.
    // The constants are 7 and 8, and 7 counts once however often it is used.
    EXPECT_NE(d.stats.find("Total BINOP Nodes: 3\n"), std::string::npos);
    EXPECT_EQ(d.dot.find("subgraph NOPType"), std::string::npos) << "NOPs are not drawn";
    EXPECT_EQ(d.dot.find("subgraph TEMPType"), std::string::npos);
    EXPECT_EQ(d.dot.find("subgraph BUF_TEMPType"), std::string::npos);
    // The newline in front ties each match to the start of a line.
    EXPECT_EQ(count(d.stats, "\nTotal "), 17u) << "sixteen kinds and the sum";
}

TEST_F(DumpDotTest, EdgesOfEachKind) {
    Rich r(unit);
    Dumped d = dump(r.f);
    const auto& args = r.call->getArgs();
    // Arguments last first; a jump's edge leaves its line open.
    EXPECT_NE(d.dot.find(edge(r.call, args[2]) + edge(r.call, args[1]) + edge(r.call, args[0])),
              std::string::npos);
    // With no newline after the jump's semicolon, the indentation of the next edge follows on the
    // same line, which is what the eight spaces at the end match.
    EXPECT_NE(d.dot.find(edge(r.jump, r.f->getReturnLabel(), ";") + "        "), std::string::npos);
    // The left operand is blue, the right one red and the true target blue again. The missing
    // false target adds no edge, hence the count of three below.
    EXPECT_NE(d.dot.find(edge(r.oneWay, r.a, " [color=blue];\n") + edge(r.oneWay, r.k, " [color=red];\n") +
                         edge(r.oneWay, r.f->getReturnLabel(), " [color=blue];\n")),
              std::string::npos);
    EXPECT_EQ(count(d.dot, "        " + id(r.oneWay) + " -> "), 3u)
        << "a one-way CJUMP writes three edges";
    // The subprogram's edges close the graph. The third one, to the return temporary, is there
    // because this subprogram returns INT_S.
    EXPECT_NE(d.dot.find(edge(r.f, r.f->getStartLabel()) + edge(r.f, r.f->getReturnLabel()) +
                         edge(r.f, r.f->getReturnTemp()) + "    }\n}\n"),
              std::string::npos);
    // The temporary fp still has a record of its own; what is missing is the edge from the CALL
    // that goes through it.
    EXPECT_EQ(d.dot.find(" -> " + id(r.fp)), std::string::npos) << "no edge to a function pointer";
}

TEST_F(DumpDotTest, RecordContents) {
    Rich r(unit);
    Dumped d = dump(r.f);
    // Temporaries have no subgraph of their own. Their records follow the subprogram's inside its
    // subgraph, after a line that switches the colour to yellow, and the text runs on to the start
    // of the edges so that an extra temporary would be noticed.
    const std::string temps = "        node [color=yellow, shape=record];\n" +
                              record(r.f->getReturnTemp(), "TEMP | (INT_S / 0)") +
                              record(r.a, "TEMP | (INT_S / 1)") + record(r.b, "TEMP | (INT_S / 2)") +
                              record(r.x, "TEMP | (INT_S / 3)") +
                              record(r.buf, "BUF_TEMP | (POINTER / 4 / 16)") +
                              record(r.fp, "TEMP | (POINTER / 5)") + "    }\n    subgraph conections";
    EXPECT_NE(d.dot.find(record(r.f, "SUBPROG | (INT_S / rich)") + temps), std::string::npos);
    EXPECT_NE(d.dot.find("\"{CALL | (INT_S / )}\""), std::string::npos) << "call through a pointer";
    // The quotes and braces around the content make the whole label match, so "JUMP" is not
    // satisfied by a CJUMP record.
    for (const char* content : {"UNOP | (INT_S / NEG)", "MEM | (INT_S)", "NAME | (POINTER / 0)",
                                "NAME | (POINTER / 1)", "LABEL | 3", "CJUMP", "SEQ", "MOVE", "JUMP"})
        EXPECT_NE(d.dot.find(std::string("\"{") + content + "}\""), std::string::npos) << content;
}

// Characters that would break a record or the quoted string are escaped;
// ordinary ones are written as they are.
TEST_F(DumpDotTest, ConstantValues) {
    static const char text[] = "a|b{c}";
    struct Case {
        CONST* c;
        const char* content;
    };
    // The expected content is the text after escaping. The value 0x141 keeps just its low byte,
    // 0x41, and prints as A; -1 as INT_U prints as 4294967295. CHAR_U is written as a character
    // and CHAR_S as a number. The zero character becomes an octal escape whose backslash is itself
    // doubled for dot. A POINTER can be text, null or a plain number, each written differently,
    // and a VOID constant has no value text.
    const Case cases[] = {
        {new CONST(static_cast<unsigned char>('A')), "CHAR_U / A"},
        {new CONST(CHAR_U, 0x141LL), "CHAR_U / A"},
        {new CONST(static_cast<unsigned char>('"')), "CHAR_U / \\\""},
        {new CONST(static_cast<unsigned char>('|')), "CHAR_U / \\|"},
        {new CONST(static_cast<unsigned char>(0)), "CHAR_U / \\\\000"},
        {new CONST(INT_U, -1LL), "INT_U / 4294967295"},
        {new CONST(ULLONG_MAX), "INT64_U / 18446744073709551615"},
        {new CONST(static_cast<char>(-3)), "CHAR_S / -3"},
        {new CONST(-5), "INT_S / -5"},
        {new CONST(LLONG_MIN), "INT64_S / -9223372036854775808"},
        {new CONST(0.1f), "FLOAT / 0.1"},
        {new CONST(2.5), "DOUBLE / 2.5"},
        {new CONST(const_cast<char*>(text)), "POINTER / a\\|b\\{c\\}"},
        {new CONST(static_cast<void*>(nullptr)), "POINTER / (char *)0"},
        {new CONST(POINTER, 4096LL), "POINTER / 4096"},
        {new CONST(VOID, 9LL), "VOID / "},
    };
    SUBPROG* f = unit.createSubprog(VOID, "consts", false);
    // A label takes statements, so each constant is wrapped in an EXP to be reached by the dump.
    for (const Case& c : cases) f->getStartLabel()->addStmt(new EXP(c.c));
    Dumped d = dump(f);
    for (const Case& c : cases)
        EXPECT_NE(d.dot.find(record(c.c, std::string("CONST | (") + c.content + ")")), std::string::npos)
            << c.content;
}

TEST_F(DumpDotTest, UnitDumpsEverySubprogramInOrder) {
    std::ostringstream none;
    // A unit without subprograms still reports success, and writes neither a graph nor statistics.
    EXPECT_EQ(captureDiagnostics([&] { EXPECT_TRUE(unit.dumpDot(none)); }), "");
    EXPECT_EQ(none.str(), "");

    SUBPROG* first = unit.createSubprog(VOID, "first", false);
    SUBPROG* second = unit.createSubprog(VOID, "second", false);
    std::ostringstream both;
    std::string stats = captureDiagnostics([&] { unit.dumpDot(both); });
    // Dumping each subprogram again has to give the same text, so a dump must leave nothing behind
    // in the nodes, such as a visited mark, that changes the next one. The ids agree because the
    // nodes are the same objects.
    EXPECT_EQ(both.str(), dump(first).dot + dump(second).dot);
    EXPECT_EQ(count(both.str(), "digraph ICR {\n"), 2u);
    EXPECT_LT(stats.find("SUBPROG first\n"), stats.find("SUBPROG second\n"));
    EXPECT_EQ(both.str().find("subgraph BINOPType"), std::string::npos) << "no empty subgraphs";
}

// What dot itself makes of the text: it must render without a complaint.
TEST_F(DumpDotTest, GraphvizRendersTheGraph) {
    // A missing dot program fails the test instead of skipping it. GTEST_FAIL returns from the
    // test, so nothing below runs without the tool.
    if (TestSupport::runCommand("command -v dot").status != 0)
        GTEST_FAIL() << "Graphviz dot is missing: run scripts/deps.sh";
    Rich r(unit);
    SUBPROG* f = r.f;
    // These go after the jump that ends l3, where they would not be executed, but the dump still
    // walks them. They put quotes, angle brackets, braces, a trailing backslash and a zero
    // character through dot's own parser.
    for (CONST* odd : {new CONST(static_cast<unsigned char>('"')), new CONST(static_cast<unsigned char>(0)),
                       new CONST(const_cast<char*>("x <y> {z} \"q\" \\"))})
        r.l3->addStmt(new EXP(odd));
    // The odd shapes of this unit are more than the Verifier accepts, so
    // the dump runs on the subprogram directly.
    std::string dot = dump(f).dot;
    std::string path = TestSupport::writeTempFile(dot, ".dot");
    std::string svg = TestSupport::tempPath(".svg");
    // Standard error is merged into the output because dot can warn and still exit with status 0;
    // the empty output expected below catches that case.
    TestSupport::CommandResult result = TestSupport::runCommand(
        "dot -Tsvg -o " + TestSupport::shellQuote(svg) + " " + TestSupport::shellQuote(path) + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "") << dot;
    EXPECT_NE(TestSupport::readFile(svg).find("<svg"), std::string::npos);
    EXPECT_NE(TestSupport::readFile(svg).find(f->getName().c_str()), std::string::npos);
}

} // namespace

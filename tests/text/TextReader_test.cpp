// Bad inputs and their exact diagnostics, and what the reader builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "RandomProgram.h"
#include "TestSupport.h"
#include "VornICR.h"

namespace ICR {
namespace {

// The diagnostics of reading `text` as "in.icr", one per line.
std::string diagnosticsOf(const std::string& text) {
    // Starts empty for each call, so whatever it holds afterwards came from this one reading.
    std::vector<TextDiagnostic> diags;
    auto unit = TextReader::read(text, "in.icr", diags);
    std::string out;
    // Each diagnostic gets its own line, in the order the reader reported them. A text with two
    // findings therefore gives two lines, and both must match.
    for (auto& d : diags) out += d.text() + "\n";
    // A reading has to end in exactly one of two ways: a unit and no diagnostics, or no unit and
    // at least one. If both or neither come back, this line or the next adds a sentence that no
    // expected message contains, so the caller's comparison fails even where the diagnostics
    // themselves were right.
    if (unit && !diags.empty()) out += "unit despite diagnostics\n";
    if (!unit && diags.empty()) out += "no unit and no diagnostic\n";
    return out;
}

// For texts that must be readable. Each diagnostic becomes a non-fatal failure, so all of them
// show up in one run, and the result can still be null. Callers check it with ASSERT_TRUE before
// they dereference it.
std::unique_ptr<ICR_file> readOk(const std::string& text) {
    std::vector<TextDiagnostic> diags;
    auto unit = TextReader::read(text, "in.icr", diags);
    for (auto& d : diags) ADD_FAILURE() << d.text();
    return unit;
}

// One refused text with the diagnostic it must give. Positions are line:column, both counted from
// 1: "(unit" has five characters, so its missing bracket is reported at 1:6, just past the last
// one.
struct BadInput {
    const char* text;
    // The test adds the leading file name and the final line break, once per case. A case with two
    // diagnostics has to spell out the line break and the second "in.icr:" itself, as the last
    // entry of the table does for its two NOPs at 1:60 and 1:66.
    const char* message; // what follows "in.icr:"
};

// Each line wraps its body in a VOID subprogram "f" whose start label is
// written by the case itself.
const BadInput kBadInputs[] = {
    // syntax
    {"", "1:1: error: expected (unit ...), found end of input"},
    {"(unit", "1:6: error: expected ')' closing the list opened at line 1, column 1, found end of input"},
    {"(unit))", "1:7: error: expected end of input after the unit, found ')'"},
    {"(unit) (unit)", "1:8: error: expected end of input after the unit, found (unit)"},
    {"(module)", "1:1: error: expected (unit ...), found (module)"},
    {"(unit (global ng0 STRINGLIT_REF \"a\\q\"))",
     "1:35: error: expected an escape \\\\, \\\", \\n, \\t, \\r or \\xHH, found \"\\\\q\""},
    {"(unit (global ng0 STRINGLIT_REF \"abc",
     "1:37: error: expected '\"' closing the string, found end of input"},
    {"(unit fast)", "1:7: error: expected a unit flag (gcc, asm or a target) or an item of the unit, found 'fast'"},
    {"(unit (function))",
     "1:7: error: expected (call-prototype ...), (declare ...), (global ...) or (SUBPROG ...), found (function)"},
    {"(unit (declare INT_S \"f\") \"SUBPROG\")",
     "1:27: error: expected (call-prototype ...), (declare ...), (global ...) or (SUBPROG ...), found string \"SUBPROG\""},
    // places after items that hold line breaks in strings and comments
    {"(unit (global ng0 STRINGLIT_REF \"a\nb\\x41\") ; ) (x\n  (global ng2 STRINGLIT_REF \"c\"))",
     "3:11: error: expected global name ng1 (global names are numbered in order), found ng2"},
    {"(unit (SUBPROG \"f\" VOID ; )\n  (LABEL L0 PROLOGUE_LABEL)",
     "2:28: error: expected ')' closing the list opened at line 1, column 7, found end of input"},
    {"(unit (global ng0 STRINGLIT_REF \"a\nb\") (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP \"\\x4\"))))",
     "2:54: error: expected an escape \\\\, \\\", \\n, \\t, \\r or \\xHH, found \"\\\\x4\\\"\""},
    // declared prototypes
    {"(unit (declare INT_S \"puts\" POINTER header \"a>b\"))",
     "1:44: error: expected a header name without '>' or line breaks, found \"a>b\""},
    {"(unit (declare INT_S \"f\") (declare VOID \"f\"))",
     "1:41: error: expected one declaration per function, found a second one for 'f'"},
    {"(unit (declare INT_S \"f\" INT_S vararg))",
     "1:32: error: expected a parameter's data type, variadic or header, found 'vararg'"},
    {"(unit (declare INT_S \"f\" variadic header \"h.h\" INT_S))",
     "1:48: error: expected ')' closing the declaration, found 'INT_S'"},
    // names
    {"(unit (global ng1 STRINGLIT_REF \"a\"))",
     "1:15: error: expected global name ng0 (global names are numbered in order), found ng1"},
    {"(unit (global ng0 CONST_ARRAY_REF))",
     "1:15: error: expected a constant array with at least one element, found none"},
    {"(unit (global ng0 STRINGLIT_REF \"a\") (global ng1 STRINGLIT_REF \"a\"))",
     "1:46: error: expected a name distinct from every earlier one, found ng1 equal to ng0"},
    {"(unit (global ng0 STATIC_DATA_REF (MEM INT_S ng0)))",
     "1:35: error: expected a quoted text or a (CONST ...) value, found (MEM ...)"},
    {"(unit (global ng0 STRINGLIT_REF \"a\\x00b\"))",
     "1:33: error: expected the name's text without NUL bytes, found string \"a\\x00b\""},
    {"(unit (global ng0 WORD_REF \"a\"))",
     "1:19: error: expected a name kind, found 'WORD_REF'"},
    // subprograms, temporaries, labels
    {"(unit (SUBPROG \"f\" INT_S (LABEL L0 PROLOGUE_LABEL)))",
     "1:26: error: expected the return temporary (temp t0 INT_S RETURN_TEMP) of subprogram 'f', which "
     "returns INT_S, found (LABEL ...)"},
    {"(unit (SUBPROG \"f\" INT_S (temp t0 INT_U RETURN_TEMP) (LABEL L0 PROLOGUE_LABEL)))",
     "1:32: error: expected the return temporary (temp t0 INT_S RETURN_TEMP) of subprogram 'f', found "
     "(temp t0 INT_U RETURN_TEMP ...)"},
    {"(unit (SUBPROG \"f\" VOID (temp t0 INT_S RETURN_TEMP) (LABEL L0 PROLOGUE_LABEL)))",
     "1:31: error: expected no return temporary in subprogram 'f', which returns VOID, found t0"},
    {"(unit (SUBPROG \"f\" VOID (temp t2 INT_S) (temp t1 INT_S) (LABEL L0 PROLOGUE_LABEL)))",
     "1:47: error: expected a temporary numbered t3 or above (temporaries are declared in the order of "
     "their ids), found t1"},
    {"(unit (SUBPROG \"f\" VOID (temp t0 INT_S GLOBAL_TEMP) (LABEL L0 PROLOGUE_LABEL)))",
     "1:31: error: expected REGULAR_TEMP or ARGUMENT_TEMP, found GLOBAL_TEMP, which the library never makes"},
    {"(unit (SUBPROG \"f\" VOID (buffer t0 0) (LABEL L0 PROLOGUE_LABEL)))",
     "1:36: error: expected a buffer size in bytes from 1 to 4294967294, found '0'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L2)))",
     "1:7: error: expected (LABEL L0 PROLOGUE_LABEL ...), the start label of subprogram 'f', found none"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0)))",
     "1:32: error: expected PROLOGUE_LABEL for L0, the subprogram's start label, found REGULAR_LABEL"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL) (LABEL L0)))",
     "1:58: error: expected each label once, found L0 again"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL) (LABEL L10000000)))",
     "1:58: error: expected a label (L0, L1, ...), found 'L10000000'"},
    // references: before their declaration, in the wrong subprogram
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (MOVE t1 (CONST INT_S 1))) (temp t1 INT_S)))",
     "1:56: error: expected a temporary declared in subprogram 'f' before this point, found t1"},
    {"(unit (SUBPROG \"f\" VOID (temp t0 INT_S) (LABEL L0 PROLOGUE_LABEL))"
     " (SUBPROG \"g\" VOID (LABEL L0 PROLOGUE_LABEL (MOVE t0 (CONST INT_S 1)))))",
     "1:117: error: expected a temporary declared in subprogram 'g' before this point, found t0"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (JUMP L7))))",
     "1:56: error: expected a label of subprogram 'f', found L7, which it does not declare"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP nl0))))",
     "1:55: error: expected a local name declared before this point, found nl0"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP ng0))) (global ng0 STRINGLIT_REF \"a\"))",
     "1:55: error: expected a global name declared before this point, found ng0"},
    {"(unit (global ng0 CONST_ARRAY_REF (NAME L0)))",
     "1:41: error: expected the label whose address NAME takes inside a subprogram, found L0 at unit level"},
    // statements and expressions
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (GOTO L0))))",
     "1:50: error: expected a statement: (MOVE ...), (CJUMP ...), (JUMP ...), (EXP ...), (SEQ ...) or (NOP), "
     "found (GOTO ...)"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (MOVE (FOO 1) t1))))",
     "1:56: error: expected an expression: a temporary, a name, (CONST ...), (BINOP ...), (UNOP ...), (MEM "
     "...), (CALL ...) or (NAME L...), found (FOO ...)"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (BINOP INT_S PLUS (CONST INT_S 1))))))",
     "1:88: error: expected the right operand of BINOP, found ')'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (UNOP INT_S CONV99 (CONST INT_S 1))))))",
     "1:67: error: expected a UNOP operator, found 'CONV99'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (NOP 1))))",
     "1:55: error: expected ')' ending NOP, found '1'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (CONST INT_S 1.5)))))",
     "1:68: error: expected an integer literal in -2^63 .. 2^64-1, found '1.5'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (CONST INT64_U 18446744073709551616)))))",
     "1:70: error: expected an integer literal in -2^63 .. 2^64-1, found '18446744073709551616'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (CONST DOUBLE infinity)))))",
     "1:69: error: expected a floating literal (like 1.5, -2e-3, nan or inf), found 'infinity'"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (CALL INT_S (CONST INT_S 1))))))",
     "1:67: error: expected the called function: a quoted name or a temporary, found (CONST ...)"},
    // a name that begins like one met before in the label
    {"(unit (SUBPROG \"f\" VOID (temp t1 INT_S) (LABEL L0 PROLOGUE_LABEL (MOVE t1 (BINOP INT_S PLUS t1 t1)) "
     "(MOVE t1 (BINOP INT_SPLUS t1 t1)) (JUMP L0))))",
     "1:117: error: expected a data type, found 'INT_SPLUS'"},
    {"(unit (SUBPROG \"f\" VOID (temp t1 INT_S) (LABEL L0 PROLOGUE_LABEL (MOVE t1 (BINOP INT_S PLUS t1 t1)) "
     "(MOVE t1 (BINOP INT_S PLUSt1 t1)) (JUMP L0))))",
     "1:123: error: expected a BINOP operator, found 'PLUSt1'"},
    // checks of the unit's structure (the verifier's findings)
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (CALL POINTER \"alloca\")) (JUMP L0))))",
     "1:55: error: CALL of 'alloca': expected an argument (the size), found none"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP (CALL INT_S \"g\")) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL)))",
     "1:55: error: CALL of 'g': expected a prototype of the function, found none"},
    {"(unit (global ng0 EXTERN_ADDRESS_REF \"xs\") (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (MOVE ng0 (CONST INT_S 1)) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL)))",
     "1:87: error: MOVE: expected a TEMP, BUF_TEMP, MEM, NAME or pointer conversion as destination, "
     "found the address ng0"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (CJUMP PLUS (CONST INT_S 1) (CONST INT_S 2) L0 L0))))",
     "1:50: error: CJUMP: expected a relation EQ, NE, LT, LE, GT or GE, found PLUS"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (MOVE (CONST INT_S 1) (CONST INT_S 1)) (JUMP L0))))",
     "1:50: error: MOVE: expected a TEMP, BUF_TEMP, MEM, NAME or pointer conversion as destination, found CONST"},
    {"(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (JUMP L0) (NOP) (NOP))))",
     "1:60: error: label L0: expected its jump to be its last statement, found NOP after it\n"
     "in.icr:1:66: error: label L0: expected its jump to be its last statement, found NOP after it"},
};

// Compares the whole output and not a part of it, so a changed word, a shifted column or an
// additional diagnostic each fail the case. EXPECT_EQ lets the loop go on, and one run lists all
// the cases that differ.
TEST(TextReader, BadInputsGiveExactDiagnostics) {
    for (const BadInput& c : kBadInputs) {
        // Rewinds the arena for each case. This is possible here because diagnosticsOf destroys
        // its unit before it returns, so no unit of an earlier case is still in use.
        MemMgr::init();
        EXPECT_EQ(diagnosticsOf(c.text), std::string("in.icr:") + c.message + "\n") << "input: " << c.text;
    }
}

TEST(TextReader, LinesAndColumnsCountFromOneAcrossComments) {
    MemMgr::init();
    // The first and third lines are comments: they count as lines, but the list inside the third
    // is not read as a global. On the fourth line the tab counts as a single column, which puts
    // 'fast' at 4:2.
    EXPECT_EQ(diagnosticsOf("; a comment\n(unit\n  ; (global ng0 x)\n\tfast)"),
              "in.icr:4:2: error: expected a unit flag (gcc, asm or a target) or an item of the unit, found 'fast'\n");
}

// The nesting must be stopped by a limit and end in an ordinary diagnostic. A reader that took one
// level of call stack per list could run out of stack on such a text.
TEST(TextReader, DeepNestingIsRefusedNotRecursedInto) {
    MemMgr::init();
    std::string deep = "(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (EXP ";
    // The lists are never closed, so a reader without the limit would get to the end of the text
    // and complain about that instead. The count has to stay above MAX_EXPR_DEPTH for the test to
    // mean anything.
    for (int i = 0; i < 100000; ++i) deep += "(UNOP INT_S NEG ";
    // Built from the constant, so the test keeps up when the limit is changed.
    const std::string refusal =
        "error: expected at most " + std::to_string(MAX_EXPR_DEPTH) + " nested lists, found a deeper nesting";
    // Searches for the message instead of comparing the whole text, because the reported column
    // moves with the limit.
    EXPECT_NE(diagnosticsOf(deep).find(refusal), std::string::npos);
}

TEST(TextReader, BuildsSharedTemporariesLabelsAndNamesThroughTheInterface) {
    MemMgr::init();
    // The text is deliberately uneven: temporary ids skip t2, the only local name is nl2, and L5
    // stands before the start label L0. The checks below show that ids are kept as written and
    // that references find their nodes in either direction.
    auto unit = readOk(
        "(unit gcc (global ng0 SUBPROG_REF \"ext\") (global ng1 SUBPROG_REF \"f\")\n"
        " (SUBPROG \"f\" INT_S static prototype (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)\n"
        "  (temp t3 INT_S) (buffer t4 16 AVAILABLE_TEMP) (name nl2 STATIC_DATA_REF (CONST INT_S 5))\n"
        "  (LABEL L5 (MOVE t0 t1) (JUMP L1))\n"
        "  (LABEL L0 PROLOGUE_LABEL (MOVE t3 nl2) (CJUMP LT t3 t1 L5 L1))\n"
        "  (LABEL L1 EPILOGUE_LABEL)))");
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->IsGcc());
    SUBPROG* f = unit->getSubprogs().front();
    EXPECT_TRUE(f->isStatic());
    // These are t0, t1, t3 and the buffer t4. The skipped id gets no placeholder, so from here on
    // an index in the list and an id are different things.
    ASSERT_EQ(f->getAllTemps().size(), 4u);
    auto temps = std::vector<TEMP*>(f->getAllTemps().begin(), f->getAllTemps().end());
    EXPECT_EQ(temps[2]->getId(), 3u); // t2 was skipped
    // Buffers share one list and one numbering with the plain temporaries.
    EXPECT_EQ(temps[3]->getNodeType(), NODE_BUF_TEMP);
    EXPECT_EQ(temps[3]->getState(), AVAILABLE_TEMP);
    // The freed buffer is in the pool: the interface hands it out again.
    EXPECT_EQ(f->getTemp(POINTER, 16, IN_USE_TEMP), temps[3]);
    EXPECT_EQ(f->getAllLabels().size(), 3u);
    // A new label is numbered one past the highest id read, here 5 + 1 = 6. Neither the number of
    // labels (3) nor the label read last (L1) decides it; either could lead to an id that is
    // already taken.
    EXPECT_EQ(f->createNewLabel(REGULAR_LABEL)->getId(), 6u);
    // Found as the start label although L5 comes first in the text.
    LABEL* l0 = f->getStartLabel();
    // L0 holds just the MOVE and the CJUMP, in that order, which is what makes these two unchecked
    // casts valid.
    auto* move = static_cast<MOVE*>(l0->getStmts().front());
    auto* cjump = static_cast<CJUMP*>(l0->getStmts().back());
    // Compares pointers: each mention of t3 must lead to the one declared node, not to an equal
    // copy. The same holds for the labels and the name below.
    EXPECT_EQ(move->getDst(), temps[2]);
    EXPECT_EQ(cjump->getLeft(), temps[2]);
    // L5 is declared before the jump and L1, checked next, after it, so a backward and a forward
    // reference are both covered.
    EXPECT_EQ(cjump->getIfTrue(), f->getAllLabels().at(5));
    EXPECT_EQ(cjump->getIfFalse(), f->getReturnLabel());
    EXPECT_EQ(move->getSrc(), f->getAllLocalNames().front());
    // A local name may start at any id, unlike global names, which must be numbered ng0, ng1 and
    // so on without gaps.
    EXPECT_EQ(f->getAllLocalNames().front()->getId(), 2u);
    // The closing CJUMP marks the label as finished, as it would be if the statements had been
    // added by hand.
    EXPECT_TRUE(l0->isLastStmtDone());
    // ext is external: it needs a prototype; f is defined by the unit.
    EXPECT_EQ(unit->getNamePrototypes().size(), 1u);
    EXPECT_EQ(unit->getNamePrototypes().count("ext"), 1u);
    EXPECT_EQ(unit->getSubprogPrototypes().count("f"), 1u);
}

TEST(TextReader, MissingReturnLabelIsAFreedOne) {
    MemMgr::init();
    // There is no L1 here. L0 and L2 jump to each other, so no statement refers to a return label.
    auto unit = readOk("(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (JUMP L2)) (LABEL L2 (JUMP L0))))");
    ASSERT_TRUE(unit);
    SUBPROG* f = unit->getSubprogs().front();
    EXPECT_EQ(f->getReturnLabel(), nullptr);
    // The id stays absent from the map as well: reading does not make up a label to fill the
    // place.
    EXPECT_EQ(f->getAllLabels().count(1), 0u);
}

// Label ids far apart: the one past the gap is found all the same.
TEST(TextReader, LabelsAfterAGapOfIdsAreFound) {
    MemMgr::init();
    // The ids go 0, 900000, 3, so the last label is both far below the one before it and used
    // before it is declared. The large id is still within what the reader takes; the table above
    // has L10000000 refused.
    auto unit = readOk("(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL (JUMP L900000))\n"
                       " (LABEL L900000 (CJUMP LT (CONST INT_S 1) (CONST INT_S 2) L0 L3)) (LABEL L3 (JUMP L0))))");
    ASSERT_TRUE(unit);
    SUBPROG* f = unit->getSubprogs().front();
    auto* jump = static_cast<JUMP*>(f->getStartLabel()->getStmts().front());
    // The map is keyed by id, and at() throws if the label was not stored under the id it was
    // written with.
    LABEL* far = f->getAllLabels().at(900000);
    EXPECT_EQ(jump->getTarget(), far);
    auto* cjump = static_cast<CJUMP*>(far->getStmts().front());
    EXPECT_EQ(cjump->getIfFalse(), f->getAllLabels().at(3));
}

TEST(TextReader, LiteralsKeepTheirExactValues) {
    MemMgr::init();
    auto unit = readOk(
        "(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL"
        " (EXP (CONST INT64_S -9223372036854775808)) (EXP (CONST INT64_U 18446744073709551615))"
        " (EXP (CONST DOUBLE -nan)) (EXP (CONST DOUBLE -inf)) (EXP (CONST FLOAT 0.1))"
        " (EXP (CONST DOUBLE 4.9406564584124654e-324)) (EXP (CONST POINTER 4096))"
        " (EXP (CONST POINTER \"&ng0[2]\")) (JUMP L0))))");
    ASSERT_TRUE(unit);
    // Collects the constants in the order they are written, so c[0] to c[7] match the eight EXP
    // statements above. The closing JUMP is left out by the node type test, without which the cast
    // to EXP would be wrong.
    std::vector<CONST*> c;
    for (StmtBase* s : unit->getSubprogs().front()->getStartLabel()->getStmts())
        if (s->getNodeType() == NODE_EXP) c.push_back(static_cast<CONST*>(static_cast<EXP*>(s)->getExpr()));
    EXPECT_EQ(c[0]->getIValue(), INT64_MIN);
    // 18446744073709551615 is 2^64-1, all 64 bits set. getIValue gives those bits back as a signed
    // number, hence -1.
    EXPECT_EQ(c[1]->getIValue(), -1);
    // NaN is unequal to everything, itself included, so an equality check could never pass. The
    // sign is tested separately because isnan ignores it.
    EXPECT_TRUE(std::isnan(c[2]->getFValue()) && std::signbit(c[2]->getFValue()));
    EXPECT_EQ(c[3]->getFValue(), -HUGE_VAL);
    // The constant is a FLOAT, yet its value is held as the double 0.1. Rounding it to float on
    // the way would give about 0.10000000149 and fail here.
    EXPECT_EQ(c[4]->getFValue(), 0.1);
    // The smallest positive double, a subnormal: a conversion that flushed such values to zero
    // would lose it.
    EXPECT_EQ(c[5]->getFValue(), 4.9406564584124654e-324);
    // a number is an address, a string the text of one
    EXPECT_EQ(c[6]->getIValue(), 4096);
    EXPECT_EQ(c[6]->getPointerText(), nullptr);
    EXPECT_STREQ(c[7]->getPointerText(), "&ng0[2]");
}

// Statements are read straight from the bytes unless positions are wanted;
// then the reading goes through a document, carefully.
std::unique_ptr<ICR_file> readCarefully(const std::string& text) {
    // Keyed by the address of each node, so the entries mean something only while the unit they
    // were filled for exists. The map itself ends with this call.
    std::unordered_map<const TreeBase*, std::pair<uint32_t, uint32_t>> positions;
    TextReadOptions careful;
    // Setting this pointer is what selects the reading through a document; the other options keep
    // their defaults.
    careful.positions = &positions;
    std::vector<TextDiagnostic> diags;
    auto unit = TextReader::read(text, "in.icr", diags, careful);
    for (auto& d : diags) ADD_FAILURE() << d.text();
    // An empty map beside a finished unit would mean that the option had no effect and the
    // comparison was of the quick way with itself. A null unit passes here, since its diagnostics
    // were reported just above.
    EXPECT_TRUE(!unit || !positions.empty());
    return unit;
}

// Both ways build the same unit, comments and escapes in statements included.
TEST(TextReader, QuickAndCarefulReadingsBuildTheSameUnit) {
    // The first text puts brackets and quotes where they must not count: in comments, and behind
    // escapes in a string that also holds a semicolon. Code that skips ahead by counting brackets
    // has to handle each of them.
    std::vector<std::string> texts = {
        "(unit gcc (call-prototype INT_S \"p\" POINTER) (global ng0 STRINGLIT_REF \"g\")\n"
        " (SUBPROG \"f\" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S) ; ) \"\n"
        "  (buffer t2 8) (name nl0 STRINGLIT_REF \"s\")\n"
        "  (LABEL L0 PROLOGUE_LABEL ; a comment with ( and \"\n"
        "   (MOVE t1 (CONST INT_S -5)) (SEQ (NOP) ( ))\n"
        "   (EXP (CALL INT_S \"p\" (CONST POINTER \"a\\x41\\\"b\\n;)\")))\n"
        "   (EXP (CALL static INT_S \"p\" nl0)) (MOVE t0 (MEM INT_S (BINOP POINTER PLUS t2 (CONST INT_S 4))))\n"
        "   (CJUMP LT t1 (UNOP INT_S NEG t0) L2 L1))\n"
        "  (LABEL L2 (JUMP L1))\n"
        "  (LABEL L1 EPILOGUE_LABEL)))",
        // Declarations read straight from the bytes (kinds, states, gaps in
        // ids, blanks and a comment among them), and labels out of order.
        "(unit gcc\n (SUBPROG \"v\" VOID (temp t0 INT_S ARGUMENT_TEMP PERMANENT_TEMP)\t"
        "(temp t3 INT_S AVAILABLE_TEMP) ; a note\n"
        "  (temp t4 POINTER\r\n IN_USE_TEMP)\n"
        "  (LABEL L0 PROLOGUE_LABEL (MOVE t4 (CONST POINTER 0)) (JUMP L5)) (LABEL L1 EPILOGUE_LABEL) (LABEL L5 (JUMP L1)))\n"
        " (SUBPROG \"w\" INT_S (temp t0 INT_S RETURN_TEMP IN_USE_TEMP)\n"
        "  (LABEL L0 PROLOGUE_LABEL (JUMP L1)) (LABEL L1 EPILOGUE_LABEL))\n"
        " (SUBPROG \"d\" VOID (LABEL L2 (JUMP L1)) (LABEL L1 EPILOGUE_LABEL) (LABEL L0 PROLOGUE_LABEL (JUMP L2))))"};
    // Cases written to be refused (a RUN-FAIL) need not hold a readable unit.
    for (const char* dir : {"/examples", "/tests/icrc/cases"})
        for (auto& entry : std::filesystem::directory_iterator(std::string(VORNICR_SOURCE_DIR) + dir)) {
            if (entry.path().extension() != ".icr") continue;
            std::string text = TestSupport::readFile(entry.path().string());
            // The marker is looked for anywhere in the text, so a single such line leaves the
            // whole case out.
            if (text.find("; RUN-FAIL:") == std::string::npos) texts.push_back(text);
        }
    for (const std::string& text : texts) {
        // Called once per text, before the first reading and not between the two: the quick unit
        // is printed after the careful one has been read, so its nodes must not be overwritten.
        MemMgr::init();
        auto quick = readOk(text);
        auto careful = readCarefully(text);
        // Both units are dereferenced in the next check, so a failed reading ends the test here
        // and shows the text it failed on.
        ASSERT_TRUE(quick && careful) << text;
        // Two units count as the same when they print the same. A difference that the printer does
        // not show would go unnoticed.
        EXPECT_EQ(TextPrinter::toString(*quick), TextPrinter::toString(*careful)) << text;
    }
}

// Random programs of both targets, printed, read back the same either way.
// VORNICR_RANDOM_SEEDS=N checks N fresh seeds.
TEST(TextReader, RandomProgramsReadBackTheSameQuicklyAndCarefully) {
    const TestSupport::SeedRange seeds = TestSupport::randomSeeds(24, "random programs read back");
    for (Target target : {TARGET_I386, TARGET_X86_64})
        for (uint32_t seed = seeds.first; seed != seeds.first + seeds.count; ++seed) {
            ICR_file unit(true, false, true, target);
            RandomProgram::Options options;
            // Must match the target given to the unit above, so that the generated program suits
            // the unit it is built into.
            options.target = target;
            RandomProgram::build(unit, seed, options);
            // This text is the reference for both readings. The unit it comes from was built
            // through the interface and has not been through the reader.
            std::string text = TextPrinter::toString(unit);
            auto quick = readOk(text);
            auto careful = readCarefully(text);
            ASSERT_TRUE(quick && careful) << "seed " << seed;
            // Asks for more than agreement between the two ways: each has to give back the
            // original text. If both dropped the same detail, comparing them with each other would
            // not reveal it. The seed in the message is enough to build the failing program again.
            EXPECT_EQ(TextPrinter::toString(*quick), text) << "seed " << seed;
            EXPECT_EQ(TextPrinter::toString(*careful), text) << "seed " << seed;
        }
}

} // namespace
} // namespace ICR

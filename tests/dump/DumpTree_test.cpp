/*
 * Checks the indented text that DumpTree writes for IR nodes, from single constants to whole
 * subprograms. Most tests build nodes directly, dump them to a string and compare it after
 * masked() has replaced the addresses; the first test keeps the real addresses to show that a
 * parent names the very children printed below it. The recursive flag decides whether children are
 * printed in full or just named by address, and the tests cover both settings, including jump
 * cycles.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "dump/DumpTree.h"
#include "../support/TestSupport.h"

namespace ICR {
namespace {

// Addresses vary from run to run; the dump's shape does not.
std::string masked(const std::string& text) {
    // A null pointer is dumped as (0), which the pattern does not match, so expected texts can
    // still tell a missing node from a present one.
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "@");
}

std::string dump(TreeBase* n, bool recursive) {
    std::ostringstream out;
    DumpTree(n, out, recursive);
    return out.str();
}

class Dump : public ::testing::Test {
protected:
    void SetUp() override { MemMgr::init(); }
};

TEST_F(Dump, MoveOfAConstantExactly) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    // Takes id 0, so that the temporary under test gets id 1 as the expected text says.
    s->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* t1 = s->getTemp(INT_S, 0, IN_USE_TEMP);
    CONST* c = new CONST(5);
    MOVE* m = new MOVE(t1, c);
    std::ostringstream a, b, cc;
    // Streaming through const void* prints the address in the form the dump uses, so the strings
    // can be placed in the expected text unmasked.
    a << static_cast<const void*>(m);
    b << static_cast<const void*>(t1);
    cc << static_cast<const void*>(c);
    std::string expected =
        "MOVE(" + a.str() + ")\nAnnotation: (0)\nDst: (" + b.str() + ")\nSrc: (" + cc.str() + ")\n\n"
        "    TEMP(" + b.str() + ")\n    DataType: INT_S\n    Annotation: (0)\n    Id: 1\n"
        "    TempKind: REGULAR_TEMP\n    TempState: IN_USE_TEMP\n\n"
        "    CONST(" + cc.str() + ")\n    DataType: INT_S\n    Annotation: (0)\n    Value: 5\n\n";
    EXPECT_EQ(dump(m, true), expected);
}

TEST_F(Dump, ConstantValuesByType) {
    struct Case { CONST* c; const char* value; };
    static char text[] = "txt";
    // An unsigned char prints as its number here, 200, not as a character. A double has the
    // stream's usual six digits, so 1.0 / 3 gives 0.333333. Null and VOID constants leave the
    // value blank.
    const Case cases[] = {
        {new CONST(-1), "-1"},
        {new CONST(0xFFFFFFFFu), "4294967295"},
        {new CONST(static_cast<unsigned long long>(-1)), "18446744073709551615"},
        {new CONST(static_cast<unsigned char>(200)), "200"},
        {new CONST(static_cast<long long>(-5000000000)), "-5000000000"},
        {new CONST(0.1f), "0.1"},
        {new CONST(1.0 / 3), "0.333333"},
        {new CONST(static_cast<void*>(text)), "txt"},
        {new CONST(static_cast<void*>(nullptr)), ""},
        {new CONST(POINTER, 4096LL), "4096"}, // an address, not a text
        {new CONST(VOID, 3LL), ""},
    };
    for (const Case& k : cases) {
        std::string out = dump(k.c, false);
        // The newline before and the blank line after the value make the comparison exact: an
        // expected 4096 would not match 40960.
        EXPECT_NE(out.find("\nValue: " + std::string(k.value) + "\n\n"), std::string::npos) << out;
    }
}

TEST_F(Dump, NodesWithoutChildrenOrWithoutTheirBlankLine) {
    EXPECT_EQ(masked(dump(new NOP(), true)), "NOP(@)\nAnnotation: (0)\n");
    SUBPROG* s = new SUBPROG(VOID, "f");
    // The subprogram's start and return labels already hold ids 0 and 1, so this one gets 2.
    LABEL* l = s->createNewLabel(REGULAR_LABEL);
    EXPECT_EQ(masked(dump(l, true)),
              "LABEL(@)\nAnnotation: (0)\nId: 2\nStartStmt: (0)\nKind: REGULAR_LABEL\n\n");
    // Temporaries are numbered apart from labels, and a VOID subprogram has no return temporary,
    // so the buffer gets id 0.
    BUF_TEMP* b = static_cast<BUF_TEMP*>(s->getTemp(POINTER, 8, IN_USE_TEMP));
    EXPECT_EQ(masked(dump(b, true)),
              "BUF_TEMP(@)\nDataType: POINTER\nAnnotation: (0)\nId: 0\nTempKind: REGULAR_TEMP\n"
              "TempState: IN_USE_TEMP\nArraySize: 8\n\n");
}

TEST_F(Dump, NonRecursiveDumpStillShowsTheFunctionPointer) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    TEMP* fp = s->getTemp(POINTER, 0, IN_USE_TEMP);
    CALL* call = new CALL(INT_S, fp, {new CONST(1)});
    std::string out = masked(dump(call, false));
    // The function pointer is printed in full and without indentation, ending in its own blank
    // line, while the argument appears just as an address.
    EXPECT_EQ(out,
              "CALL(@)\nDataType: INT_S\nAnnotation: (0)\nFunction Pointer: \n"
              "TEMP(@)\nDataType: POINTER\nAnnotation: (0)\nId: 0\nTempKind: REGULAR_TEMP\n"
              "TempState: IN_USE_TEMP\n\n\nArgs: (@)\n\n");
}

TEST_F(Dump, LabelShowsOnlyItsFirstStatementAndJumpCyclesEnd) {
    SUBPROG* s = new SUBPROG(VOID, "f");
    LABEL* a = s->createNewLabel(REGULAR_LABEL);
    LABEL* b = s->createNewLabel(REGULAR_LABEL);
    // Only this first statement of a is followed; the NOP after it must not show up in the dump.
    a->addStmt(new JUMP(b));
    a->addStmt(new NOP());
    b->addStmt(new JUMP(a));
    std::string out = masked(dump(a, true));
    EXPECT_EQ(out.find("NOP"), std::string::npos);
    // a, then b below its jump, then b's jump back to a stops.
    size_t labels = 0;
    for (size_t at = out.find("LABEL("); at != std::string::npos; at = out.find("LABEL(", at + 1)) ++labels;
    EXPECT_EQ(labels, 2u);
    LABEL* self = s->createNewLabel(REGULAR_LABEL);
    self->addStmt(new JUMP(self));
    // The label was created as REGULAR_LABEL; being the target of a JUMP has made it a
    // DIRECT_LABEL.
    EXPECT_NE(dump(self, true).find("Kind: DIRECT_LABEL"), std::string::npos);
}

TEST_F(Dump, SubprogListsItsPartsAndDumpToStdoutIgnoresNull) {
    SUBPROG* s = new SUBPROG(INT_S, "inc");
    s->getArgTemp(INT_S);
    s->getName(STRINGLIT_REF, "hi");
    std::string out = masked(dump(s, false));
    // The start and return labels appear twice, once under their own headings and again in the
    // list of labels. Without recursion every part is named by address alone.
    EXPECT_EQ(out,
              "SUBPROG(@)\nDataType: INT_S\nAnnotation: (0)\nName: inc\nStartLabel: (@)\n"
              "ReturnLabel: (@)\nReturnType: INT_S\nReturnTemp: (@)\nArgumentTemps: (@)\n"
              "Labels: (@), (@)\nNames: (@)\n\n");
    EXPECT_EQ(TestSupport::captureStdout([] { dumpToStdout(nullptr, true); }), "");
    EXPECT_NE(TestSupport::captureStdout([&] { dumpToStdout(s, true); }).find("Name: inc"),
              std::string::npos);
}

} // namespace
} // namespace ICR

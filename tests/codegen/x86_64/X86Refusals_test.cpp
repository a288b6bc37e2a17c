// Units the x86-64 emitter cannot translate are refused before anything is
// written, with the node and the subprogram named; the unit stays as it
// was. What it does translate always assembles.
#include <gtest/gtest.h>

#include "emit/AsmText.h"

#include <sstream>

#include "AsmToolchain.h"
#include "codegen/x86_64/DecompileX86_64.h"
#include "ir/ICR_file.h"

using namespace ICR;

namespace {

struct Refusal {
    const char* what;
    // Called once per row with the fresh subprogram; the statement returned is added to its start
    // label.
    std::function<StmtBase*(SUBPROG*)> statement;
    // Must follow "in subprogram 'broken': " directly; it is searched for, so the diagnostic may
    // go on after it.
    const char* message;
};

TEST(X86Refusals, NameTheNodeAndWriteNothing) {
    const Refusal refusals[] = {
        {"remainder of doubles",
         [](SUBPROG* s) {
             TEMP* d = s->getTemp(DOUBLE, 0, IN_USE_TEMP);
             return new MOVE(d, new BINOP(DOUBLE, MOD, d, new CONST(2.0)));
         },
         "BINOP MOD of a floating value"},
        {"shift of a float",
         [](SUBPROG* s) {
             TEMP* f = s->getTemp(FLOAT, 0, IN_USE_TEMP);
             // The shift count is an integer; the operator's own FLOAT type is what gets it
             // refused.
             return new MOVE(f, new BINOP(FLOAT, LSHIFT, f, new CONST(1)));
         },
         "BINOP LSHIFT of a floating value"},
        {"pointer multiplied",
         [](SUBPROG* s) {
             TEMP* p = s->getTemp(POINTER, 0, IN_USE_TEMP);
             return new MOVE(p, new BINOP(POINTER, MUL, p, new CONST(2)));
         },
         "BINOP MUL of a POINTER"},
        {"complement of a double",
         [](SUBPROG* s) {
             TEMP* d = s->getTemp(DOUBLE, 0, IN_USE_TEMP);
             return new MOVE(d, new UNOP(DOUBLE, BITWISE_NOT, d));
         },
         "UNOP BITWISE_NOT of a DOUBLE value"},
        {"pointer text",
         [](SUBPROG* s) {
             // Static, so the characters outlive the lambda that returns the tree.
             static const char text[] = "&somewhere";
             return new MOVE(s->getTemp(POINTER, 0, IN_USE_TEMP), new CONST(const_cast<char*>(text)));
         },
         "CONST of type POINTER written as the front end's text"},
        {"pointer plus a double",
         [](SUBPROG* s) {
             TEMP* p = s->getTemp(POINTER, 0, IN_USE_TEMP);
             // Addition on a POINTER is not refused as such, unlike MUL above; here the DOUBLE
             // operand decides.
             return new MOVE(p, new BINOP(POINTER, PLUS, p, s->getTemp(DOUBLE, 0, IN_USE_TEMP)));
         },
         "BINOP PLUS of a POINTER and a floating value"},
        {"double cast to a pointer",
         [](SUBPROG* s) {
             return new MOVE(s->getTemp(POINTER, 0, IN_USE_TEMP),
                             new UNOP(POINTER, CONV22_PCHAR, s->getTemp(DOUBLE, 0, IN_USE_TEMP)));
         },
         "UNOP CONV22_PCHAR between POINTER and DOUBLE"},
        {"pointer cast to a double, stored",
         [](SUBPROG* s) {
             TEMP* p = s->getTemp(POINTER, 0, IN_USE_TEMP);
             // The DOUBLE store through p is accepted as a destination, so the message names the
             // conversion on the source side.
             return new MOVE(new MEM(DOUBLE, p), new UNOP(DOUBLE, CONV14_DOUBLE, p));
         },
         "UNOP CONV14_DOUBLE between POINTER and DOUBLE"},
    };
    for (const Refusal& r : refusals) {
        // A new unit for each row keeps one refusal from showing up in the next row's search or
        // diagnostics.
        ICR_file unit(true, true, true, TARGET_X86_64);
        std::ostringstream diagnostics;
        unit.setDiagnostics(diagnostics);
        SUBPROG* s = unit.createSubprog(VOID, "broken", true);
        s->getStartLabel()->addStmt(r.statement(s));
        s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
        std::string reason;
        TreeBase* found = DecompileX86_64::firstUntranslatableNode(unit, &reason);
        EXPECT_NE(found, nullptr) << r.what;
        std::ostringstream code, protos;
        EXPECT_FALSE(unit.decompile(code, protos)) << r.what;
        EXPECT_EQ(code.str(), "") << r.what;
        EXPECT_NE(diagnostics.str().find(std::string("in subprogram 'broken': ") + r.message), std::string::npos)
            << r.what << ": " << diagnostics.str();
        EXPECT_EQ(unit.getSubprogs().size(), 1u) << r.what;
    }
}

// Of several nodes it cannot translate, the first in label and statement
// order is named (a SEQ's left part first), and within a statement an
// operator before its operands, the left operand before the right.
TEST(X86Refusals, NameTheFirstNodeInOrder) {
    // With true, both operands are refused and the left MOD must win; with false, the left becomes
    // a plain PLUS and the search must go on to the right.
    for (bool leftRefused : {true, false}) {
        ICR_file unit(true, true, true, TARGET_X86_64);
        SUBPROG* s = unit.createSubprog(VOID, "broken", true);
        TEMP* d = s->getTemp(DOUBLE, 0, IN_USE_TEMP);
        TEMP* p = s->getTemp(POINTER, 0, IN_USE_TEMP);
        TEMP* i = s->getTemp(INT_S, 0, IN_USE_TEMP);
        ExprBase* left = new BINOP(DOUBLE, leftRefused ? MOD : PLUS, d, new CONST(2.0));
        ExprBase* right = new UNOP(DOUBLE, BITWISE_NOT, d);
        // Buries both candidates under a conversion and an addition that are translatable, so the
        // search has to descend through accepted nodes.
        ExprBase* converted = new UNOP(INT_S, CONV4_INT, new BINOP(DOUBLE, PLUS, left, right));
        // A translatable statement comes first, so the search must also move past whole
        // statements.
        s->getStartLabel()->addStmt(new MOVE(i, new BINOP(INT_S, PLUS, i, new CONST(1))));
        // The pointer multiplication in the right part is refused too, but must not be named while
        // the left part holds a candidate.
        s->getStartLabel()->addStmt(
            new SEQ(new MOVE(i, new CALL(INT_S, "f", std::vector<ExprBase*>{new CONST(1), converted})),
                    new MOVE(p, new BINOP(POINTER, MUL, p, new CONST(2)))));
        s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
        std::string reason;
        EXPECT_EQ(DecompileX86_64::firstUntranslatableNode(unit, &reason), leftRefused ? left : right);
        EXPECT_EQ(reason, leftRefused ? "in subprogram 'broken': BINOP MOD of a floating value: the x86-64 emitter "
                                        "cannot translate it"
                                      : "in subprogram 'broken': UNOP BITWISE_NOT of a DOUBLE value: the x86-64 "
                                        "emitter cannot translate it");
    }
}

// Names that Intel syntax reads as registers or keywords are still
// symbols: quoted where defined, through an alias where used.
TEST(X86Refusals, ReservedWordsAreSymbolsStill) {
    for (const char* word : {"rax", "WORD", "xmm3", "offset", "ah", "cx", "r9b", "st0", "and"})
        EXPECT_TRUE(isAsmReservedWord(word)) << word;
    // Near misses: xmm31 is the last xmm register, and the empty string must simply give false.
    for (const char* word : {"words", "r16", "xmm32", "ax1", ""}) EXPECT_FALSE(isAsmReservedWord(word)) << word;
    ICR_file unit(true, true, true, TARGET_X86_64);
    for (const char* name : {"r8d", "dword", "sil", "flat"}) {
        SUBPROG* s = unit.createSubprog(INT_S, name, true);
        // Each function calls r8d, including r8d itself, so one reserved word is both defined and
        // used in the unit. The listing is only assembled, as running it would recurse without
        // end.
        s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new CALL(INT_S, "r8d")));
        s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
    }
    std::ostringstream code, protos;
    ASSERT_TRUE(unit.decompile(code, protos));
    TestSupport::AsmOutcome outcome = TestSupport::assembleOnly64(code.str());
    EXPECT_TRUE(outcome.assembled) << outcome.diagnostics << code.str();
}

} // namespace

// The register model, the operand texts of constants and the check that
// names what the assembly emitter cannot translate (a unit's global data
// and icrc's refusals are text tests in tests/emit/cases).
#include "emit/asm/AsmModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ir/ICR_file.h"

using namespace ICR;
using D = DecompileASM;

TEST(DecompileASMModel, RegisterNamesAndViews) {
    EXPECT_EQ(D::regName(D::EBX, true), "[ebx]");
    EXPECT_EQ(D::regName(D::AH, false), "ah");
    EXPECT_EQ(D::regName(D::RSI, false), "rsi");
    // 17 stands for no register, and the fallback text stays without brackets even when the memory
    // form is asked for.
    EXPECT_EQ(D::regName(17, false), "unknown register");
    EXPECT_EQ(D::regName(17, true), "unknown register");
    EXPECT_EQ(D::regName(D::NO_REGISTER, false), "");
    EXPECT_EQ(D::regOfWidth(D::CL, D::DWORD_CLASS), D::ECX);
    EXPECT_EQ(D::regOfWidth(D::EDX, D::BYTE_CLASS), D::DL);
    EXPECT_EQ(D::regOfWidth(D::EDX, D::HIGH_BYTE_CLASS), D::DH);
    // In 32-bit code EDI has no byte part, so callers must be ready for NO_REGISTER.
    EXPECT_EQ(D::regOfWidth(D::EDI, D::BYTE_CLASS), D::NO_REGISTER);
    EXPECT_EQ(D::regOfWidth(D::RSI, D::DWORD_CLASS), D::ESI);
    // A high byte already counts as a byte register, so AH comes back unchanged and does not
    // become AL.
    EXPECT_EQ(D::regOfWidth(D::AH, D::BYTE_CLASS), D::AH);
    EXPECT_EQ(D::regOfWidth(D::AX16, D::DWORD_CLASS), D::NO_REGISTER);
    EXPECT_TRUE(D::inClass(D::DL, D::BYTE_CLASS));
    EXPECT_FALSE(D::inClass(D::DL, D::HIGH_BYTE_CLASS));
    EXPECT_TRUE(D::inClass(D::RDX, D::QWORD_CLASS));
}

TEST(DecompileASMModel, TypeTables) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "f", false);
    EXPECT_EQ(D::ptrPrefix(s->getTemp(CHAR_U, 0, IN_USE_TEMP)), "BYTE PTR ");
    // The prefix describes a 32-bit access even though the slot of a 64-bit value takes 8 bytes,
    // as checked below.
    EXPECT_EQ(D::ptrPrefix(s->getTemp(INT64_S, 0, IN_USE_TEMP)), "DWORD PTR ");
    EXPECT_EQ(D::ptrPrefix(s->getTemp(DOUBLE, 0, IN_USE_TEMP)), "");
    // The size given to getTemp, 10, sets the slot and not the width of a pointer.
    EXPECT_EQ(D::slotSize(s->getTemp(POINTER, 10, IN_USE_TEMP)), 10u);
    EXPECT_EQ(D::slotSize(s->getTemp(INT64_U, 0, IN_USE_TEMP)), 8u);
    EXPECT_EQ(D::dataDirective(POINTER), ".long ");
    EXPECT_EQ(D::dataDirective(VOID), "");
    unit.clear();
}

// What the operand texts of constants read, seen through a data definition.
TEST(DecompileASMModel, ConstantTexts) {
    struct Case {
        CONST* c;
        const char* line;
    };
    ICR_file unit(true, true, true);
    // 4294967295 has all 32 bits set, which reads as -1 when signed, while CHAR_U 200 keeps its
    // unsigned digits. 16777215 needs eight digits; the six a stream prints by default would round
    // it.
    Case cases[] = {
        {new CONST(INT_U, 4294967295LL), ".int -1"},
        {new CONST(CHAR_U, 200LL), ".byte 200"},
        {new CONST(INT64_S, -5LL), ".quad -5"},
        {new CONST(static_cast<unsigned long long>(18446744073709551615ULL)), ".quad 18446744073709551615"},
        // every digit the value needs to read back exactly, and no more
        {new CONST(2.5), ".double 2.5"},
        {new CONST(0.5f), ".float 0.5"},
        {new CONST(16777215.0f), ".float 16777215"},
        {new CONST(1e-10f), ".float 1e-10"},
        {new CONST(0.1), ".double 0.1"},
        {new CONST(1.0 / 3), ".double 0.3333333333333333"},
        {new CONST(-HUGE_VAL), ".double -inf"},
    };
    std::ostringstream out;
    DecompileASM emitter(out, true);
    for (const Case& c : cases) {
        // Drops the previous case's text, since one emitter and one stream serve all cases.
        out.str("");
        emitter.emitData(unit.getName(c.c));
        // The emitter buffers its text, so the stream is complete only after this call.
        emitter.flushText();
        // The newlines on both sides make the match a whole line, so extra digits after the value
        // would fail.
        EXPECT_NE(out.str().find(std::string("\n") + c.line + "\n"), std::string::npos) << out.str();
    }
    unit.clear();
}

// A number's operand views digits it holds itself: a copy, or an operand
// assigned one, must view its own, still there when the first is gone.
TEST(DecompileASMModel, CopiedNumberOperandsKeepTheirDigits) {
    // On the heap so that it can be destroyed before its copies are read.
    auto* first = new D::Operand(D::Operand::number(-4096, "lea "));
    D::Operand copied(*first);
    // Starts as a view of outside text, so the assignment has to switch it over to digits of its
    // own.
    D::Operand assigned(std::string_view("unused"));
    assigned = *first;
    *first = D::Operand::number(7);
    EXPECT_EQ(std::string(*first), "7");
    // From here on, a copy still viewing the first operand's digits would read freed memory.
    delete first;
    EXPECT_EQ(std::string(copied), "lea -4096");
    EXPECT_EQ(std::string(assigned), "lea -4096");
    const D::Operand& same = assigned;
    // Assigns the operand to itself through a reference, which must leave its prefix and digits
    // intact.
    assigned = same;
    EXPECT_EQ(std::string(assigned), "lea -4096");
}

TEST(DecompileASMModel, TranslatableUnitsHaveNoUntranslatableNode) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(INT_S, "f", true);
    s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new BINOP(INT_S, PLUS, s->getArgTemp(CHAR_S),
                                                                        new CONST(1))));
    EXPECT_EQ(DecompileASM::firstUntranslatableNode(unit), nullptr);
    unit.clear();
}

TEST(DecompileASMModel, FirstUntranslatableNodeIsNamed) {
    ICR_file unit(true, true, true);
    // The first subprogram is translatable, so the search has to reach the second.
    SUBPROG* ok = unit.createSubprog(INT_S, "ok", true);
    ok->getStartLabel()->addStmt(new MOVE(ok->getReturnTemp(), new CONST(1)));
    SUBPROG* s = unit.createSubprog(VOID, "g", true);
    TEMP* t = s->getTemp(INT_S, 0, IN_USE_TEMP);
    CONST* wide = new CONST(2.5);
    s->getStartLabel()->addStmt(new MOVE(t, new CONST(3)));
    // The conversion yields INT_S and is not blamed; its DOUBLE operand is the node expected.
    s->getStartLabel()->addStmt(new MOVE(t, new UNOP(INT_S, CONV18_INT, wide)));
    std::string reason;
    EXPECT_EQ(DecompileASM::firstUntranslatableNode(unit, &reason), wide);
    EXPECT_NE(reason.find("DOUBLE"), std::string::npos) << reason;
    unit.clear();
}

// The node named is the first in a pre-order walk: a node before its
// operands, operands left to right, a MOVE's destination before its source.
TEST(DecompileASMModel, FirstUntranslatableNodeIsFirstInPreOrder) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "g", true);
    TEMP* t = s->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* d = s->getTemp(DOUBLE, 0, IN_USE_TEMP);
    auto conv = [](ExprBase* e) { return new UNOP(INT_S, CONV18_INT, e); };
    CONST* left = new CONST(1.5);
    CONST* firstArg = new CONST(2.5);
    BINOP* wideOperator = new BINOP(DOUBLE, PLUS, new CONST(3.5), new CONST(4.5));
    struct {
        StmtBase* stmt;
        TreeBase* first;
    } cases[] = {
        {new MOVE(t, new BINOP(INT_S, PLUS, conv(left), conv(new CONST(0.5)))), left},
        {new EXP(new CALL(INT_S, "h", {conv(firstArg), conv(new CONST(5.5))})), firstArg},
        {new MOVE(d, new CONST(6.5)), d},
        {new MOVE(t, conv(wideOperator)), wideOperator},
    };
    int k = 0;
    for (auto& c : cases) {
        // Earlier holders stay in the unit with their refused nodes, so a search of the whole unit
        // would keep returning the first case's node. Searching the holder alone avoids that.
        SUBPROG* holder = unit.createSubprog(VOID, ("h" + std::to_string(k++)).c_str(), true);
        holder->getStartLabel()->addStmt(c.stmt);
        EXPECT_EQ(DecompileASM::firstUntranslatableNode(unit, holder), c.first);
    }
    unit.clear();
}

TEST(DecompileASMModel, WideSignaturesAreUntranslatable) {
    ICR_file unit(true, true, true);
    SUBPROG* returnsWide = unit.createSubprog(INT64_U, "b", true);
    // No statement is needed: a 64-bit return type names the subprogram itself, while a FLOAT
    // parameter below names its temporary.
    EXPECT_EQ(DecompileASM::firstUntranslatableNode(unit), returnsWide);
    // Without this, the subprogram returning INT64_U would be found again ahead of the parameter.
    unit.clear();
    SUBPROG* takesFloat = unit.createSubprog(VOID, "a", true);
    TEMP* a = takesFloat->getArgTemp(FLOAT);
    EXPECT_EQ(DecompileASM::firstUntranslatableNode(unit), a);
    unit.clear();
}

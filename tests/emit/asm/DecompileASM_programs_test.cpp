// A program through the assembly path whose listing is checked as well as
// its result: deep expressions spill to slots inside the frame. The other
// whole programs are executable cases in tests/emit/cases.
#include "emit/asm/DecompileASM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "AsmToolchain.h"
#include "AsmUnits.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

BINOP* bin(DataType t, BinopKind op, ExprBase* l, ExprBase* r) { return new BINOP(t, op, l, r); }

TEMP* temp(SUBPROG* s, DataType t) { return s->getTemp(t, 0, IN_USE_TEMP); }

// Every spill slot ("-K[ebp]", other than ebx's save slot -4) lies below
// every local slot ("tN = -X") and inside the frame that the prologue
// reserves ("sub esp, N"), which holds no outgoing arguments here.
void expectSpillSlotsInsideTheFrame(const std::string& listing) {
    auto numbers = [&listing](const std::regex& pattern) {
        std::vector<int> found;
        for (std::sregex_iterator it(listing.begin(), listing.end(), pattern), end; it != end; ++it)
            found.push_back(std::stoi((*it)[1]));
        return found;
    };
    std::vector<int> locals = numbers(std::regex(R"(t\d+ = -(\d+))"));
    std::vector<int> spills = numbers(std::regex(R"( -(\d+)\[ebp\])"));
    spills.erase(std::remove(spills.begin(), spills.end(), 4), spills.end());
    std::vector<int> frames = numbers(std::regex(R"(sub esp, (\d+))"));
    ASSERT_EQ(frames.size(), 1u) << listing;
    ASSERT_FALSE(spills.empty()) << "no value was spilled:\n" << listing;
    int lowestLocal = 4; // the saved ebx
    for (int x : locals) lowestLocal = std::max(lowestLocal, x);
    for (int k : spills) {
        EXPECT_GE(k, lowestLocal + 4) << "spill slot -" << k << " overlaps a local";
        EXPECT_LE(k, frames[0]) << "spill slot -" << k << " lies below esp";
    }
}

class AsmPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        if (!canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    }
    ICR_file unit{true, true, true};
};

} // namespace

// A right-nested chain: at every level the left operand is computed first
// and waits while the deeper right side takes every register, so waiting
// values (sums, addresses of memory operands, byte loads) go to spill slots
// below the locals and come back before their operator. The driver computes
// the same expression in C.
TEST_F(AsmPrograms, DeepExpressionsSpillWaitingValues) {
    SUBPROG* s = unit.createSubprog(INT_U, "deep", true);
    TEMP* a = s->getArgTemp(INT_S);
    TEMP* b = s->getArgTemp(INT_U);
    s->getArgTemp(POINTER); // p, the buffer, which the code reaches only through t
    // decompile flattens the unit, so the depth that stays is that of
    // addresses. Each load has two deep sides, so one waits while the other
    // is computed: byte(d) = (t[byte(d-1)])[byte(d-1)], where every entry of
    // the pointer table t is p (the bytes are multiples of 4, and t is
    // indexed in bytes), which is p[byte(d-1)].
    TEMP* t = s->getArgTemp(POINTER);
    TEMP* local = temp(s, INT_U); // a slot the spill slots must stay clear of
    s->getStartLabel()->addStmt(new MOVE(local, bin(INT_U, BITWISE_AND, b, new CONST(INT_U, 60LL))));
    std::function<ExprBase*(int)> byte = [&](int d) -> ExprBase* {
        if (d == 0) return local;
        MEM* row = new MEM(POINTER, bin(POINTER, PLUS, t, byte(d - 1)));
        return new MEM(CHAR_U, bin(POINTER, PLUS, row, byte(d - 1)));
    };
    std::string c = "(b & 60u)";
    for (int d = 0; d < 8; ++d) c = "p[" + c + "]";
    ExprBase* e = bin(INT_U, PLUS, byte(8), a);
    c = "(unsigned)(" + c + " + a)";
    s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), e));
    s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
    std::string listing = emitAsm(unit);
    expectSpillSlotsInsideTheFrame(listing);
    std::string driver = "#include <stdio.h>\n"
                         "unsigned deep(int, unsigned, unsigned char *, unsigned char **);\n"
                         "static unsigned expected(int a, unsigned b, unsigned char *p) { return " + c + "; }\n"
                         "int main(void) {\n"
                         "    unsigned char buf[64];\n"
                         "    unsigned char *t[16];\n"
                         "    for (int i = 0; i < 64; ++i) buf[i] = (unsigned char)(((i * 37 + 11) & 15) * 4);\n"
                         "    for (int i = 0; i < 16; ++i) t[i] = buf;\n"
                         "    unsigned args[][2] = {{7, 3000000000u}, {0u - 200u, 5}, {0, 0xffffffffu}};\n"
                         "    for (int k = 0; k < 3; ++k)\n"
                         "        printf(\"%u %u\\n\", deep((int)args[k][0], args[k][1], buf, t),\n"
                         "               expected((int)args[k][0], args[k][1], buf));\n"
                         "}\n";
    AsmOutcome outcome = assembleLinkRun(listing, driver);
    ASSERT_TRUE(outcome.assembled && outcome.linked) << outcome.diagnostics;
    std::istringstream lines(outcome.run.output);
    unsigned got, want, count = 0;
    while (lines >> got >> want) {
        EXPECT_EQ(got, want);
        ++count;
    }
    EXPECT_EQ(count, 3u) << outcome.run.output;
}

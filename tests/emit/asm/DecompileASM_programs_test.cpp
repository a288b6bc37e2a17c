// Whole programs through the assembly path: emitted, assembled, linked with
// a C driver and run. Each driver prints what the emitted functions return.
// The same IR runs on both targets: 32-bit x86, and x86-64 linked by plain
// gcc and run natively.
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

CONST* i32(int v) { return new CONST(v); }

BINOP* bin(DataType t, BinopKind op, ExprBase* l, ExprBase* r) { return new BINOP(t, op, l, r); }

TEMP* temp(SUBPROG* s, DataType t) { return s->getTemp(t, 0, IN_USE_TEMP); }

// Emits the unit, runs it with `driver` and returns what it printed.
std::string runProgram(ICR_file& unit, const std::string& driver) {
    bool x86_64 = unit.getTarget() == TARGET_X86_64;
    std::string listing = emitAsm(unit);
    AsmOutcome outcome = x86_64 ? assembleLinkRun64(listing, driver) : assembleLinkRun(listing, driver);
    EXPECT_TRUE(outcome.assembled && outcome.linked) << outcome.diagnostics;
    EXPECT_EQ(outcome.run.status, 0);
    return outcome.run.output;
}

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

class AsmPrograms : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override {
        if (GetParam() == TARGET_I386 && !canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    }
    ICR_file unit{true, true, true, GetParam()};
};

// The listing checks of the spilling program are the 32-bit emitter's own.
class AsmPrograms32 : public AsmPrograms {};

INSTANTIATE_TEST_SUITE_P(Targets, AsmPrograms, ::testing::Values(TARGET_I386, TARGET_X86_64),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return info.param == TARGET_I386 ? std::string("i386") : std::string("x86_64");
                         });
INSTANTIATE_TEST_SUITE_P(Targets, AsmPrograms32, ::testing::Values(TARGET_I386),
                         [](const ::testing::TestParamInfo<Target>&) { return std::string("i386"); });

} // namespace

// sum(n) = 0 + 1 + ... + (n - 1) in a loop; fact(n) recursive.
TEST_P(AsmPrograms, LoopsAndRecursion) {
    SUBPROG* sum = unit.createSubprog(INT_S, "sum", true);
    TEMP* n = sum->getArgTemp(INT_S);
    TEMP* i = temp(sum, INT_S);
    TEMP* acc = temp(sum, INT_S);
    LABEL* test = sum->createNewLabel(REGULAR_LABEL);
    LABEL* body = sum->createNewLabel(REGULAR_LABEL);
    LABEL* done = sum->createNewLabel(REGULAR_LABEL);
    sum->getStartLabel()->addStmt(new MOVE(i, i32(0)));
    sum->getStartLabel()->addStmt(new MOVE(acc, i32(0)));
    sum->getStartLabel()->addStmt(new JUMP(test));
    test->addStmt(new CJUMP(LT, i, n, body, done));
    body->addStmt(new MOVE(acc, bin(INT_S, PLUS, acc, i)));
    body->addStmt(new MOVE(i, bin(INT_S, PLUS, i, i32(1))));
    body->addStmt(new JUMP(test));
    done->addStmt(new MOVE(sum->getReturnTemp(), acc));
    done->addStmt(new JUMP(sum->getReturnLabel()));

    SUBPROG* fact = unit.createSubprog(INT_S, "fact", true);
    TEMP* k = fact->getArgTemp(INT_S);
    TEMP* km1 = temp(fact, INT_S);
    TEMP* sub = temp(fact, INT_S);
    LABEL* base = fact->createNewLabel(REGULAR_LABEL);
    LABEL* step = fact->createNewLabel(REGULAR_LABEL);
    fact->getStartLabel()->addStmt(new CJUMP(LE, k, i32(1), base, step));
    base->addStmt(new MOVE(fact->getReturnTemp(), i32(1)));
    base->addStmt(new JUMP(fact->getReturnLabel()));
    step->addStmt(new MOVE(km1, bin(INT_S, MINUS, k, i32(1))));
    step->addStmt(new MOVE(sub, new CALL(INT_S, "fact", {km1})));
    step->addStmt(new MOVE(fact->getReturnTemp(), bin(INT_S, MUL, k, sub)));
    step->addStmt(new JUMP(fact->getReturnLabel()));

    EXPECT_EQ(runProgram(unit, "#include <stdio.h>\nint sum(int); int fact(int);\n"
                               "int main(void) { printf(\"%d %d %d %d\\n\", sum(0), sum(10), fact(1), fact(10)); }\n"),
              "0 45 1 3628800\n");
}

// The emitted code calls C with arguments of several kinds, and C calls the
// emitted code with several arguments.
TEST_P(AsmPrograms, CallsInBothDirections) {
    SUBPROG* mix = unit.createSubprog(INT_S, "mix", true);
    TEMP* a = mix->getArgTemp(INT_S);
    TEMP* b = mix->getArgTemp(CHAR_U);
    TEMP* c = mix->getArgTemp(CHAR_S);
    TEMP* d = mix->getArgTemp(INT_U);
    TEMP* p = mix->getArgTemp(POINTER);
    TEMP* r = temp(mix, INT_S);
    TEMP* q = temp(mix, INT_S);
    LABEL* l0 = mix->getStartLabel();
    CALL* weigh = new CALL(INT_S, "weigh", {a, b, c, new CONST(CHAR_U, 7LL), new MEM(INT_S, p), d});
    unit.addFunctionPrototype(weigh);
    l0->addStmt(new MOVE(r, weigh));
    l0->addStmt(new MOVE(q, new CALL(INT_S, "weigh", {i32(1), i32(2), i32(3), i32(4), i32(5), i32(6)})));
    l0->addStmt(new MOVE(mix->getReturnTemp(), bin(INT_S, MINUS, r, q)));
    l0->addStmt(new JUMP(mix->getReturnLabel()));

    SUBPROG* twice = unit.createSubprog(VOID, "twice", true);
    TEMP* fp = twice->getArgTemp(POINTER);
    twice->getStartLabel()->addStmt(new EXP(new CALL(VOID, fp, {i32(11)})));
    twice->getStartLabel()->addStmt(new EXP(new CALL(VOID, fp, {i32(22)})));
    twice->getStartLabel()->addStmt(new JUMP(twice->getReturnLabel()));

    const char* driver =
        "#include <stdio.h>\n"
        "int weigh(int a, int b, int c, int d, int e, unsigned f) {\n"
        "  return a * 100000 + b * 10000 + c * 1000 + d * 100 + e * 10 + (int)(f % 10); }\n"
        "void show(int x) { printf(\"[%d]\", x); }\n"
        "int mix(int, unsigned char, signed char, unsigned, int*); void twice(void (*)(int));\n"
        "int main(void) { int m = 4; printf(\"%d\\n\", mix(1, 2, -3, 4000000009u, &m)); twice(show);\n"
        "  printf(\"\\n\"); }\n";
    EXPECT_EQ(runProgram(unit, driver), std::to_string(1 * 100000 + 2 * 10000 - 3 * 1000 + 7 * 100 + 4 * 10 + 9 -
                                                       (100000 + 20000 + 3000 + 400 + 50 + 6)) +
                                            "\n[11][22]\n");
}

// A stack block from alloca, filled and summed back through indexed
// addresses, in a subprogram that also has an outgoing argument area.
TEST_P(AsmPrograms, AllocaAndIndexedMemory) {
    SUBPROG* s = unit.createSubprog(INT_S, "squares", true);
    TEMP* n = s->getArgTemp(INT_S);
    TEMP* bytes = temp(s, INT_S);
    TEMP* p = temp(s, POINTER);
    TEMP* i = temp(s, INT_S);
    TEMP* off = temp(s, INT_S);
    TEMP* sq = temp(s, INT_S);
    TEMP* v = temp(s, INT_S);
    TEMP* acc = temp(s, INT_S);
    LABEL* fill = s->createNewLabel(REGULAR_LABEL);
    LABEL* fillBody = s->createNewLabel(REGULAR_LABEL);
    LABEL* read = s->createNewLabel(REGULAR_LABEL);
    LABEL* readTest = s->createNewLabel(REGULAR_LABEL);
    LABEL* readBody = s->createNewLabel(REGULAR_LABEL);
    LABEL* done = s->createNewLabel(REGULAR_LABEL);
    LABEL* l0 = s->getStartLabel();
    CALL* touch = new CALL(VOID, "touch", {i32(1), i32(2)});
    unit.addFunctionPrototype(touch);
    l0->addStmt(new EXP(touch));
    l0->addStmt(new MOVE(bytes, bin(INT_S, MUL, n, i32(4))));
    l0->addStmt(new MOVE(p, new CALL(POINTER, "alloca", {bytes})));
    l0->addStmt(new MOVE(i, i32(0)));
    l0->addStmt(new JUMP(fill));
    fill->addStmt(new CJUMP(LT, i, n, fillBody, read));
    fillBody->addStmt(new MOVE(off, bin(INT_S, MUL, i, i32(4))));
    fillBody->addStmt(new MOVE(sq, bin(INT_S, MUL, i, i)));
    fillBody->addStmt(new MOVE(new MEM(INT_S, bin(POINTER, PLUS, p, off)), sq));
    fillBody->addStmt(new MOVE(i, bin(INT_S, PLUS, i, i32(1))));
    fillBody->addStmt(new JUMP(fill));
    read->addStmt(new MOVE(acc, i32(0)));
    read->addStmt(new JUMP(readTest));
    readTest->addStmt(new CJUMP(EQ, i, i32(0), done, readBody));
    readBody->addStmt(new MOVE(i, bin(INT_S, MINUS, i, i32(1))));
    readBody->addStmt(new MOVE(off, bin(INT_S, MUL, i, i32(4))));
    readBody->addStmt(new MOVE(v, new MEM(INT_S, bin(POINTER, PLUS, p, off))));
    readBody->addStmt(new MOVE(acc, bin(INT_S, PLUS, acc, v)));
    readBody->addStmt(new JUMP(readTest));
    done->addStmt(new MOVE(s->getReturnTemp(), acc));
    done->addStmt(new JUMP(s->getReturnLabel()));
    EXPECT_EQ(runProgram(unit, "#include <stdio.h>\nvoid touch(int a, int b) { (void)a; (void)b; }\n"
                               "int squares(int);\n"
                               "int main(void) { printf(\"%d %d\\n\", squares(10), squares(100)); }\n"),
              "285 328350\n");
}

// t1 := t2; t2 := 5; t3 := t2 in one label must give 5, not t2's old value.
TEST_P(AsmPrograms, CachedRegisterNeverGoesStale) {
    SUBPROG* s = unit.createSubprog(INT_S, "stale", true);
    TEMP* t2 = s->getArgTemp(INT_S);
    TEMP* t1 = temp(s, INT_S);
    TEMP* t3 = temp(s, INT_S);
    LABEL* l0 = s->getStartLabel();
    l0->addStmt(new MOVE(t1, t2));
    l0->addStmt(new MOVE(t2, i32(5)));
    l0->addStmt(new MOVE(t3, t2));
    l0->addStmt(new MOVE(s->getReturnTemp(), bin(INT_S, PLUS, t3, t1)));
    l0->addStmt(new JUMP(s->getReturnLabel()));
    EXPECT_EQ(runProgram(unit, "#include <stdio.h>\nint stale(int);\n"
                               "int main(void) { printf(\"%d\\n\", stale(100)); }\n"),
              "105\n");
}

// Global and local data: a constant table, a string literal handed to C, a
// static counter the code assigns, and local data of two subprograms whose
// names carry the same ids.
TEST_P(AsmPrograms, GlobalAndLocalData) {
    std::list<ExprBase*> table{i32(10), i32(20), i32(30), i32(40)};
    NAME* tbl = unit.getName(table);
    NAME* msg = unit.getName(STRINGLIT_REF, "say \"hi\"");
    NAME* counter = unit.getName(new CONST(0));
    SUBPROG* look = unit.createSubprog(INT_S, "look", true);
    TEMP* i = look->getArgTemp(INT_S);
    TEMP* off = temp(look, INT_S);
    look->getStartLabel()->addStmt(new MOVE(off, bin(INT_S, MUL, i, i32(4))));
    look->getStartLabel()->addStmt(new MOVE(look->getReturnTemp(), new MEM(INT_S, bin(POINTER, PLUS, tbl, off))));
    look->getStartLabel()->addStmt(new JUMP(look->getReturnLabel()));

    SUBPROG* bump = unit.createSubprog(INT_S, "bump", true);
    bump->getStartLabel()->addStmt(new MOVE(counter, bin(INT_S, PLUS, counter, i32(1))));
    CALL* puts = new CALL(INT_S, "puts", {msg});
    unit.addFunctionPrototype(puts);
    bump->getStartLabel()->addStmt(new EXP(puts));
    bump->getStartLabel()->addStmt(new MOVE(bump->getReturnTemp(), counter));
    bump->getStartLabel()->addStmt(new JUMP(bump->getReturnLabel()));

    for (const char* name : {"local1", "local2"}) {
        SUBPROG* s = unit.createSubprog(INT_S, name, true);
        int base = name[5] == '1' ? 100 : 200;
        NAME* localTable = s->getName(std::list<ExprBase*>{i32(base + 1), i32(base + 2)});
        NAME* localStatic = s->getName(new CONST(base));
        TEMP* x = temp(s, INT_S);
        s->getStartLabel()->addStmt(new MOVE(x, new MEM(INT_S, bin(POINTER, PLUS, localTable, i32(4)))));
        s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), bin(INT_S, PLUS, x, localStatic)));
        s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
    }
    EXPECT_EQ(runProgram(unit, "#include <stdio.h>\nint look(int); int bump(void); int local1(void);\n"
                               "int local2(void);\n"
                               "int main(void) { int a = bump(); int b = bump();\n"
                               "  printf(\"%d %d %d %d %d %d\\n\", look(0), look(3), a, b, local1(), local2()); }\n"),
              "say \"hi\"\nsay \"hi\"\n10 40 1 2 202 402\n");
}

// A right-nested chain: at every level the left operand is computed first
// and waits while the deeper right side takes every register, so waiting
// values (sums, addresses of memory operands, byte loads) go to spill slots
// below the locals and come back before their operator. The driver computes
// the same expression in C.
TEST_P(AsmPrograms32, DeepExpressionsSpillWaitingValues) {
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

// Listings of the assembly emitter: whole subprograms and single statements
// compared as text. Register operands carry no size keyword, no instruction
// has two memory operands, and every listing is also assembled.
#include "emit/asm/DecompileASM.h"

#include <gtest/gtest.h>

#include <functional>

#include "AsmUnits.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;
using Lines = std::vector<std::string>;

namespace {

// One INT_S subprogram "f" with return temporary t0 and temporaries t1, t2,
// t3 of the given types; the test adds statements to label 0.
struct Fixture {
    ICR_file unit{true, true, true};
    SUBPROG* s;
    TEMP* t[4];
    explicit Fixture(DataType t1 = INT_S, DataType t2 = INT_S, DataType t3 = INT_S) {
        s = unit.createSubprog(INT_S, "f", true);
        t[0] = s->getReturnTemp();
        t[1] = s->getTemp(t1, 0, IN_USE_TEMP);
        t[2] = s->getTemp(t2, 0, IN_USE_TEMP);
        t[3] = s->getTemp(t3, 0, IN_USE_TEMP);
    }
    void add(StmtBase* stmt) { s->getStartLabel()->addStmt(stmt); }
    // A call of an external function by name gets the prototype its own
    // arguments give, as a front end would ask for.
    void declareCallee(StmtBase* st) {
        ExprBase* e = st->getNodeType() == NODE_EXP    ? static_cast<EXP*>(st)->getExpr()
                      : st->getNodeType() == NODE_MOVE ? static_cast<MOVE*>(st)->getSrc()
                                                       : nullptr;
        if (e && e->getNodeType() == NODE_CALL && !static_cast<CALL*>(e)->getFunctionPointer())
            unit.addFunctionPrototype(static_cast<CALL*>(e));
    }
    // A label that does not end in a jump of its own gets one to the return
    // label, written next, so that jump leaves no line.
    Lines label0() {
        const auto& stmts = s->getStartLabel()->getStmts();
        for (StmtBase* st : stmts) declareCallee(st);
        NodeType last = stmts.empty() ? NODE_NOP : stmts.back()->getNodeType();
        if (last != NODE_JUMP && last != NODE_CJUMP) add(new JUMP(s->getReturnLabel()));
        return labelLines(emitAsm(unit), ".La0");
    }
};

CONST* i32(int v) { return new CONST(v); }

} // namespace

TEST(DecompileASMListing, EmptyVoidSubprogram) {
    ICR_file unit(true, true, true);
    unit.createSubprog(VOID, "f", true);
    std::string printed;
    std::string listing = emitAsm(unit, &printed);
    EXPECT_EQ(printed, ""); // nothing of the library's own on standard output
    EXPECT_EQ(listing,
              "\n\n\n"
              ".intel_syntax noprefix\n.text\n.globl f\n.type f,@function\nf:\n\n"
              "    push ebp\n    mov ebp, esp\n    sub esp, 8\n    mov DWORD PTR -4[ebp], ebx\n"
              ".La0:\n.La1:\n"
              "    mov ebx, DWORD PTR -4[ebp]\n    leave\n    ret\n\n\n"
              ".section .note.GNU-stack,\"\",@progbits\n");
}

TEST(DecompileASMListing, IncrementSubprogram) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(INT_S, "inc", true);
    TEMP* t1 = s->getArgTemp(INT_S);
    s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new BINOP(INT_S, PLUS, t1, i32(1))));
    s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
    EXPECT_EQ(emitAsm(unit),
              "\n\n\n"
              ".intel_syntax noprefix\n.text\n.globl inc\n.type inc,@function\ninc:\n"
              "    t1 = 8\n    t0 = -8\n\n"
              "    push ebp\n    mov ebp, esp\n    sub esp, 8\n    mov DWORD PTR -4[ebp], ebx\n"
              ".La0:\n"
              "    mov eax, DWORD PTR t1[ebp]\n    add eax, 1\n    mov DWORD PTR t0[ebp], eax\n"
              ".La1:\n"
              "    mov eax, DWORD PTR t0[ebp]\n"
              "    mov ebx, DWORD PTR -4[ebp]\n    leave\n    ret\n\n\n"
              ".section .note.GNU-stack,\"\",@progbits\n");
}

TEST(DecompileASMListing, FrameLayout) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "g", false);
    s->makeStatic();
    for (DataType t : {INT_S, CHAR_U, INT64_S, INT_S}) s->getArgTemp(t);
    TEMP* used[5] = {s->getTemp(INT_S, 0, IN_USE_TEMP), s->getTemp(CHAR_S, 0, IN_USE_TEMP),
                     s->getTemp(CHAR_S, 0, IN_USE_TEMP), s->getTemp(INT64_U, 0, IN_USE_TEMP),
                     s->getTemp(POINTER, 10, IN_USE_TEMP)};
    s->getTemp(INT_S, 0, IN_USE_TEMP); // used by no statement: no slot
    for (TEMP* t : used) s->getStartLabel()->addStmt(new EXP(t));
    // The unit's decompile refuses 64-bit values; the frame code still
    // lays out their slots, seen through the emitter itself.
    std::ostringstream out;
    captureStdout([&] { DecompileASM(out, true).decompileSubprog(s); });
    std::string listing = out.str();
    for (const char* line : {"    t0 = 8", "    t1 = 12", "    t2 = 16", "    t3 = 24", "    t4 = -8", "    t5 = -9",
                             "    t6 = -10", "    t7 = -24", "    t8 = -40", "    sub esp, 40"})
        EXPECT_NE(listing.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(listing.find("t9 ="), std::string::npos);
    EXPECT_EQ(listing.find(".globl"), std::string::npos);
}

TEST(DecompileASMListing, ArgumentAreaEntersTheFrame) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "g", true);
    unit.declareFunction(VOID, "h", {INT_S, INT_S, INT_S});
    s->getStartLabel()->addStmt(new EXP(new CALL(VOID, "h", {i32(1), i32(2), i32(3)})));
    s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
    EXPECT_NE(emitAsm(unit).find("    sub esp, 16\n"), std::string::npos);
}

struct StatementCase {
    const char* name;
    DataType types[3];
    std::function<void(Fixture&)> build;
    Lines expected;
};

class StatementListing : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementListing, Label0) {
    const StatementCase& c = GetParam();
    Fixture f(c.types[0], c.types[1], c.types[2]);
    c.build(f);
    EXPECT_EQ(f.label0(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, StatementListing,
    ::testing::Values(
        StatementCase{"TempFromTemp", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[1], f.t[2])); },
                      {"mov eax, DWORD PTR t2[ebp]", "mov DWORD PTR t1[ebp], eax"}},
        StatementCase{"TempFromConst", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[1], i32(5))); },
                      {"mov DWORD PTR t1[ebp], 5"}},
        StatementCase{"ByteTempFromTemp", {CHAR_S, CHAR_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[1], f.t[2])); },
                      {"mov ah, BYTE PTR t2[ebp]", "mov BYTE PTR t1[ebp], ah"}},
        StatementCase{"CachedTempIsReused", {INT_S, INT_S, INT_S},
                      [](Fixture& f) {
                          f.add(new MOVE(f.t[1], f.t[2]));
                          f.add(new MOVE(f.t[3], f.t[1]));
                      },
                      {"mov eax, DWORD PTR t2[ebp]", "mov DWORD PTR t1[ebp], eax", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"StaleCacheIsDropped", {INT_S, INT_S, INT_S},
                      [](Fixture& f) {
                          f.add(new MOVE(f.t[1], f.t[2]));
                          f.add(new MOVE(f.t[2], i32(5)));
                          f.add(new MOVE(f.t[3], f.t[2]));
                      },
                      {"mov eax, DWORD PTR t2[ebp]", "mov DWORD PTR t1[ebp], eax", "mov DWORD PTR t2[ebp], 5",
                       "mov ebx, DWORD PTR t2[ebp]", "mov DWORD PTR t3[ebp], ebx"}},
        StatementCase{"TempFromMem", {INT_S, POINTER, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[1], new MEM(INT_S, f.t[2]))); },
                      {"mov eax, DWORD PTR t2[ebp]", "mov eax, DWORD PTR [eax]", "mov DWORD PTR t1[ebp], eax"}},
        StatementCase{"MemFromTemp", {INT_S, POINTER, INT_S},
                      [](Fixture& f) { f.add(new MOVE(new MEM(INT_S, f.t[2]), f.t[1])); },
                      {"mov eax, DWORD PTR t2[ebp]", "mov ebx, DWORD PTR t1[ebp]", "mov DWORD PTR [eax], ebx"}},
        StatementCase{"IndexedMemFromTemp", {INT_S, POINTER, INT_S},
                      [](Fixture& f) {
                          f.add(new MOVE(new MEM(INT_S, new BINOP(POINTER, PLUS, f.t[2], i32(4))), f.t[1]));
                      },
                      {"mov eax, DWORD PTR t1[ebp]", "mov ebx, DWORD PTR t2[ebp]", "mov [ebx + 4], eax"}},
        StatementCase{"TempFromIndexedMem", {INT_S, POINTER, INT_S},
                      [](Fixture& f) {
                          f.add(new MOVE(f.t[1], new MEM(INT_S, new BINOP(POINTER, PLUS, f.t[2], i32(4)))));
                      },
                      {"mov eax, DWORD PTR t2[ebp]", "mov eax, [eax + 4]", "mov DWORD PTR t1[ebp], eax"}},
        StatementCase{"SubtractedIndexIsComputed", {POINTER, INT_S, INT_S},
                      [](Fixture& f) {
                          f.add(new MOVE(new MEM(INT_S, new BINOP(POINTER, MINUS, f.t[1], f.t[2])), f.t[3]));
                      },
                      {"mov eax, DWORD PTR t3[ebp]", "mov ebx, DWORD PTR t1[ebp]", "mov ecx, DWORD PTR t2[ebp]",
                       "sub ebx, ecx", "mov [ebx], eax"}},
        StatementCase{"MemFromMem", {INT_S, POINTER, POINTER},
                      [](Fixture& f) { f.add(new MOVE(new MEM(INT_S, f.t[2]), new MEM(INT_S, f.t[3]))); },
                      {"mov eax, DWORD PTR t3[ebp]", "mov ebx, DWORD PTR t2[ebp]", "mov eax, [eax]",
                       "mov [ebx], eax"}},
        StatementCase{"ByteMemFromMem", {INT_S, POINTER, POINTER},
                      [](Fixture& f) { f.add(new MOVE(new MEM(CHAR_U, f.t[2]), new MEM(CHAR_U, f.t[3]))); },
                      {"mov eax, DWORD PTR t3[ebp]", "mov ebx, DWORD PTR t2[ebp]", "movzx eax, BYTE PTR [eax]",
                       "mov [ebx], al"}},
        StatementCase{"TempFromCall", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[1], new CALL(INT_S, "g"))); },
                      {"call g", "mov DWORD PTR t1[ebp], eax"}},
        StatementCase{"ByteTempFromCall", {CHAR_U, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[1], new CALL(CHAR_U, "g"))); },
                      {"call g", "mov BYTE PTR t1[ebp], al"}},
        StatementCase{"CallArguments", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new EXP(new CALL(INT_S, "g", {f.t[1], i32(7)}))); },
                      {"mov eax, 7", "mov DWORD PTR [esp+4], eax", "mov eax, DWORD PTR t1[ebp]",
                       "mov DWORD PTR [esp], eax", "call g"}},
        StatementCase{"Alloca", {INT_U, INT_S, INT_U},
                      [](Fixture& f) {
                          f.add(new EXP(new CALL(VOID, "g", {i32(1), i32(2)})));
                          f.add(new MOVE(f.t[2], new CALL(POINTER, "alloca", {f.t[3]})));
                      },
                      {"mov eax, 2", "mov DWORD PTR [esp+4], eax", "mov eax, 1", "mov DWORD PTR [esp], eax",
                       "call g", "mov eax, DWORD PTR t3[ebp]", "add eax, 15 # alloca", "shr eax, 4", "sal eax, 4",
                       "sub esp, eax", "lea eax, [esp+8]", "mov DWORD PTR t2[ebp], eax"}},
        StatementCase{"Plus", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new BINOP(INT_S, PLUS, f.t[1], i32(1)))); },
                      {"mov eax, DWORD PTR t1[ebp]", "add eax, 1", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"ConstantPlusConstant", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new BINOP(INT_S, PLUS, i32(2), i32(3)))); },
                      {"mov eax, 2", "add eax, 3", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"LessThan", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new BINOP(INT_S, LT, f.t[1], f.t[2]))); },
                      {"mov eax, DWORD PTR t1[ebp]", "cmp eax, DWORD PTR t2[ebp]", "setl bh", "movzx ebx, bh",
                       "mov DWORD PTR t3[ebp], ebx"}},
        StatementCase{"UnsignedLessThan", {INT_U, INT_U, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new BINOP(INT_S, LT, f.t[1], f.t[2]))); },
                      {"mov eax, DWORD PTR t1[ebp]", "cmp eax, DWORD PTR t2[ebp]", "setb bh", "movzx ebx, bh",
                       "mov DWORD PTR t3[ebp], ebx"}},
        StatementCase{"UnsignedMul", {INT_U, INT_U, INT_U},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new BINOP(INT_U, MUL, f.t[1], f.t[2]))); },
                      {"mov eax, DWORD PTR t1[ebp]", "mul DWORD PTR t2[ebp]", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"SignedMul", {INT_S, INT_S, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new BINOP(INT_S, MUL, f.t[1], f.t[2]))); },
                      {"mov eax, DWORD PTR t1[ebp]", "imul eax, DWORD PTR t2[ebp]", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"UnsignedMulByConstant", {INT_U, INT_U, INT_U},
                      [](Fixture& f) {
                          f.add(new MOVE(f.t[3], new BINOP(INT_U, MUL, f.t[1], new CONST(INT_U, 3LL))));
                      },
                      {"mov eax, DWORD PTR t1[ebp]", "mov ebx, 3", "mul ebx", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"ZeroExtension", {INT_S, CHAR_U, INT_S},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], new UNOP(INT_S, CONV4_INT, f.t[2]))); },
                      {"movzx eax, BYTE PTR t2[ebp]", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"Buffer", {INT_S, INT_S, POINTER},
                      [](Fixture& f) { f.add(new MOVE(f.t[3], f.s->getTemp(POINTER, 16, IN_USE_TEMP))); },
                      {"lea eax, DWORD PTR t4[ebp]", "mov DWORD PTR t3[ebp], eax"}},
        StatementCase{"CompareAndBranch", {INT_S, INT_S, INT_S},
                      [](Fixture& f) {
                          LABEL* l2 = f.s->createNewLabel(REGULAR_LABEL);
                          LABEL* l3 = f.s->createNewLabel(REGULAR_LABEL);
                          f.add(new CJUMP(LT, f.t[1], i32(10), l2, l3));
                      },
                      {"mov eax, DWORD PTR t1[ebp]", "cmp eax, 10", "jl .La2"}},
        StatementCase{"CompareBranchesBothWays", {INT_S, INT_S, INT_S},
                      [](Fixture& f) {
                          LABEL* l2 = f.s->createNewLabel(REGULAR_LABEL);
                          f.add(new CJUMP(LT, f.t[1], i32(10), l2, f.s->getStartLabel()));
                      },
                      {"mov eax, DWORD PTR t1[ebp]", "cmp eax, 10", "jl .La2", "jmp .La0"}},
        StatementCase{"CompareMemoryWithTemp", {INT_S, POINTER, INT_S},
                      [](Fixture& f) {
                          LABEL* l2 = f.s->createNewLabel(REGULAR_LABEL);
                          LABEL* l3 = f.s->createNewLabel(REGULAR_LABEL);
                          f.add(new CJUMP(NE, new MEM(INT_S, f.t[2]), f.t[1], l2, l3));
                      },
                      {"mov eax, DWORD PTR t2[ebp]", "mov ebx, DWORD PTR t1[ebp]", "cmp DWORD PTR [eax], ebx",
                       "jne .La2"}},
        StatementCase{"UnsignedBranch", {INT_U, INT_S, INT_S},
                      [](Fixture& f) {
                          LABEL* l2 = f.s->createNewLabel(REGULAR_LABEL);
                          LABEL* l3 = f.s->createNewLabel(REGULAR_LABEL);
                          f.add(new CJUMP(GE, f.t[1], new CONST(INT_U, 7LL), l2, l3));
                      },
                      {"mov eax, DWORD PTR t1[ebp]", "cmp eax, 7", "jae .La2"}},
        StatementCase{"ComputedJump", {INT_S, INT_S, POINTER},
                      [](Fixture& f) { f.add(new JUMP(static_cast<ExprBase*>(f.t[3]))); },
                      {"jmp DWORD PTR t3[ebp]"}},
        StatementCase{"Nop", {INT_S, INT_S, INT_S}, [](Fixture& f) { f.add(new NOP()); }, {"#     ", "# "}}),
    [](const ::testing::TestParamInfo<StatementCase>& info) { return std::string(info.param.name); });

TEST(DecompileASMListing, JumpToALaterLabel) {
    Fixture f;
    LABEL* l2 = f.s->createNewLabel(REGULAR_LABEL);
    LABEL* l3 = f.s->createNewLabel(REGULAR_LABEL);
    f.add(new JUMP(l3));
    l2->addStmt(new JUMP(l2));
    l3->addStmt(new JUMP(l2));
    std::string listing = emitAsm(f.unit);
    EXPECT_EQ(labelLines(listing, ".La0"), Lines{});
    EXPECT_EQ(labelLines(listing, ".La3"), Lines{});
    EXPECT_EQ(labelLines(listing, ".La2"), Lines{"jmp .La2"});
}

TEST(DecompileASMListing, CharacterReturnValue) {
    ICR_file unit(true, true, true);
    unit.createSubprog(CHAR_U, "c", true);
    EXPECT_EQ(labelLines(emitAsm(unit), ".La1"),
              (Lines{"movzx eax, BYTE PTR t0[ebp]", "mov ebx, DWORD PTR -4[ebp]", "leave", "ret"}));
}

// Later subprograms of a unit get labels of their own form.
TEST(DecompileASMListing, LabelsAreUniqueInAUnit) {
    ICR_file unit(true, true, true);
    for (const char* name : {"a", "b", "c"}) {
        SUBPROG* s = unit.createSubprog(VOID, name, true);
        s->getStartLabel()->addStmt(new JUMP(s->getStartLabel()));
    }
    std::string listing = emitAsm(unit);
    for (const char* line : {".La0:", ".La0_1:", ".La0_2:", "    jmp .La0_1", "    jmp .La0_2", ".La1_2:"})
        EXPECT_NE(listing.find(std::string(line) + "\n"), std::string::npos) << line;
}

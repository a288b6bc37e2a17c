// Programs built through the interface, flattened, emitted as GNU C,
// compiled by gcc together with a small C driver and run.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "CProgram.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace {

using TestSupport::buildAndRunC;
using TestSupport::CProgramRun;
using TestSupport::emittedCTypedefs;

// Takes the operator first and the type last, unlike the BINOP constructor. The type defaults to
// INT_S, so 64-bit, floating and pointer arithmetic has to pass it explicitly.
BINOP* bin(BinopKind op, ExprBase* l, ExprBase* r, DataType t = INT_S) { return new BINOP(t, op, l, r); }

// Each test builds its subprograms in unit, then calls run with a C driver that declares and calls
// them. The output the driver prints is the proof that the emitted code computes the right values.
class CProgram : public ::testing::Test {
protected:
    ICR_file unit{true, false, true};
    // Filled by run, so a test can search the emitted text only after that call.
    std::string emitted;
    std::string diagnostics; // what gcc said about the last program

    TEMP* temp(SUBPROG* s, DataType t = INT_S) { return s->getTemp(t, 0, IN_USE_TEMP); }
    // Appends in the order given, so several calls on one label continue the same block.
    void add(LABEL* l, std::initializer_list<StmtBase*> stmts) {
        for (StmtBase* s : stmts) l->addStmt(s);
    }
    // Ends a label by returning `value` from `s`.
    void ret(SUBPROG* s, LABEL* l, ExprBase* value) {
        // The value travels through the return temporary, and control goes to the subprogram's
        // single return label. The move has to precede the jump.
        add(l, {new MOVE(s->getReturnTemp(), value), new JUMP(s->getReturnLabel())});
    }

    // Flattens and emits the unit, builds it with `driver`, runs it and
    // returns what it printed.
    std::string run(const std::string& driver) {
        // Flattening comes before emitting because the tests build nested trees, such as calls
        // inside arguments, that it takes apart.
        EXPECT_TRUE(unit.flatten());
        std::ostringstream code, protos;
        unit.decompile(code, protos);
        emitted = code.str();
        // Both sources get the typedefs in front, since the drivers' own prototypes use int64 and
        // uint64 too.
        CProgramRun r = buildAndRunC({emittedCTypedefs + emitted,
                                      std::string(emittedCTypedefs) + "#include <stdio.h>\n" + driver});
        diagnostics = r.diagnostics;
        // A failed build shows gcc's messages together with the C text that caused them.
        EXPECT_TRUE(r.built) << r.diagnostics << "\n--- emitted C:\n" << emitted;
        EXPECT_EQ(r.run.status, 0) << emitted;
        return r.run.output;
    }
};

TEST_F(CProgram, LoopOverLabelsAndConditionalJumps) {
    // Sum of the squares of 1..n; the nested product is flattened out.
    SUBPROG* s = unit.createSubprog(INT_S, "squares", true);
    TEMP* n = s->getArgTemp(INT_S);
    TEMP* i = temp(s);
    TEMP* acc = temp(s);
    LABEL* test = s->createNewLabel(REGULAR_LABEL);
    LABEL* body = s->createNewLabel(REGULAR_LABEL);
    LABEL* done = s->createNewLabel(REGULAR_LABEL);
    add(s->getStartLabel(), {new MOVE(acc, new CONST(0)), new MOVE(i, new CONST(1)), new JUMP(test)});
    // The test sits ahead of the body, so squares(0) goes straight to done with a sum of 0. For 10
    // the body runs ten times and gives 1 + 4 + ... + 100 = 385.
    add(test, {new CJUMP(GT, i, n, done, body)});
    add(body, {new MOVE(acc, bin(PLUS, acc, bin(MUL, i, i))), new MOVE(i, bin(PLUS, i, new CONST(1))),
               new NOP, new JUMP(test)});
    ret(s, done, acc);
    EXPECT_EQ(run("int squares(int);\n"
                  "int main(void) { printf(\"%d %d %d\\n\", squares(10), squares(1), squares(0)); return 0; }\n"),
              "385 1 0\n");
    // The result alone would not show in which form the branch was written, so the text is
    // searched for an if as well.
    EXPECT_NE(emitted.find("if ("), std::string::npos);
}

TEST_F(CProgram, CallsBetweenSubprogramsAndToAnExternalFunction) {
    SUBPROG* twice = unit.createSubprog(INT_S, "twice", true);
    twice->makeStatic();
    TEMP* x = twice->getArgTemp(INT_S);
    CALL* ext = new CALL(INT_S, "ext_add", {x, x});
    // The function lives in the driver, so the unit has to be told to declare it; the call node
    // supplies the types for the prototype.
    unit.addFunctionPrototype(ext);
    ret(twice, twice->getStartLabel(), ext);

    SUBPROG* quad = unit.createSubprog(INT_S, "quad", true);
    TEMP* y = quad->getArgTemp(INT_S);
    CALL* inner = new CALL(INT_S, "twice", {y});
    // Marks the call as going to a static function, in line with makeStatic on twice.
    inner->setStaticCall(true);
    // One call is the argument of another: quad(5) is twice(twice(5)) + 1 = 20 + 1 = 21, and
    // quad(-3) is -12 + 1 = -11.
    ret(quad, quad->getStartLabel(), bin(PLUS, new CALL(INT_S, "twice", {inner}), new CONST(1)));
    EXPECT_EQ(run("int ext_add(int a, int b) { return a + b; }\nint quad(int);\n"
                  "int main(void) { printf(\"%d %d\\n\", quad(5), quad(-3)); return 0; }\n"),
              "21 -11\n");
}

TEST_F(CProgram, GlobalDataAndStringLiteral) {
    NAME* table = unit.getName(std::list<ExprBase*>{new CONST(10), new CONST(20), new CONST(30), new CONST(40)});
    NAME* text = unit.getName(STRINGLIT_REF, "say \"hi\"");
    NAME* seven = unit.getName(new CONST(7));

    SUBPROG* pick = unit.createSubprog(INT_S, "pick", true);
    TEMP* i = pick->getArgTemp(INT_S);
    TEMP* base = temp(pick, POINTER);
    add(pick->getStartLabel(), {new MOVE(base, table)});
    // The offset is in bytes, hence the factor 4 for int elements: pick(3) loads from base + 12
    // and finds 40. The load relies on base having been set by the move added just before.
    ret(pick, pick->getStartLabel(),
        new MEM(INT_S, bin(PLUS, base, bin(MUL, i, new CONST(4)), POINTER)));

    SUBPROG* greeting = unit.createSubprog(POINTER, "greeting", true);
    ret(greeting, greeting->getStartLabel(), text);

    // A static variable from a constant, and a character of the text.
    SUBPROG* statics = unit.createSubprog(INT_S, "statics", true);
    TEMP* p = temp(statics, POINTER);
    add(statics->getStartLabel(), {new MOVE(p, text)});
    // Character 5 of the text is the h after the opening quote, with code 104, so the sum is 7 +
    // 104 = 111.
    ret(statics, statics->getStartLabel(),
        bin(PLUS, seven, new MEM(CHAR_S, bin(PLUS, p, new CONST(5), POINTER))));
    EXPECT_EQ(run("int pick(int); char *greeting(void); int statics(void);\n"
                  "int main(void) { printf(\"%d %d %s %d\\n\", pick(0), pick(3), greeting(), statics()); return 0; }\n"),
              "10 40 say \"hi\" 111\n");
}

TEST_F(CProgram, LabelAddressTableAndComputedGoto) {
    SUBPROG* s = unit.createSubprog(INT_S, "dispatch", true);
    TEMP* k = s->getArgTemp(INT_S);
    std::list<ExprBase*> targets;
    std::vector<LABEL*> cases;
    for (int v : {100, 200, 300}) {
        LABEL* l = s->createNewLabel(REGULAR_LABEL);
        // Every target returns its own value, so the printed number tells which label the jump
        // reached.
        ret(s, l, new CONST(v));
        cases.push_back(l);
        targets.push_back(s->getName(l));
    }
    // The table belongs to the subprogram and not to the unit, because a label's address can be
    // taken only inside the function that contains the label.
    NAME* table = s->getName(targets);
    TEMP* base = temp(s, POINTER);
    TEMP* slot = temp(s, POINTER);
    // The step between entries is the pointer size of the machine running the test, which must
    // match the one gcc builds for. With 8-byte pointers dispatch(2) reads at offset 16 and
    // reaches the third label.
    add(s->getStartLabel(), {new MOVE(base, table),
                             new MOVE(slot, bin(PLUS, base, bin(MUL, k, new CONST(int(sizeof(void*)))), POINTER)),
                             new JUMP(new MEM(POINTER, slot))});

    // A label's address stored in a stack buffer and jumped through.
    SUBPROG* t = unit.createSubprog(INT_S, "stored", true);
    TEMP* buf = t->getTemp(POINTER, 8, IN_USE_TEMP);
    LABEL* there = t->createNewLabel(REGULAR_LABEL);
    LABEL* elsewhere = t->createNewLabel(REGULAR_LABEL);
    // Returns -1 if the jump lands in the wrong block. No direct jump leads to either of the two
    // labels, so the blocks must be kept on account of their addresses or simply as part of the
    // subprogram.
    ret(t, elsewhere, new CONST(-1));
    ret(t, there, new CONST(42));
    add(t->getStartLabel(), {new MOVE(new MEM(POINTER, buf), t->getName(there)),
                             new JUMP(new MEM(POINTER, buf))});
    EXPECT_EQ(run("int dispatch(int); int stored(void);\n"
                  "int main(void) { printf(\"%d %d %d %d\\n\", dispatch(2), dispatch(0), dispatch(1), stored());"
                  " return 0; }\n"),
              "300 100 200 42\n");
    // The three label names used up no number, so the table is the first local name, nl0, and its
    // entries follow the order in which the labels were created.
    EXPECT_NE(emitted.find("static char *nl0[] = {&&LAB2, &&LAB3, &&LAB4};"), std::string::npos);
}

TEST_F(CProgram, StackBuffer) {
    // Fills a 10-byte buffer with i*n and hands it to the driver to sum.
    SUBPROG* s = unit.createSubprog(INT_S, "fill_sum", true);
    TEMP* n = s->getArgTemp(INT_S);
    TEMP* buf = s->getTemp(POINTER, 10, IN_USE_TEMP);
    TEMP* i = temp(s);
    LABEL* loop = s->createNewLabel(REGULAR_LABEL);
    LABEL* done = s->createNewLabel(REGULAR_LABEL);
    add(s->getStartLabel(), {new MOVE(i, new CONST(0)), new JUMP(loop)});
    // The loop tests at its end, so the body runs for i from 0 to 9. Each product is stored as one
    // byte, and the largest one in this test, 9 * 10 = 90, fits. The sum is 45 * n, which gives
    // 135 and 450.
    add(loop, {new MOVE(new MEM(CHAR_U, bin(PLUS, buf, i, POINTER)), bin(MUL, i, n)),
               new MOVE(i, bin(PLUS, i, new CONST(1))), new CJUMP(LT, i, new CONST(10), loop, done)});
    CALL* sum = new CALL(INT_S, "sum_bytes", {buf, new CONST(10)});
    unit.addFunctionPrototype(sum);
    ret(s, done, sum);
    EXPECT_EQ(run("int sum_bytes(char *p, int n) { int s = 0; while (n--) s += (unsigned char)*p++; return s; }\n"
                  "int fill_sum(int);\n"
                  "int main(void) { printf(\"%d %d\\n\", fill_sum(3), fill_sum(10)); return 0; }\n"),
              "135 450\n");
    // The 10 bytes asked for are declared as 16. The buffer is t2 because t0 is the return value
    // and t1 the argument.
    EXPECT_NE(emitted.find("char t2[16];"), std::string::npos);
}

TEST_F(CProgram, CallThroughFunctionPointer) {
    SUBPROG* triple = unit.createSubprog(INT_S, "triple", true);
    TEMP* x = triple->getArgTemp(INT_S);
    ret(triple, triple->getStartLabel(), bin(MUL, x, new CONST(3)));
    NAME* tripleRef = unit.getName(SUBPROG_REF, "triple");
    // This name refers to a function the unit does not define, while triple is one of its own;
    // both are used as plain addresses.
    NAME* negRef = unit.getName(SUBPROG_REF, "ext_neg"); // defined by the driver

    SUBPROG* apply = unit.createSubprog(INT_S, "apply", true);
    TEMP* v = apply->getArgTemp(INT_S);
    TEMP* fp = temp(apply, POINTER);
    TEMP* gp = temp(apply, POINTER);
    CALL* viaFp = new CALL(INT_S, fp, {v});
    // The inner pointer call is the argument of the outer one: 7 is tripled to 21 first and then
    // negated to -21.
    CALL* viaGp = new CALL(INT_S, gp, {viaFp});
    unit.addFunctionPrototype(viaFp); // a pointer call names no function to declare
    add(apply->getStartLabel(), {new MOVE(fp, tripleRef), new MOVE(gp, negRef)});
    ret(apply, apply->getStartLabel(), viaGp);
    EXPECT_EQ(run("int ext_neg(int a) { return -a; }\nint apply(int);\n"
                  "int main(void) { printf(\"%d\\n\", apply(7)); return 0; }\n"),
              "-21\n");
}

// One function per data type: (a * b) - c, with c a constant of the type.
TEST_F(CProgram, EveryDataType) {
    // One row per type. The C type name and the printf format must both fit the data type, because
    // they are pasted into the driver's source as text.
    struct Case {
        DataType type;
        const char* cType;
        const char* format;
        const char* a;
        const char* b;
        CONST* c;
        const char* expected;
    };
    // Results are reduced to the width of the type. For unsigned char, 200 * 3 - 8 = 592, and 592
    // - 2 * 256 = 80. For unsigned int, 8000000000 - 4294967296 - 5 = 3705032699. The unsigned
    // 64-bit result lies above 2^63, so it would print as negative if it were treated as signed.
    const Case cases[] = {
        {CHAR_U, "unsigned char", "%u", "200", "3", new CONST((unsigned char)8), "80"},
        {INT_U, "unsigned int", "%u", "4000000000u", "2", new CONST(5u), "3705032699"},
        {INT64_U, "uint64", "%llu", "3000000000ull", "4000000000ull", new CONST(1ULL), "11999999999999999999"},
        {CHAR_S, "char", "%d", "-5", "7", new CONST((char)-3), "-32"},
        {INT_S, "int", "%d", "-70000", "30000", new CONST(-7), "-2099999993"},
        {INT64_S, "int64", "%lld", "-3000000000ll", "5", new CONST(2LL), "-15000000002"},
        {FLOAT, "float", "%.3f", "2.5f", "4", new CONST(0.5f), "9.500"},
        {DOUBLE, "double", "%.17g", "0.1", "3", new CONST(0.2), "0.10000000000000003"},
    };
    // The three texts grow together, and the order of the expected lines has to match the order of
    // the calls in the driver.
    std::string driver, calls, expected;
    int k = 0;
    for (const Case& c : cases) {
        std::string name = "calc" + std::to_string(k++);
        SUBPROG* s = unit.createSubprog(c.type, name.c_str(), true);
        TEMP* a = s->getArgTemp(c.type);
        TEMP* b = s->getArgTemp(c.type);
        // The type is given to both operators, since the default would compute in int.
        ret(s, s->getStartLabel(), bin(MINUS, bin(MUL, a, b, c.type), c.c, c.type));
        driver += std::string(c.cType) + " " + name + "(" + c.cType + ", " + c.cType + ");\n";
        calls += std::string("    printf(\"") + c.format + "\\n\", " + name + "(" + c.a + ", " + c.b + "));\n";
        expected += std::string(c.expected) + "\n";
    }
    // Pointers: an address moved along and loaded through.
    SUBPROG* adv = unit.createSubprog(POINTER, "advance", true);
    TEMP* pp = adv->getArgTemp(POINTER);
    TEMP* n = adv->getArgTemp(INT_S);
    // The argument is the address of a char pointer. The pointer is loaded and moved on by n
    // bytes, so 3 turns the text pointer into nter.
    ret(adv, adv->getStartLabel(), bin(PLUS, new MEM(POINTER, pp), n, POINTER));
    // Unary operators, conversions and the largest unsigned constant.
    SUBPROG* un = unit.createSubprog(INT64_S, "unary", true);
    TEMP* u = un->getArgTemp(INT_S);
    // Each of the three summands is converted to 64 bits before it is added, so that both operands
    // of every addition have the same type.
    ret(un, un->getStartLabel(),
        bin(PLUS,
            bin(PLUS, new UNOP(INT64_S, CONV25_INT64, new UNOP(INT_S, ABS, new CONST(-4))),
                new UNOP(INT64_S, CONV25_INT64, new UNOP(INT_S, BITWISE_NOT, new UNOP(INT_S, NEG, u))), INT64_S),
            new UNOP(INT64_S, CONV25_INT64, new UNOP(CHAR_U, CONV6_UCHAR, new CONST(INT64_U, (long long)UINT64_MAX))),
            INT64_S));
    // The calls for the types come first, then advance and unary; the two lines appended to
    // expected below keep that order.
    driver += "char *advance(char **, int); int64 unary(int);\nint main(void) {\n" + calls +
              "    char *text = \"pointer\"; printf(\"%s\\n\", advance(&text, 3));\n"
              "    printf(\"%lld\\n\", unary(10));\n    return 0;\n}\n";
    expected += "nter\n";
    expected += std::to_string(4 + 9 + 255) + "\n"; // |-4| + ~(-10) + (unsigned char)UINT64_MAX
    EXPECT_EQ(run(driver), expected);
}

// A conversion to unsigned 64 bits widens by the operand's own signedness
// and makes what follows compute unsigned: -1 becomes the largest value.
TEST_F(CProgram, ConversionToUnsigned64Bits) {
    SUBPROG* s = unit.createSubprog(INT64_U, "widen", true);
    TEMP* i = s->getArgTemp(INT_S);
    TEMP* u = s->getArgTemp(INT_U);
    ExprBase* fromInt = new UNOP(INT64_U, CONV28_UINT64, i);
    ExprBase* fromUInt = new UNOP(INT64_U, CONV28_UINT64, u);
    // (uint64)i / 2 is 2^63 - 1 only when the division is unsigned.
    ret(s, s->getStartLabel(),
        bin(PLUS, bin(DIV, fromInt, new CONST(INT64_U, 2LL), INT64_U), fromUInt, INT64_U));
    // The int -1 is sign-extended to 2^64 - 1 and halved to 2^63 - 1, while the unsigned argument
    // is zero-extended and stays 4294967295. Their sum still fits in 64 bits.
    EXPECT_EQ(run("uint64 widen(int, unsigned int);\n"
                  "int main(void) { printf(\"%llu\\n\", widen(-1, 4294967295u)); return 0; }\n"),
              std::to_string(9223372036854775807ULL + 4294967295ULL) + "\n");
    EXPECT_NE(emitted.find("(uint64)"), std::string::npos) << emitted;
}

// Calls that follow the prototypes the front end declared: the C library's
// through its header, so gcc finds nothing to warn about.
TEST_F(CProgram, CallsFollowDeclaredPrototypes) {
    // The flag marks printf as taking further arguments after the listed ones. A function declared
    // with a header is covered by including that header, and one without, like twice, gets a
    // prototype written out.
    unit.declareFunction(INT_S, "printf", {POINTER}, true, "stdio.h");
    unit.declareFunction(INT_S, "putchar", {INT_S}, false, "stdio.h");
    unit.declareFunction(INT_S, "twice", {CHAR_U});
    NAME* format = unit.getName(STRINGLIT_REF, "%d %d %d %d\\n");
    SUBPROG* s = unit.createSubprog(INT_S, "show", true);
    TEMP* second = temp(s);
    TEMP* doubled = temp(s);
    LABEL* l = s->getStartLabel();
    // twice takes an unsigned char, so 300 is reduced to 300 - 256 = 44 and the result is 88. The
    // extra printf arguments have no declared type and are promoted by value, so the characters
    // 200 and -1 print as those numbers.
    add(l, {new MOVE(second, new CONST(6)),
            new MOVE(doubled, new CONST(300)),
            new MOVE(doubled, new CALL(INT_S, "twice", {doubled})), // 300 passes as 44
            new EXP(new CALL(INT_S, "printf", {format, new CONST(CHAR_U, 200LL), new CONST((char)-1), second, doubled})),
            new EXP(new CALL(VOID, "putchar", {new CONST(CHAR_U, 65LL)}))});
    ret(s, l, new CONST(5));
    EXPECT_EQ(run("int twice(unsigned char c) { return 2 * c; }\n"
                  "int show(void);\n"
                  "int main(void) { int r = show(); printf(\"\\n%d\\n\", r); return 0; }\n"),
              "200 -1 6 88\nA\n5\n");
    // The include is written once for both library functions and stands before the prototype of
    // twice.
    EXPECT_NE(emitted.find("#include <stdio.h>\nint twice(unsigned char );\n"), std::string::npos) << emitted;
    // A declaration that disagreed with the library's own would still build and run but leave a
    // warning, so gcc's output must be empty.
    EXPECT_EQ(diagnostics, "");
}

// The address of an array defined outside the unit, and a load through it:
// the array is the driver's.
TEST_F(CProgram, AddressOfAnExternalObject) {
    NAME* xs = unit.getName(EXTERN_ADDRESS_REF, "xs");
    SUBPROG* s = unit.createSubprog(INT_S, "second", true);
    TEMP* p = temp(s, POINTER);
    LABEL* l = s->getStartLabel();
    add(l, {new MOVE(p, xs)});
    // The offset of 4 is in bytes and reaches the second int of the driver's array, which is 6.
    ret(s, l, new MEM(INT_S, bin(PLUS, p, new CONST(4), POINTER)));
    EXPECT_EQ(run("int xs[3] = {5, 6, 7};\nint second(void);\n"
                  "int main(void) { printf(\"%d\\n\", second()); return 0; }\n"),
              "6\n");
    // Declared as an array of char, the bare name stands for the object's address and offsets from
    // it count in bytes.
    EXPECT_NE(emitted.find("extern char xs[];"), std::string::npos) << emitted;
}

// Infinities and NaNs have no C literal: their text must still compile and
// keep its value.
TEST_F(CProgram, NonFiniteConstants) {
    const double values[] = {HUGE_VAL, -HUGE_VAL, std::nan("")};
    std::string driver;
    for (int k = 0; k < 3; ++k) {
        std::string name = "nonfinite" + std::to_string(k);
        // The middle value is returned as a float and the others as doubles, so both types are
        // covered.
        SUBPROG* s = unit.createSubprog(k == 1 ? FLOAT : DOUBLE, name.c_str(), true);
        ret(s, s->getStartLabel(), new CONST(k == 1 ? FLOAT : DOUBLE, values[k]));
        driver += std::string(k == 1 ? "float " : "double ") + name + "(void);\n";
    }
    driver += "int main(void) {\n"
              "    printf(\"%g %g %d\\n\", nonfinite0(), nonfinite1(), nonfinite2() != nonfinite2());\n"
              "    return 0;\n}\n";
    EXPECT_EQ(run(driver), "inf -inf 1\n");
}

// Floating constants read back as the very same value (printed exactly, in
// hexadecimal); unsigned 64-bit constants stay unsigned above 2^63.
TEST_F(CProgram, ConstantsKeepTheirExactValue) {
    // Besides ordinary fractions, the values include the largest finite number and the smallest
    // subnormal of each type, where a digit too few would give a different value or none at all.
    const float floats[] = {16777215.0f, 0.1f, 1e-10f, 3.4028235e38f, 1.17549435e-38f, 1e-45f};
    const double doubles[] = {0.1, 1.0 / 3, 4.9406564584124654e-324, 1.7976931348623157e308};
    std::string driver = "int main(void) {\n", expected;
    char buf[64];
    // The counter runs on through both loops, so f0 to f5 return float and f6 to f9 return double.
    int k = 0;
    for (float v : floats) {
        std::string name = "f" + std::to_string(k++);
        SUBPROG* s = unit.createSubprog(FLOAT, name.c_str(), true);
        ret(s, s->getStartLabel(), new CONST(v));
        driver += "    printf(\"%a\\n\", (double)" + name + "());\n";
        // The expected line is formatted by the test itself from the original value, with the same
        // hexadecimal format the driver uses, so a difference in a single bit shows.
        std::snprintf(buf, sizeof buf, "%a\n", static_cast<double>(v));
        expected += buf;
    }
    for (double v : doubles) {
        std::string name = "f" + std::to_string(k++);
        SUBPROG* s = unit.createSubprog(DOUBLE, name.c_str(), true);
        ret(s, s->getStartLabel(), new CONST(v));
        driver += "    printf(\"%a\\n\", " + name + "());\n";
        std::snprintf(buf, sizeof buf, "%a\n", v);
        expected += buf;
    }
    CONST* all = new CONST(static_cast<unsigned long long>(UINT64_MAX));
    SUBPROG* top = unit.createSubprog(INT64_U, "top", true);
    // Shifting 64 one bits right by 60 leaves 15 only if the constant is unsigned; a signed shift
    // would bring in copies of the sign bit.
    ret(top, top->getStartLabel(), new BINOP(INT64_U, RSHIFT, all, new CONST(INT64_U, 60LL)));
    SUBPROG* above = unit.createSubprog(INT_S, "above", true);
    // As an unsigned value 2^63 is greater than 5 and gives 1. Read as signed, the same bits are
    // the most negative number and the result would be 0.
    ret(above, above->getStartLabel(), new BINOP(INT_S, GT, new CONST(static_cast<unsigned long long>(1ULL << 63)),
                                                 new CONST(INT64_U, 5LL)));
    driver += "    printf(\"%llu %d\\n\", (unsigned long long)top(), above());\n    return 0;\n}\n";
    std::string declarations;
    // The limit 6 is the number of entries in floats and has to change with that array, or the
    // driver would declare functions with the wrong return type.
    for (int i = 0; i < k; ++i)
        declarations += std::string(i < 6 ? "float" : "double") + " f" + std::to_string(i) + "(void);\n";
    EXPECT_EQ(run(declarations + "uint64 top(void); int above(void);\n" + driver), expected + "15 1\n");
}

} // namespace
} // namespace ICR

// Exact C text of every expression node.
#include <cstdint>

#include "CEmitFixture.h"

namespace ICR {
namespace {

// One expected text: the node to visit, the indentation level the emitter starts at, and the exact
// output, spaces included.
struct Case {
    ExprBase* expr;
    unsigned level;
    const char* text;
};

class CExpr : public CEmit {
protected:
    // Runs each case through the fixture's text with its defaults, so in the gcc flavour and with
    // no current label. EXPECT_EQ lets the remaining cases run after a mismatch.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(text(c.expr, c.level), c.text);
    }
};

TEST_F(CExpr, Constants) {
    // A pointer constant that is not null carries C text, which the emitter copies out as it
    // stands. The expected output of that case is therefore the content of this array.
    static const char pointerText[] = "&ng0[2]";
    // The smallest 64-bit integer is written as a subtraction because C reads a minus and a
    // literal as two tokens, and 9223372036854775808 does not fit a signed 64-bit type; the 32-bit
    // minimum follows the same pattern. Doubles carry 17 significant digits, enough to read back
    // the same value. A VOID constant has no text of its own but is still indented, so level 2
    // leaves eight spaces.
    check({
        {new CONST(INT64_U, (long long)UINT64_MAX), 0, "18446744073709551615ULL"},
        {new CONST(INT64_U, 5LL), 0, "5ULL"},
        {new CONST((unsigned char)200), 0, "(unsigned char)200"},
        {new CONST((char)-3), 0, "(char)-3"},
        {new CONST(7u), 0, "7U"},
        {new CONST(0xFFFFFFFFu), 0, "4294967295U"},
        {new CONST(-7), 0, "-7"},
        {new CONST(INT_S, (long long)0x100000005LL), 0, "5"}, // low 32 bits only
        {new CONST(-5LL), 0, "-5LL"},
        {new CONST(INT64_S, (long long)INT64_MIN), 0, "(-9223372036854775807LL-1)"},
        {new CONST(INT_S, (long long)INT32_MIN), 0, "(-2147483647-1)"},
        {new CONST(INT_S, (long long)INT32_MIN + 1), 0, "-2147483647"},
        // floats: every digit they need, read by the compiler as a float
        {new CONST(2.5f), 0, "2.5F"},
        {new CONST(3.0f), 0, "3.0F"},
        {new CONST(16777215.0f), 0, "16777215.0F"},
        {new CONST(1.0f / 3), 0, "0.33333334F"},
        {new CONST(-1e-10f), 0, "-1e-10F"},
        {new CONST(FLOAT, 1e300), 0, "(1.0/0.0)"}, // beyond the float range
        {new CONST(FLOAT, 3.4028235e38), 0, "3.4028235e+38F"},
        {new CONST(1.0), 0, "1.0000000000000000"},
        {new CONST(0.1), 0, "0.10000000000000001"},
        {new CONST(-2.5), 0, "-2.5000000000000000"},
        {new CONST(1e300), 0, "1.0000000000000001E+300"},
        {new CONST(HUGE_VAL), 0, "(1.0/0.0)"},
        {new CONST(-HUGE_VALF), 0, "(-1.0/0.0)"},
        {new CONST(std::nan("")), 0, "(0.0/0.0)"},
        {new CONST(static_cast<void*>(nullptr)), 0, "(char *)0"},
        {new CONST(const_cast<char*>(pointerText)), 0, "&ng0[2]"},
        // an address is a value, not a text
        {new CONST(POINTER, 4096LL), 0, "(char *)4096U"},
        {new CONST(POINTER, 0LL), 0, "(char *)0"},
        {new CONST(VOID, 1LL), 0, ""},
        {new CONST(7u), 1, "    7U"},
        {new CONST(VOID, 1LL), 2, "        "},
    });
}

// Temporaries are numbered per subprogram and t0 is the return value, so the first one requested
// here is t1. The buffer takes the next number and is written by its name like a plain temporary.
TEST_F(CExpr, TemporariesAndMemory) {
    TEMP* t1 = temp();
    TEMP* buf = s->getTemp(POINTER, 16, IN_USE_TEMP);
    // The indentation is written once, in front of the whole load, and not again for the operands
    // inside it. An address that is not a plain temporary gets its own pair of parentheses, which
    // is why the sum t1 + 4 ends up in two.
    check({
        {t1, 0, "t1"},
        {t1, 1, "    t1"},
        {buf, 1, "    t2"},
        {new MEM(INT_S, new BINOP(INT_S, PLUS, t1, new CONST(4))), 1, "    *((int *)((t1 + 4)))"},
        {new MEM(POINTER, t1), 0, "*((char **)t1)"},
        {new MEM(INT64_U, buf), 0, "*((uint64 *)t2)"},
        {new MEM(DOUBLE, new MEM(POINTER, t1)), 0, "*((double *)(*((char **)t1)))"},
    });
}

TEST_F(CExpr, OperatorsWrapWhatIsNotATemporaryOrConstant) {
    TEMP* t1 = temp();
    TEMP* t2 = temp();
    TEMP* t3 = temp();
    MEM* m = new MEM(INT_S, t3);
    // Operators write no indentation even at level 1, unlike temporaries, constants, loads and
    // calls. A kind outside the known operators yields an empty operator text, so a binary node
    // keeps just the two spaces around it and a unary node just its parentheses.
    check({
        {new BINOP(INT_S, PLUS, new BINOP(INT_S, MUL, t1, t2), new CONST(3)), 1, "(((t1 * t2)) + 3)"},
        {new BINOP(INT_S, MINUS, t1, new CONST(-4)), 0, "(t1 - -4)"},
        {new BINOP(INT_S, XOR, t1, m), 0, "(t1 ^ (*((int *)t3)))"},
        {new BINOP(INT_S, AND, t1, t2), 0, "(t1 && t2)"},
        {new BINOP(INT_S, static_cast<BinopKind>(31), t1, t2), 0, "(t1  t2)"},
        {new BINOP(INT_S, MAX_BINOP, t1, t2), 0, "(t1  t2)"},
        {new UNOP(INT_S, NEG, t3), 1, "(-(t3))"},
        {new UNOP(INT_S, BITWISE_NOT, m), 0, "(~((*((int *)t3))))"},
        {new UNOP(POINTER, CONV22_PCHAR, t1), 0, "((char*)(t1))"},
        {new UNOP(INT64_S, CONV25_INT64, t1), 0, "((int64)(t1))"},
        {new UNOP(INT64_U, CONV28_UINT64, t1), 0, "((uint64)(t1))"},
        {new UNOP(INT_S, CONV5_NONE, t1), 0, "((t1))"},
        {new UNOP(INT_S, static_cast<UnopKind>(31), t1), 0, "((t1))"},
        {new UNOP(INT_S, ABS, t3), 0, "(t3>=0?t3: -t3)"},
        {new UNOP(INT_S, ABS, m), 1,
         "((*((int *)t3))>=0?(*((int *)t3)): -(*((int *)t3)))"},
        // After the unary minus a leading minus gets parentheses: "--4"
        // would be a decrement.
        {new UNOP(INT_S, ABS, new CONST(-4)), 0, "(-4>=0?-4: -(-4))"},
        {new UNOP(DOUBLE, ABS, new CONST(-0.5)), 0,
         "(-0.50000000000000000>=0?-0.50000000000000000: -(-0.50000000000000000))"},
        {new UNOP(INT_S, ABS, new CONST(4)), 0, "(4>=0?4: -4)"},
        {new UNOP(CHAR_S, ABS, new CONST((char)-3)), 0, "((char)-3>=0?(char)-3: -(char)-3)"},
    });
}

TEST_F(CExpr, UnaryTextsFollowTheirTable) {
    // The position in this array is the numeric value of the operator kind: entry 22 is the text
    // of CONV22_PCHAR and entry 28 that of CONV28_UINT64. A new kind needs its entry here, since
    // an entry left out is a null pointer and does not compare equal to an empty string.
    const char* expected[MAX_UNOP] = {
        "", "-", "!", "~", "(int)", "", "(unsigned char)", "(char)", "", "", "", "", "",
        "(float)", "(double)", "(unsigned char)", "(char)", "(unsigned int)", "(int)", "",
        "(int)", "(unsigned int)", "(char*)", "(int*)", "(unsigned int*)", "(int64)",
        "(char)", "(unsigned char)", "(uint64)",
    };
    for (int op = 0; op < MAX_UNOP; ++op) EXPECT_STREQ(DecompileC::unopText(op), expected[op]) << op;
    // Values outside the tables, below the first entry or at the count itself, must give an empty
    // string instead of reading past the array.
    EXPECT_STREQ(DecompileC::unopText(-1), "");
    EXPECT_STREQ(DecompileC::typeName(DATATYPE_COUNT), "");
}

TEST_F(CExpr, Names) {
    s->createNewLabel(REGULAR_LABEL);
    s->createNewLabel(REGULAR_LABEL);
    // LAB1 is the return label, so the first label created here is LAB2 and the third is LAB4.
    LABEL* l4 = s->createNewLabel(REGULAR_LABEL);
    // Names of the unit and of the subprogram are counted apart, as ng and nl. The function and
    // external names also use up a number although their texts do not show it: the array is ng0,
    // the literal ng1, then two hidden numbers, so the constant variable is ng4.
    NAME* global = unit.getName(std::list<ExprBase*>{new CONST(1)});
    NAME* local = s->getName(std::list<ExprBase*>{new CONST(2)});
    NAME* lit = unit.getName(STRINGLIT_REF, "hi");
    NAME* fn = unit.getName(SUBPROG_REF, "g");
    NAME* ext = unit.getName(EXTERN_DATA_REF, "errno_value");
    NAME* constVar = unit.getName(new CONST(5));
    NAME* textVar = unit.getName(STATIC_DATA_REF, "counter");
    NAME* localConstVar = s->getName(new CONST(6));
    check({
        {s->getName(l4), 1, "&&LAB4"},
        {global, 0, "ng0"},
        {local, 1, "nl0"},
        {lit, 0, "ng1"},
        {fn, 0, "(void *)g"},
        {ext, 0, "errno_value"},
        // A static variable goes by the same name its definition gives it.
        {constVar, 0, "ng4"},
        {textVar, 0, "counter"},
        {localConstVar, 0, "nl1"},
    });
    EXPECT_EQ(text(s->getName(l4), 0, false), "&&LAB4");
}

TEST_F(CExpr, Calls) {
    TEMP* t1 = temp();
    TEMP* t2 = temp(POINTER);
    TEMP* t3 = temp(POINTER);
    // Only the exact names malloc and alloca get the cast to char pointer; malloc_x does not. A
    // call through a pointer casts it to a function type built from the call's return type and the
    // types of its arguments.
    check({
        {new CALL(POINTER, "malloc", {t2}), 1, "    (char *)malloc(t2)"},
        {new CALL(POINTER, "alloca", {new CONST(8)}), 0, "(char *)alloca(8)"},
        {new CALL(POINTER, "malloc_x", {t2}), 0, "malloc_x(t2)"},
        {new CALL(INT_S, t3, {t1, t2}), 0, "((int  (*)(int , char *))t3)(t1, t2)"},
        {new CALL(VOID, t3), 1, "    ((void  (*)())t3)()"},
        {new CALL(INT_S, "f"), 0, "f()"},
        {new CALL(INT_S, "g", {new BINOP(INT_S, PLUS, t1, new CONST(1)), new CALL(INT_S, "h", {t1})}), 1,
         "    g((t1 + 1), h(t1))"},
    });
}

} // namespace
} // namespace ICR

// Every operator on signed and unsigned 8- and 32-bit values, with its
// operands in temporaries, constants and memory, and its result stored to a
// temporary or through a pointer; every relation as a conditional jump. The
// emitted functions run against a C driver that computes the same
// expressions and reports each difference.
#include "emit/asm/DecompileASM.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "AsmToolchain.h"
#include "AsmUnits.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

// Indexed by DataType, so the entries must keep the order of that enum. The blank ones belong to
// types the corpus does not use. The signed type is spelled out because the sign of plain char
// depends on the platform.
const char* cType(DataType t) {
    static const char* const names[DATATYPE_COUNT] = {"unsigned char", "unsigned", "", "signed char", "int",
                                                      "", "", "", "char*", "void"};
    return names[t];
}

// Indexed by BinopKind; a kind added in the middle needs its text at the same place, or the driver
// would compare against another operator.
const char* cOperator(BinopKind op) {
    static const char* const texts[MAX_BINOP] = {"+", "-", "*", "/", "%", "&&", "||", "==", "!=",
                                                 "<", "<=", ">", ">=", "<<", ">>", "&", "|", "^"};
    return texts[op];
}

// Relies on the relations standing together from EQ to GE, as does the loop over them in
// ConditionalJumpsMatchC.
bool isRelation(BinopKind op) { return op >= EQ && op <= GE; }

// How the operands reach the operator.
enum Shape {
    TEMP_TEMP,  // both arguments
    TEMP_CONST, // right operand a constant
    CONST_TEMP, // left operand a constant
    MEM_TEMP,   // left operand read through a pointer argument
    TEMP_MEM,   // right operand read at an indexed address (pointer + 4)
    MEM_MEM,    // both through memory, the right one indexed
    STORED,     // result stored through a pointer, then read back
    // Ends the loop over the shapes; new ones go before it, and before STORED if they suit
    // conditional jumps too.
    SHAPES
};

// One unit of generated functions and the C driver that checks them.
class Corpus {
public:
    ICR_file unit{true, true, true};
    // Takes the prototypes and check functions, while the stream below collects the calls for
    // main; each added function appends to both.
    std::ostringstream driver;
    std::ostringstream checks;
    int count = 0;

    // The values lie around the limits of 8 and 32 bits. They are long long so that one table
    // serves every type through a cast: 200 becomes -56 as a signed char. The 22 values make 484
    // pairs for each function.
    Corpus() {
        driver << "#include <stdio.h>\n#include <string.h>\n"
               << "static const long long V[] = {0, 1, 2, 3, 7, -1, -2, -7, 31, 32, 100, 127, 128, 200, 255, 256,\n"
               << "  0x7fffffffLL, 0x80000000LL, 0x80000001LL, 0xfffffffeLL, 12345678, -12345678};\n"
               << "static int fails;\n"
               << "#define NV (int)(sizeof V / sizeof V[0])\n";
    }

    // Argument temporary or a pointer to the operand, by shape and side.
    ExprBase* operand(SUBPROG* s, Shape shape, bool left, DataType t, long long c, std::string& param,
                      std::string& arg) {
        // Each call takes exactly one argument temporary, so calling it for the left side and then
        // the right gives the function its parameters in the order of the C prototype. STORED
        // matches none of the flags and gets plain temporaries.
        const char* side = left ? "a" : "b";
        bool constant = (shape == TEMP_CONST && !left) || (shape == CONST_TEMP && left);
        bool direct = (shape == MEM_TEMP || shape == MEM_MEM) && left;
        bool indexed = (shape == TEMP_MEM || shape == MEM_MEM) && !left;
        if (constant) {
            // The argument is claimed though not read, so the function keeps two parameters and
            // the other one stays where the C caller puts it.
            TEMP* unused = s->getArgTemp(t);
            (void)unused;
            param = cType(t);
            arg = side;
            return new CONST(t, c);
        }
        if (direct) {
            param = "char*";
            arg = std::string("(char*)&") + side;
            return new MEM(t, s->getArgTemp(POINTER));
        }
        if (indexed) {
            param = "char*";
            arg = std::string("buf_") + side;
            // The driver copies the operand to offset 4 of an 8-byte buffer, which leaves room for
            // the widest type used, 4 bytes. An emitter that dropped the offset would read other
            // bytes.
            return new MEM(t, new BINOP(POINTER, PLUS, s->getArgTemp(POINTER), new CONST(4)));
        }
        param = cType(t);
        arg = side;
        return s->getArgTemp(t);
    }

    // f(a, b) computes `a op b` in the IR; ref computes it in C.
    void addBinop(BinopKind op, DataType t, Shape shape, long long c) {
        std::string name = "f" + std::to_string(count++);
        // Relations and logical operators yield an int as in C; the others keep the operand type.
        DataType r = isRelation(op) || op == AND || op == OR ? INT_S : t;
        SUBPROG* s = unit.createSubprog(r, name.c_str(), true);
        std::string pa, aa, pb, ab;
        // Separate statements fix the order, left before right; as arguments of one call they
        // could be evaluated either way and swap the parameters.
        ExprBase* left = operand(s, shape, true, t, c, pa, aa);
        ExprBase* right = operand(s, shape, false, t, c, pb, ab);
        auto* value = new BINOP(r, op, left, right);
        LABEL* start = s->getStartLabel();
        std::string extra, extraArg;
        if (shape == STORED) {
            // Taken after both operands, so it is the third parameter, matching extra and extraArg
            // below.
            TEMP* out = s->getArgTemp(POINTER);
            start->addStmt(new MOVE(new MEM(r, out), value));
            // Returning what was read back lets one comparison cover both the store and the load.
            start->addStmt(new MOVE(s->getReturnTemp(), new MEM(r, out)));
            extra = ", char*";
            extraArg = ", (char*)&out";
        } else {
            TEMP* result = s->getTemp(r, 0, IN_USE_TEMP);
            start->addStmt(new MOVE(result, value));
            start->addStmt(new MOVE(s->getReturnTemp(), result));
        }
        start->addStmt(new JUMP(s->getReturnLabel()));

        std::string T = cType(t), R = cType(r);
        std::string expr = "a " + std::string(cOperator(op)) + " b";
        std::string valid = "1";
        // Leaves out what C does not define: division by zero and the smallest int divided by -1.
        // Widening to long long keeps unsigned operands in, since 4294967295 is then not equal to
        // -1.
        if (op == DIV || op == MOD) valid = "b != 0 && !((long long)a == -2147483648LL && (long long)b == -1)";
        // Counts outside 0 to 31 are undefined for a 32-bit operand, and the char types are
        // promoted to int, so the same bound holds for them.
        if (op == LSHIFT || op == RSHIFT) valid = "(long long)b >= 0 && (long long)b < 32";
        // In the constant shapes the driver overwrites its variable with the constant, so that the
        // C expression uses the operand built into the function.
        std::string fixA = shape == CONST_TEMP ? "a = (" + T + ")" + std::to_string(c) + "LL; " : "";
        std::string fixB = shape == TEMP_CONST ? "b = (" + T + ")" + std::to_string(c) + "LL; " : "";
        // The check runs over all pairs, skips the invalid ones, fills the buffers and compares. C
        // computes char operands as int, so the expected value is cast back to the result type:
        // 200 + 200 is 400, which becomes 144 as an unsigned char.
        driver << R << " " << name << "(" << pa << ", " << pb << extra << ");\n"
               << "static void check_" << name << "(void) {\n"
               << "  for (int i = 0; i < NV; ++i) for (int j = 0; j < NV; ++j) {\n"
               << "    " << T << " a = (" << T << ")V[i], b = (" << T << ")V[j]; " << fixA << fixB << "\n"
               << "    if (!(" << valid << ")) continue;\n"
               << "    char buf_a[8], buf_b[8]; memcpy(buf_a + 4, &a, sizeof a); memcpy(buf_b + 4, &b, sizeof b);\n"
               << "    " << R << " out; (void)out; (void)buf_a;\n"
               << "    " << R << " got = " << name << "(" << aa << ", " << ab << extraArg << ");\n"
               << "    " << R << " want = (" << R << ")(" << expr << ");\n"
               << "    if (got != want) { ++fails; printf(\"FAIL " << name << " " << binopKindName(op) << " "
               << dataTypeName(t) << " shape " << shape << ": %lld, %lld gives %lld, not %lld\\n\", "
               << "(long long)a, (long long)b, (long long)got, (long long)want); }\n"
               << "  }\n}\n";
        checks << "  check_" << name << "();\n";
    }

    // f(a, b) returns 1 when CJUMP(rel, a, b) takes its true branch.
    void addBranch(BinopKind rel, DataType t, Shape shape, long long c) {
        std::string name = "f" + std::to_string(count++);
        SUBPROG* s = unit.createSubprog(INT_S, name.c_str(), true);
        std::string pa, aa, pb, ab;
        ExprBase* left = operand(s, shape, true, t, c, pa, aa);
        ExprBase* right = operand(s, shape, false, t, c, pb, ab);
        LABEL* yes = s->createNewLabel(REGULAR_LABEL);
        LABEL* no = s->createNewLabel(REGULAR_LABEL);
        // Each branch sets its own return value and then jumps to the return label, so a swapped
        // or inverted jump shows up as a wrong 0 or 1.
        s->getStartLabel()->addStmt(new CJUMP(rel, left, right, yes, no));
        yes->addStmt(new MOVE(s->getReturnTemp(), new CONST(1)));
        yes->addStmt(new JUMP(s->getReturnLabel()));
        no->addStmt(new MOVE(s->getReturnTemp(), new CONST(0)));
        no->addStmt(new JUMP(s->getReturnLabel()));
        std::string T = cType(t);
        std::string fixA = shape == CONST_TEMP ? "a = (" + T + ")" + std::to_string(c) + "LL; " : "";
        std::string fixB = shape == TEMP_CONST ? "b = (" + T + ")" + std::to_string(c) + "LL; " : "";
        // As in addBinop, but with no pairs skipped, because comparisons are defined for all
        // values, and with no cast, because a C relation is already an int of 0 or 1.
        driver << "int " << name << "(" << pa << ", " << pb << ");\n"
               << "static void check_" << name << "(void) {\n"
               << "  for (int i = 0; i < NV; ++i) for (int j = 0; j < NV; ++j) {\n"
               << "    " << T << " a = (" << T << ")V[i], b = (" << T << ")V[j]; " << fixA << fixB << "\n"
               << "    char buf_a[8], buf_b[8]; memcpy(buf_a + 4, &a, sizeof a); memcpy(buf_b + 4, &b, sizeof b);\n"
               << "    (void)buf_a;\n"
               << "    int got = " << name << "(" << aa << ", " << ab << ");\n"
               << "    int want = a " << cOperator(rel) << " b;\n"
               << "    if (got != want) { ++fails; printf(\"FAIL " << name << " " << binopKindName(rel) << " "
               << dataTypeName(t) << " shape " << shape << ": %lld, %lld gives %d\\n\", "
               << "(long long)a, (long long)b, got); }\n"
               << "  }\n}\n";
        checks << "  check_" << name << "();\n";
    }

    // Call it after the last function is added: main gets the calls collected so far. It prints a
    // summary as its last line and returns 1 on a failure.
    std::string driverText() {
        return driver.str() + "int main(void) {\n" + checks.str() +
               "  printf(\"checked %d functions, %d failures\\n\", " + std::to_string(count) +
               ", fails);\n  return fails != 0;\n}\n";
    }

    // Good for one call per corpus, since emitAsm leaves the unit empty.
    void run() {
        std::string listing = emitAsm(unit);
        AsmOutcome outcome = assembleLinkRun(listing, driverText());
        // Stops here on failure, as there would be no run whose status and output could be judged.
        ASSERT_TRUE(outcome.assembled) << outcome.diagnostics;
        ASSERT_TRUE(outcome.linked) << outcome.diagnostics;
        EXPECT_EQ(outcome.run.status, 0) << outcome.run.output;
        // Shows that the driver reached its summary. The comma matters: "10 failures" contains "0
        // failures" too.
        EXPECT_NE(outcome.run.output.find(", 0 failures"), std::string::npos) << outcome.run.output;
    }
};

const DataType INTEGER_TYPES[] = {CHAR_U, CHAR_S, INT_U, INT_S};

// The shift count 3 is in range for every type. The divisor -7 is never zero and turns into 249 as
// CHAR_U, and 200 does not fit a signed char, so the constant has to be narrowed.
long long constantFor(BinopKind op) {
    if (op == LSHIFT || op == RSHIFT) return 3;
    if (op == DIV || op == MOD) return -7;
    return 200;
}

} // namespace

class OperatorCorpus : public ::testing::TestWithParam<DataType> {};

TEST_P(OperatorCorpus, BinaryOperatorsMatchC) {
    // Skipped before anything is generated, since the comparison needs a 32-bit program to run.
    if (!canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    Corpus corpus;
    // 18 operators in 7 shapes make 126 functions for each type.
    for (int op = PLUS; op < MAX_BINOP; ++op)
        for (int shape = TEMP_TEMP; shape < SHAPES; ++shape)
            corpus.addBinop(static_cast<BinopKind>(op), GetParam(), static_cast<Shape>(shape),
                            constantFor(static_cast<BinopKind>(op)));
    corpus.run();
}

TEST_P(OperatorCorpus, ConditionalJumpsMatchC) {
    if (!canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    Corpus corpus;
    // Stops before STORED, since a jump has no result to store. The constant reads as -2147483647
    // in INT_S, 2147483649 in INT_U and 1 in the char types, so signed and unsigned comparisons
    // differ.
    for (int rel = EQ; rel <= GE; ++rel)
        for (int shape = TEMP_TEMP; shape < STORED; ++shape)
            corpus.addBranch(static_cast<BinopKind>(rel), GetParam(), static_cast<Shape>(shape), 0x80000001LL);
    corpus.run();
}

INSTANTIATE_TEST_SUITE_P(Types, OperatorCorpus, ::testing::ValuesIn(INTEGER_TYPES),
                         [](const ::testing::TestParamInfo<DataType>& info) {
                             // GoogleTest accepts just letters, digits and underscores here, and
                             // the names must differ, so both rules bind dataTypeName for these
                             // types.
                             return std::string(dataTypeName(info.param));
                         });

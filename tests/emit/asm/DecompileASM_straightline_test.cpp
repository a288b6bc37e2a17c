// Long straight-line labels: generated statements over temporaries of four
// integer types and a byte buffer (every memory-operand form as source,
// destination and operator operand), once as a label's statement list and
// once as a tree of SEQs. The same statements written in C give the
// reference; the buffers both leave behind must be equal.
#include "emit/asm/DecompileASM.h"

#include <gtest/gtest.h>

#include <sstream>

#include "AsmToolchain.h"
#include "AsmUnits.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

// Both the number of temporaries and, through next(VARS), the range from which the generator draws
// variable indices and memory access types.
const int VARS = 6;
// Indexed by variable number, and drawn from again for the type of a memory access. INT_S and
// CHAR_U stand here twice, so they come up twice as often as INT_U and CHAR_S.
const DataType VAR_TYPES[VARS] = {INT_S, INT_U, CHAR_U, CHAR_S, INT_S, CHAR_U};
const int BUFFER = 64; // bytes 0..31 are worked on, 32.. receive the temporaries

// The default branch serves INT_S, the one type in VAR_TYPES without a case of its own.
const char* cType(DataType t) {
    switch (t) {
    case CHAR_U: return "unsigned char";
    case CHAR_S: return "signed char";
    case INT_U: return "unsigned";
    default: return "int";
    }
}

// Parallel to C_OPERATORS: one index selects both the IR operator and its C spelling, so an entry
// added or moved here needs the same change there. Division is absent, so no generated statement
// can divide by zero.
const BinopKind OPERATORS[] = {PLUS, MINUS, MUL, BITWISE_AND, BITWISE_OR, XOR, LSHIFT, RSHIFT,
                               EQ, NE, LT, LE, GT, GE, AND, OR};
const char* const C_OPERATORS[] = {"+", "-", "*", "&", "|", "^", "<<", ">>",
                                   "==", "!=", "<", "<=", ">", ">=", "&&", "||"};

// Generates statements in pairs, one as IR and one as C text, that have to mean the same. A
// statement assigns either one v[k] or bytes below 32 of the buffer. It never assigns buf, ptr or
// dist, so the addresses built from them stay valid through the whole chain.
class Generator {
public:
    // The three arrays are kept as pointers, not copied, so they must outlive the generator.
    Generator(unsigned seed, TEMP* buf, TEMP* const* v, TEMP* const* ptr, TEMP* const* dist)
        : state(seed), buf(buf), v(v), ptr(ptr), dist(dist) {}

    // A linear congruential generator: the state wraps modulo 2^32, and the result comes from its
    // upper 16 bits because the low bits repeat with short periods. n must not be zero. The same
    // seed yields the same statements, which makes a failing seed repeatable.
    unsigned next(unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    }

    // One statement in both languages.
    StmtBase* statement(std::ostringstream& c) {
        // All three indices are drawn even when the chosen form ignores some. They may coincide,
        // giving statements such as v1 = v1 - v1, where the destination is also an operand.
        int k = next(VARS), i = next(VARS), j = next(VARS);
        DataType tk = VAR_TYPES[k];
        std::string vk = "v" + std::to_string(k), vi = "v" + std::to_string(i), vj = "v" + std::to_string(j);
        switch (next(9)) {
        case 0: {
            // Ranges from -1000 to 999, so it often does not fit a byte type. The C cast reduces
            // it, for example 300 to 44 for unsigned char, and the emitted code has to store the
            // same.
            int value = static_cast<int>(next(2000)) - 1000;
            c << vk << " = (" << cType(tk) << ")" << value << ";\n";
            return new MOVE(v[k], new CONST(tk, static_cast<long long>(value)));
        }
        case 1:
            c << vk << " = (" << cType(tk) << ")" << vi << ";\n";
            return new MOVE(v[k], v[i]);
        case 2: {
            BinopKind op;
            std::string opText;
            pickOperator(op, opText);
            ExprBase* right = v[j];
            std::string rightText = vj;
            // C leaves a shift by a negative count or by 32 and more undefined for int, so the
            // variable operand gives way to a constant from 0 to 31.
            if (op == LSHIFT || op == RSHIFT) {
                int count = next(32);
                right = new CONST(count);
                rightText = std::to_string(count);
            }
            c << vk << " = (" << cType(tk) << ")(" << vi << " " << opText << " " << rightText << ");\n";
            return new MOVE(v[k], new BINOP(tk, op, v[i], right));
        }
        case 3: { // store to memory
            DataType t = VAR_TYPES[next(VARS)];
            int off = offset(t);
            c << "*(" << cType(t) << "*)(buf + " << off << ") = (" << cType(t) << ")" << vi << ";\n";
            return new MOVE(memAt(t, off), v[i]);
        }
        case 4: { // load from memory
            DataType t = VAR_TYPES[next(VARS)];
            int off = offset(t);
            c << vk << " = (" << cType(tk) << ")*(" << cType(t) << "*)(buf + " << off << ");\n";
            return new MOVE(v[k], memAt(t, off));
        }
        case 5: { // memory to memory
            DataType t = VAR_TYPES[next(VARS)];
            // The offsets are fixed before either side is built, since the C text and the IR must
            // name the same bytes. They may be equal, which copies a location onto itself.
            int to = offset(t), from = offset(t);
            c << "*(" << cType(t) << "*)(buf + " << to << ") = *(" << cType(t) << "*)(buf + " << from << ");\n";
            return new MOVE(memAt(t, to), memAt(t, from));
        }
        case 6: { // memory operand on the left of an operator
            DataType t = VAR_TYPES[next(VARS)];
            int off = offset(t);
            BinopKind op;
            std::string opText;
            pickOperator(op, opText);
            // The right operand stays a variable here, whose value could be an invalid shift
            // count, so both shifts become additions.
            if (op == LSHIFT || op == RSHIFT) op = PLUS, opText = "+";
            c << vk << " = (" << cType(tk) << ")(*(" << cType(t) << "*)(buf + " << off << ") " << opText << " " << vj
              << ");\n";
            return new MOVE(v[k], new BINOP(tk, op, memAt(t, off), v[j]));
        }
        case 7: { // computed value stored through memory
            DataType t = VAR_TYPES[next(VARS)];
            int off = offset(t);
            c << "*(" << cType(t) << "*)(buf + " << off << ") = (" << cType(t) << ")(" << vi << " - " << vj << ");\n";
            return new MOVE(memAt(t, off), new BINOP(t, MINUS, v[i], v[j]));
        }
        default: { // unary operators and conversions
            // The operators and their C prefixes are parallel arrays. ABS has no C prefix, so its
            // entry is empty and the operand itself becomes a conditional expression.
            static const UnopKind ops[] = {NEG, NOT, BITWISE_NOT, ABS, CONV4_INT, CONV6_UCHAR};
            static const char* const texts[] = {"-", "!", "~", "", "(int)", "(unsigned char)"};
            int u = next(6);
            std::string operand = vi;
            if (ops[u] == ABS) operand = "(" + vi + " >= 0 ? " + vi + " : -" + vi + ")";
            c << vk << " = (" << cType(tk) << ")(" << texts[u] << operand << ");\n";
            // The two conversions carry their result type, while the other operators work in the
            // type of their operand.
            DataType ut = ops[u] == CONV4_INT ? INT_S : (ops[u] == CONV6_UCHAR ? CHAR_U : VAR_TYPES[i]);
            return new MOVE(v[k], new UNOP(ut, ops[u], v[i]));
        }
        }
    }

private:
    void pickOperator(BinopKind& op, std::string& text) {
        int o = next(sizeof OPERATORS / sizeof OPERATORS[0]);
        op = OPERATORS[o];
        text = C_OPERATORS[o];
    }
    // Byte accesses may start anywhere from 0 to 31. Wider ones start at multiples of 4 up to 28,
    // so they end at byte 31 at the latest and never touch the area for the final temporaries.
    int offset(DataType t) { return (t == CHAR_U || t == CHAR_S) ? next(32) : 4 * next(8); }
    // Every address form: buffer + constant, a pointer temporary, pointer -
    // constant, buffer + register, pointer - register. ptr[k] is buf + 4k
    // and dist[k] holds 4k.
    ExprBase* memAt(DataType t, int off) {
        int form = next(5);
        // The other forms reach only multiples of 4, so an offset such as 13 must use buffer +
        // constant.
        if (off % 4 != 0) form = 0;
        int k = off / 4;
        switch (form) {
        case 1: return new MEM(t, ptr[k]);
        // ptr[7] is buf + 28. For offset 12 this subtracts 16, and the next but one form subtracts
        // dist[4], which also holds 16.
        case 2: return new MEM(t, new BINOP(POINTER, MINUS, ptr[7], new CONST(28 - off)));
        case 3: return new MEM(t, new BINOP(POINTER, PLUS, buf, dist[k]));
        case 4: return new MEM(t, new BINOP(POINTER, MINUS, ptr[7], dist[7 - k]));
        default: return new MEM(t, new BINOP(POINTER, PLUS, buf, new CONST(off)));
        }
    }

    unsigned state;
    TEMP* buf;
    TEMP* const* v;
    TEMP* const* ptr;
    TEMP* const* dist;
};

// Builds the chain as IR and as the C function ref, then runs both on each input and returns what
// the driver printed. With equal buffers that is just "0 failures"; otherwise a line for the first
// differing byte of each failing input comes before the count.
std::string runChain(unsigned seed, bool inSeqs, int statements) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "chain", true);
    TEMP* a = s->getArgTemp(INT_S);
    TEMP* b = s->getArgTemp(INT_S);
    TEMP* buf = s->getArgTemp(POINTER);
    TEMP* v[VARS];
    for (int k = 0; k < VARS; ++k) v[k] = s->getTemp(VAR_TYPES[k], 0, IN_USE_TEMP);
    std::ostringstream c;
    c << "#include <stdio.h>\n#include <string.h>\n"
      << "void chain(int a, int b, char* buf);\n"
      << "static void ref(int a, int b, char* buf) {\n";
    for (int k = 0; k < VARS; ++k) c << cType(VAR_TYPES[k]) << " v" << k << ";\n";
    LABEL* l0 = s->getStartLabel();
    std::vector<StmtBase*> stmts;
    // Gives every temporary a value before generated statements can read it. Even ones take a and
    // odd ones b, cut to their type: with b = 300, v1 holds 300 but v3 and v5 hold 44.
    for (int k = 0; k < VARS; ++k) {
        c << "v" << k << " = (" << cType(VAR_TYPES[k]) << ")(" << (k % 2 ? "b" : "a") << ");\n";
        stmts.push_back(new MOVE(v[k], k % 2 ? b : a));
    }
    TEMP* ptr[8];
    TEMP* dist[8];
    // These pointers and distances exist only in the IR. The C text needs no counterpart, as it
    // writes each address as buf plus a constant.
    for (int k = 0; k < 8; ++k) {
        ptr[k] = s->getTemp(POINTER, 0, IN_USE_TEMP);
        dist[k] = s->getTemp(INT_S, 0, IN_USE_TEMP);
        stmts.push_back(new MOVE(ptr[k], new BINOP(POINTER, PLUS, buf, new CONST(4 * k))));
        stmts.push_back(new MOVE(dist[k], new CONST(4 * k)));
    }
    Generator gen(seed, buf, v, ptr, dist);
    for (int n = 0; n < statements; ++n) stmts.push_back(gen.statement(c));
    // Stores the temporaries at bytes 32, 36 and so on to 52, so a wrong value left in one shows
    // up in the buffer comparison.
    for (int k = 0; k < VARS; ++k) {
        c << "*(" << cType(VAR_TYPES[k]) << "*)(buf + " << 32 + 4 * k << ") = v" << k << ";\n";
        stmts.push_back(new MOVE(new MEM(VAR_TYPES[k], new BINOP(POINTER, PLUS, buf, new CONST(32 + 4 * k))), v[k]));
    }
    c << "}\n";
    if (inSeqs) {
        // A right-leaning tree whose left parts are small SEQs as well.
        StmtBase* tree = nullptr;
        // Builds from the last statement backwards, so execution order is kept. Four statements
        // become SEQ(SEQ(s0, null), SEQ(s1, SEQ(s2, s3))): every third one is wrapped with an
        // empty right side, but the last never is.
        for (size_t n = stmts.size(); n-- > 0;) {
            StmtBase* leaf = (n % 3 == 0 && n + 1 < stmts.size()) ? new SEQ(stmts[n], nullptr) : stmts[n];
            tree = tree ? new SEQ(leaf, tree) : leaf;
        }
        l0->addStmt(tree);
    } else {
        for (StmtBase* st : stmts) l0->addStmt(st);
    }
    l0->addStmt(new JUMP(s->getReturnLabel()));
    // The inputs include both int extremes and values just outside the byte ranges. Both buffers
    // start with the same pattern, so bytes that neither function writes compare equal, and a
    // stray write within the buffer is noticed.
    c << "int main(void) {\n"
      << "  static const int inputs[][2] = {{0, 0}, {1, -1}, {-7, 300}, {2147483647, -2147483647 - 1},\n"
      << "    {200, 100}, {-129, 128}, {123456789, -98765}};\n"
      << "  int fails = 0;\n"
      << "  for (unsigned t = 0; t < sizeof inputs / sizeof inputs[0]; ++t) {\n"
      << "    char got[" << BUFFER << "], want[" << BUFFER << "];\n"
      << "    for (int i = 0; i < " << BUFFER << "; ++i) got[i] = want[i] = (char)(i * 37 + t);\n"
      << "    chain(inputs[t][0], inputs[t][1], got); ref(inputs[t][0], inputs[t][1], want);\n"
      << "    for (int i = 0; i < " << BUFFER << "; ++i)\n"
      << "      if (got[i] != want[i]) { printf(\"input %u byte %d: %d, not %d\\n\", t, i, got[i], want[i]);"
      << " ++fails; break; }\n"
      << "  }\n"
      << "  printf(\"%d failures\\n\", fails);\n"
      << "  return 0;\n}\n";
    unit.flatten();
    std::string listing = emitAsm(unit);
    AsmOutcome outcome = assembleLinkRun(listing, c.str());
    // EXPECT, since the ASSERT macros return without a value and cannot be used in a function that
    // returns a string.
    EXPECT_TRUE(outcome.assembled && outcome.linked) << outcome.diagnostics;
    return outcome.run.output;
}

} // namespace

// The parameter is the generator's seed.
class StraightLine : public ::testing::TestWithParam<unsigned> {};

TEST_P(StraightLine, LabelListMatchesC) {
    if (!canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    EXPECT_EQ(runChain(GetParam(), false, 150), "0 failures\n");
}

// Runs the same statements as the list test for a given seed, so a failure in only one of the two
// points to the statement shape.
TEST_P(StraightLine, SeqTreeMatchesC) {
    if (!canRun32Bit()) GTEST_SKIP() << "no way to run 32-bit programs here";
    EXPECT_EQ(runChain(GetParam(), true, 150), "0 failures\n");
}

INSTANTIATE_TEST_SUITE_P(Seeds, StraightLine, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

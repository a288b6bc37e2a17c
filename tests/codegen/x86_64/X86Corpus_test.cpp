// Every binary operator on every data type, with its operands in arguments,
// constants and memory, and every unary operator and conversion from every
// type: the same IR emitted as C and as x86-64 assembly, both built
// natively and called side by side by one driver over edge values (zero,
// -1, the limits of each width, infinities, NaN, -0.0). The C text is the
// reference; every difference in a result or in memory is printed.
#include <gtest/gtest.h>

#include <sstream>

#include "X86BothPaths.h"
#include "ir/ICR_file.h"
#include "ir/TypeFacts.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

// One list of cases drives the test: the constructor of Corpus fills it, build turns each case
// into an IR function, and driver writes a C check for each. runBothPaths calls build twice, with
// the prefixes c_ and x_, and links both copies with the driver. The two walks must therefore
// agree on names, on the parameters (two operands, then a buffer pointer) and on the constants.
// The driver's printed count of differences is the verdict.
const DataType VALUE_TYPES[] = {CHAR_U, INT_U, INT64_U, CHAR_S, INT_S, INT64_S, FLOAT, DOUBLE};

const char* cType(DataType t) {
    // Indexed by DataType, so the entries must stay in the enum's order, as must the ranges in
    // guardOf.
    static const char* const names[DATATYPE_COUNT] = {"unsigned char", "unsigned", "uint64", "signed char", "int",
                                                      "int64",         "float",    "double", "char*",       "void"};
    return names[t];
}

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }
bool is64(DataType t) { return t == INT64_U || t == INT64_S; }

// How the operands reach the operator.
enum Shape { TEMP_TEMP, TEMP_CONST, CONST_TEMP, MEM_MEM, STORED, SHAPES };

struct Case {
    std::string name;
    DataType t;      // operand type
    DataType r;      // result type
    bool unary;
    int op;          // BinopKind or UnopKind
    Shape shape;
};

// What C leaves undefined is left out by the driver: a zero divisor or the
// one overflowing quotient, a shift count outside the promoted width, a
// floating value that does not fit the integer it converts to.
std::string guardOf(const Case& c) {
    // Among unary operators only a conversion from floating to integer needs a guard; "1" lets
    // every input through.
    if (c.unary) {
        const ConversionFact& f = conversionFact(c.op);
        if (!f.casts || !isFloating(c.t) || isFloating(f.to)) return "1";
        // C truncates toward zero, so the bounds lie one beyond the limits and are excluded: 255.9
        // becomes 255 and -0.5 becomes 0 as unsigned char. The int64 lower bound is included
        // because a double cannot hold the integer just below it. NaN fails each comparison and is
        // skipped.
        static const char* const ranges[DATATYPE_COUNT] = {
            "a > -1.0 && a < 256.0", "a > -1.0 && a < 4294967296.0", "a > -1.0 && a < 18446744073709551616.0",
            "a > -129.0 && a < 128.0", "a > -2147483649.0 && a < 2147483648.0",
            "a >= -9223372036854775808.0 && a < 9223372036854775808.0", "1", "1", "0", "1"};
        return ranges[f.to];
    }
    // The guard must test the value the operator really sees. With TEMP_CONST the divisor is 3, so
    // a case with b = 0 still runs. The 3 must match the integer constant in build.
    std::string b = c.shape == TEMP_CONST ? "3" : "b";
    std::string a = c.shape == CONST_TEMP ? "3" : "a";
    if ((c.op == DIV || c.op == MOD) && !isFloating(c.t)) {
        std::string g = "(" + b + ") != 0";
        // The smallest int divided by -1 gives 2147483648, which int cannot hold. The char types
        // divide as int, where -128 / -1 fits, so they need no such test.
        if (c.t == INT_S) g += " && !((long long)(" + a + ") == -2147483648LL && (long long)(" + b + ") == -1)";
        if (c.t == INT64_S) g += " && !((" + a + ") == (-9223372036854775807LL-1) && (" + b + ") == -1)";
        return g;
    }
    // Narrow types shift as 32-bit int. The cast to long long turns a huge uint64 count negative,
    // so the first test rejects it.
    if (c.op == LSHIFT || c.op == RSHIFT)
        return "(long long)(" + b + ") >= 0 && (long long)(" + b + ") < " + (is64(c.t) ? "64" : "32");
    return "1";
}

class Corpus {
public:
    std::vector<Case> cases;

    Corpus() {
        for (DataType t : VALUE_TYPES) {
            for (int op = PLUS; op < MAX_BINOP; ++op) {
                // This and the truth range rely on the order of BinopKind: everything from LSHIFT
                // on counts as integer-only, and AND through GE give an int.
                bool integerOnly = op == MOD || op >= LSHIFT;
                if (isFloating(t) && integerOnly) continue;
                bool truth = (op >= AND && op <= GE);
                for (int s = 0; s < SHAPES; ++s)
                    add(t, truth ? INT_S : t, false, op, static_cast<Shape>(s));
            }
            for (int op = ABS; op < MAX_UNOP; ++op) {
                const ConversionFact& f = conversionFact(op);
                if (f.casts && f.to == POINTER && isFloating(t)) continue;
                if (op == BITWISE_NOT && isFloating(t)) continue;
                DataType r = f.casts ? f.to : op == NOT ? INT_S : op <= BITWISE_NOT ? promotedType(t) : t;
                // Conversions to a pointer get no case, whatever the operand type.
                if (r == POINTER) continue;
                // A unary operator reads only the left operand, so an argument and a memory
                // operand are the two shapes tried.
                add(t, r, true, op, TEMP_TEMP);
                add(t, r, true, op, MEM_MEM);
            }
        }
    }

    // The unit with one function per case, each named `prefix` + its name.
    void build(ICR_file& unit, const std::string& prefix) const {
        for (const Case& c : cases) {
            SUBPROG* s = unit.createSubprog(c.r, (prefix + c.name).c_str(), true);
            // Every function takes all three parameters, used or not, so that one prototype form
            // in the driver fits each case.
            TEMP* a = s->getArgTemp(c.t);
            TEMP* b = s->getArgTemp(c.t);
            TEMP* p = s->getArgTemp(POINTER);
            // Byte offsets into the driver's 24-byte buffer: a at 0, b at 8, a stored result at
            // 16.
            auto at = [p](DataType t, int offset) -> ExprBase* {
                return new MEM(t, offset ? static_cast<ExprBase*>(new BINOP(POINTER, PLUS, p, new CONST(offset))) : p);
            };
            auto constant = [&c]() -> ExprBase* { return isFloating(c.t) ? new CONST(c.t, 2.5) : new CONST(c.t, 3); };
            ExprBase* left = c.shape == MEM_MEM ? at(c.t, 0) : c.shape == CONST_TEMP ? constant() : static_cast<ExprBase*>(a);
            ExprBase* right = c.shape == MEM_MEM ? at(c.t, 8) : c.shape == TEMP_CONST ? constant() : static_cast<ExprBase*>(b);
            ExprBase* value = c.unary ? static_cast<ExprBase*>(new UNOP(c.r, static_cast<UnopKind>(c.op), left))
                                      : new BINOP(c.r, static_cast<BinopKind>(c.op), left, right);
            LABEL* start = s->getStartLabel();
            // The result is stored, then read back for the return, so both the returned value and
            // the buffer bytes show a wrong store.
            if (c.shape == STORED) {
                start->addStmt(new MOVE(at(c.r, 16), value));
                value = at(c.r, 16);
            }
            start->addStmt(new MOVE(s->getReturnTemp(), value));
            start->addStmt(new JUMP(s->getReturnLabel()));
        }
    }

    std::string driver() const {
        std::ostringstream d;
        // The tables straddle the guards' limits: count 31 passes for a 32-bit shift and 32 does
        // not, while 1.5e19 fits uint64 but not int64.
        d << "#include <stdio.h>\n#include <string.h>\n#include <math.h>\n"
          << "typedef long long int64;\ntypedef unsigned long long uint64;\n"
          << "static const long long VI[] = {0, 1, 2, 3, 7, -1, -2, -7, 31, 32, 63, 64, 100, 127, 128, 200, 255, 256,\n"
          << "  0x7fffffffLL, 0x80000000LL, 0xfffffffeLL, 12345678, -12345678, 0x7fffffffffffffffLL,\n"
          << "  -0x7fffffffffffffffLL - 1, 0x100000000LL, 0x123456789abcdefLL};\n"
          << "static const double VD[] = {0.0, -0.0, 1.0, -1.0, 2.5, -3.75, 0.1, 1e300, -1e-300, INFINITY, -INFINITY,\n"
          << "  NAN, 3e9, -3e9, 1.5e19, 255.9, 1e-45};\n"
          << "static int fails;\n"
          << "#define COUNT(v) (int)(sizeof v / sizeof v[0])\n";
        for (const Case& c : cases) {
            const char* T = cType(c.t);
            const char* R = cType(c.r);
            const char* V = isFloating(c.t) ? "VD" : "VI";
            for (const char* side : {"c_", "x_"})
                d << R << " " << side << c.name << "(" << T << ", " << T << ", char*);\n";
            // Values are cast to the operand type first, so 200 tests -56 as signed char. The
            // comparison is bytewise, which tells -0.0 from 0.0 and one NaN pattern from another.
            // Both buffers start equal, so a stray write shows too. Every mismatch is counted, but
            // a case prints at most one, and only among the first 40 overall.
            d << "static void check_" << c.name << "(void) {\n"
              << "  int shown = 0;\n"
              << "  for (int i = 0; i < COUNT(" << V << "); ++i) for (int j = 0; j < " << (c.unary ? "1" : std::string("COUNT(") + V + ")") << "; ++j) {\n"
              << "    " << T << " a = (" << T << ")" << V << "[i], b = (" << T << ")" << V << "[j];\n"
              << "    if (!(" << guardOf(c) << ")) continue;\n"
              << "    char pc[24], px[24];\n"
              << "    memset(pc, 0, 24); memcpy(pc, &a, sizeof a); memcpy(pc + 8, &b, sizeof b); memcpy(px, pc, 24);\n"
              << "    " << R << " rc = c_" << c.name << "(a, b, pc), rx = x_" << c.name << "(a, b, px);\n"
              << "    if (memcmp(&rc, &rx, sizeof rc) || memcmp(pc, px, 24)) {\n"
              << "      if (fails++ < 40 && !shown++) printf(\"" << c.name << " a=%g b=%g: C %g, x86-64 %g\\n\", (double)a, "
              << "(double)b, (double)rc, (double)rx);\n"
              << "    }\n  }\n}\n";
        }
        // main returns 0 even when results differ, because runBothPaths treats another status as a
        // failed run; differences are reported through the text alone.
        d << "int main(void) {\n";
        for (const Case& c : cases) d << "  check_" << c.name << "();\n";
        d << "  printf(\"%d differences\\n\", fails);\n  return 0;\n}\n";
        return d.str();
    }

private:
    void add(DataType t, DataType r, bool unary, int op, Shape shape) {
        // The name becomes part of a C function name and must be unique in the unit; the shape's
        // number, such as 1 for TEMP_CONST, separates cases of one type and operator.
        std::string name = std::string(dataTypeName(t)) + "_" + (unary ? unopKindName(op) : binopKindName(op)) +
                           "_" + std::to_string(shape);
        cases.push_back({name, t, r, unary, op, shape});
    }
};

TEST(X86Corpus, EveryOperatorAndConversionMatchesC) {
    Corpus corpus;
    std::string output =
        runBothPaths([&corpus](ICR_file& unit, const std::string& prefix) { corpus.build(unit, prefix); }, corpus.driver());
    EXPECT_EQ(output, "0 differences\n");
}

} // namespace

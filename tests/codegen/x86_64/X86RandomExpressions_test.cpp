// Seeded random functions over every non-pointer data type: assignments of
// random operator trees (every binary and unary operator, conversions
// between the types, 8-bit values, NaN-producing floating arithmetic) to
// temporaries of every type, with conditional jumps between blocks, each
// function storing all its temporaries through a pointer. Each is emitted
// as C and as x86-64 and both run natively on the same inputs; their
// stored bytes must agree. Operands are guarded so that C defines every
// run: divisors are made positive, shift counts are masked to the width,
// and no floating value is converted to an integer. Two shapes that gcc
// folds against IEEE signed zeros and -fwrapv even at -O0 are not made
// (see expr and noAbsolute).
//
// VORNICR_X86_RANDOM_SEEDS=N runs N seeds (default 40) from
// VORNICR_X86_RANDOM_FIRST_SEED (default 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "X86BothPaths.h"
#include "ir/TypeFacts.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

const DataType TYPES[] = {CHAR_U, INT_U, INT64_U, CHAR_S, INT_S, INT64_S, FLOAT, DOUBLE};
constexpr int TYPE_COUNT = 8;
constexpr int OUT_BYTES = 8 * TYPE_COUNT * 2;

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }

class Generator {
public:
    explicit Generator(uint32_t seed) : rng(seed) {}

    void build(ICR_file& unit, const std::string& name) {
        s = unit.createSubprog(VOID, name.c_str(), true);
        for (DataType t : {INT_S, INT64_U, DOUBLE, CHAR_S, FLOAT, INT_U}) args.push_back(s->getArgTemp(t));
        out = s->getArgTemp(POINTER);
        LABEL* label = s->getStartLabel();
        // Each temporary is set before it can be read.
        for (int k = 0; k < 2 * TYPE_COUNT; ++k) {
            TEMP* t = s->getTemp(TYPES[k % TYPE_COUNT], 0, PERMANENT_TEMP);
            label->addStmt(new MOVE(t, convertTo(leaf(), t->getDataType())));
            temps.push_back(t);
        }
        int blocks = 2 + below(4);
        for (int b = 0; b < blocks; ++b) {
            for (int k = 0, n = 2 + below(6); k < n; ++k) {
                TEMP* t = temps[below(static_cast<int>(temps.size()))];
                label->addStmt(new MOVE(t, convertTo(expr(3), t->getDataType())));
            }
            LABEL* skip = s->createNewLabel(REGULAR_LABEL);
            LABEL* next = s->createNewLabel(REGULAR_LABEL);
            label->addStmt(new CJUMP(static_cast<BinopKind>(EQ + below(6)), compared(), compared(), skip, next));
            TEMP* t = temps[below(static_cast<int>(temps.size()))];
            skip->addStmt(new MOVE(t, convertTo(expr(2), t->getDataType())));
            skip->addStmt(new JUMP(next));
            label = next;
        }
        for (size_t k = 0; k < temps.size(); ++k) {
            ExprBase* at = new BINOP(POINTER, PLUS, out, new CONST(static_cast<int>(8 * k)));
            label->addStmt(new MOVE(new MEM(temps[k]->getDataType(), at), temps[k]));
        }
        label->addStmt(new JUMP(s->getReturnLabel()));
    }

private:
    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    ExprBase* leaf() {
        int pick = below(10);
        if (pick < 3) return args[below(static_cast<int>(args.size()))];
        if (pick < 7 && !temps.empty()) return temps[below(static_cast<int>(temps.size()))];
        DataType t = TYPES[below(TYPE_COUNT)];
        static const long long values[] = {0, 1, -1, 7, 255, 128, 0x7fffffff, -2147483647LL - 1, 0xffffffffLL,
                                           0x123456789LL, -5};
        if (isFloating(t)) {
            static const double reals[] = {0.0, -0.0, 1.5, -2.25, 1e30, 3e-5, 1e300};
            return new CONST(t, reals[below(7)]);
        }
        return new CONST(t, values[below(11)]);
    }

    // The value of `e` in type `t`: a conversion UNOP, or none. Floating
    // values never become integers (C leaves the out-of-range ones
    // undefined).
    ExprBase* convertTo(ExprBase* e, DataType t) {
        static const UnopKind CONVERSIONS[TYPE_COUNT] = {CONV6_UCHAR,  CONV17_UINT, CONV28_UINT64, CONV7_CHAR,
                                                         CONV4_INT,    CONV25_INT64, CONV13_FLOAT, CONV14_DOUBLE};
        DataType from = staticType(e);
        if (from == t) return e;
        if (isFloating(from) && !isFloating(t)) return leafOf(t);
        int index = 0;
        while (TYPES[index] != t) ++index;
        return new UNOP(t, CONVERSIONS[index], e);
    }

    ExprBase* leafOf(DataType t) {
        for (int tries = 0; tries < 20; ++tries) {
            ExprBase* e = leaf();
            if (staticType(e) == t) return e;
        }
        return isFloating(t) ? new CONST(t, 0.5) : new CONST(t, 3);
    }

    // The C type of a node built here.
    static DataType staticType(ExprBase* e) {
        if (e->getNodeType() != NODE_BINOP) return e->getDataType();
        auto* b = static_cast<BINOP*>(e);
        if (b->getOp() >= AND && b->getOp() <= GE) return INT_S;
        if (b->getOp() == LSHIFT || b->getOp() == RSHIFT) return promotedType(staticType(b->getLeft()));
        return commonType(staticType(b->getLeft()), staticType(b->getRight()));
    }

    ExprBase* expr(int depth) {
        if (depth == 0 || below(3) == 0) return leaf();
        if (below(4) == 0) return unary(depth);
        BinopKind op = static_cast<BinopKind>(below(MAX_BINOP));
        ExprBase* l = expr(depth - 1);
        ExprBase* r = expr(depth - 1);
        DataType t = commonType(staticType(l), staticType(r));
        bool floating = isFloating(t);
        if (floating && (op == MOD || op >= LSHIFT)) op = MUL;
        // gcc turns "0.0 - x" into "-x" even at -O0, which gives -0.0 for a
        // zero x: no constant stands left of a floating minus.
        if (floating && op == MINUS && l->getNodeType() == NODE_CONST) op = PLUS;
        if (op == DIV || op == MOD) {
            if (!floating) r = positive(r, t);
        } else if (op == LSHIFT || op == RSHIFT) {
            DataType p = promotedType(staticType(l));
            if (isFloating(p)) return new BINOP(p, PLUS, l, r);
            r = new BINOP(INT_S, BITWISE_AND, convertTo(r, INT_S), new CONST(p == INT64_S || p == INT64_U ? 63 : 31));
            return new BINOP(p, op, l, r);
        }
        bool truth = op >= AND && op <= GE;
        if (truth) {
            l = noAbsolute(l);
            r = noAbsolute(r);
        }
        return new BINOP(truth ? INT_S : t, op, l, r);
    }

    // An operand of a comparison or a conditional jump. The C text keeps it
    // nested there, where gcc folds "abs(x) <= 0" into "x == 0" and
    // "251 >= abs(x)" into a range check even at -O0, wrong for the
    // smallest int under -fwrapv: no absolute value there.
    ExprBase* noAbsolute(ExprBase* e) {
        if (e->getNodeType() == NODE_UNOP && static_cast<UNOP*>(e)->getOp() == ABS) return leaf();
        return e;
    }
    ExprBase* compared() { return noAbsolute(expr(1)); }

    // (r & 127) + 1 in type t: a divisor that is never 0 or -1.
    ExprBase* positive(ExprBase* r, DataType t) {
        DataType p = promotedType(t);
        return new BINOP(p, PLUS, new BINOP(p, BITWISE_AND, convertTo(r, p), new CONST(p, 127)), new CONST(p, 1));
    }

    ExprBase* unary(int depth) {
        ExprBase* e = expr(depth - 1);
        DataType t = staticType(e);
        switch (below(5)) {
        case 0: return new UNOP(promotedType(t), NEG, e);
        case 1: return new UNOP(promotedType(t), ABS, e);
        case 2: return new UNOP(INT_S, NOT, e);
        case 3:
            if (!isFloating(t)) return new UNOP(promotedType(t), BITWISE_NOT, e);
            return e;
        default: return convertTo(e, TYPES[below(TYPE_COUNT)]);
        }
    }

    std::mt19937 rng;
    SUBPROG* s = nullptr;
    std::vector<TEMP*> args;
    TEMP* out = nullptr;
    std::vector<TEMP*> temps;
};

unsigned envNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

std::string driverFor(uint32_t first, unsigned count) {
    std::ostringstream d;
    d << "#include <stdio.h>\n#include <string.h>\n#include <math.h>\n"
      << "typedef void (*fn)(int, unsigned long long, double, signed char, float, unsigned, char *);\n";
    for (unsigned k = 0; k < count; ++k)
        for (const char* side : {"c_", "x_"})
            d << "void " << side << "r" << first + k
              << "(int, unsigned long long, double, signed char, float, unsigned, char *);\n";
    d << "static const struct { unsigned seed; fn c, x; } fns[] = {\n";
    for (unsigned k = 0; k < count; ++k)
        d << "  {" << first + k << "u, c_r" << first + k << ", x_r" << first + k << "},\n";
    d << "};\n"
      << "// Slots 6 and 14 hold floats, 7 and 15 doubles. The sign of a NaN\n"
      << "// is left to the compiler; any two NaNs agree.\n"
      << "static int bothNaN(int type, const char *a, const char *b) {\n"
      << "  if (type == 6) { float x, y; memcpy(&x, a, 4); memcpy(&y, b, 4); return isnan(x) && isnan(y); }\n"
      << "  if (type == 7) { double x, y; memcpy(&x, a, 8); memcpy(&y, b, 8); return isnan(x) && isnan(y); }\n"
      << "  return 0;\n"
      << "}\n"
      << "int main(void) {\n"
      << "  static const int as[] = {0, -7, 2147483647, -2147483647 - 1, 1000};\n"
      << "  static const unsigned long long bs[] = {0, 1, 0xffffffffffffffffULL, 0x8000000000000000ULL, 12345};\n"
      << "  static const double cs[] = {0.0, -1.5, 1e19, NAN, -INFINITY};\n"
      << "  int differences = 0;\n"
      << "  for (size_t f = 0; f < sizeof fns / sizeof fns[0]; ++f)\n"
      << "    for (int i = 0; i < 5; ++i) {\n"
      << "      char oc[" << OUT_BYTES << "], ox[" << OUT_BYTES << "];\n"
      << "      memset(oc, 0, sizeof oc); memset(ox, 0, sizeof ox);\n"
      << "      fns[f].c(as[i], bs[i], cs[i], (signed char)(i * 61 - 100), (float)cs[(i + 2) % 5], 4000000000u - i, oc);\n"
      << "      fns[f].x(as[i], bs[i], cs[i], (signed char)(i * 61 - 100), (float)cs[(i + 2) % 5], 4000000000u - i, ox);\n"
      << "      int differ = 0;\n"
      << "      for (int k = 0; k < " << 2 * TYPE_COUNT << "; ++k) {\n"
      << "        if (!memcmp(oc + 8 * k, ox + 8 * k, 8) || bothNaN(k % 8, oc + 8 * k, ox + 8 * k)) continue;\n"
      << "        if (!differ++ && differences < 10) printf(\"seed %u input %d:\", fns[f].seed, i);\n"
      << "        if (differences < 10) printf(\" slot %d\", k);\n"
      << "      }\n"
      << "      if (differ && differences++ < 10) printf(\"\\n\");\n"
      << "    }\n"
      << "  printf(\"%d differences\\n\", differences);\n"
      << "  return 0;\n"
      << "}\n";
    return d.str();
}

TEST(X86RandomExpressions, CAndX86_64Agree) {
    uint32_t first = envNumber("VORNICR_X86_RANDOM_FIRST_SEED", 1);
    unsigned total = envNumber("VORNICR_X86_RANDOM_SEEDS", 40);
    const unsigned batch = 200;
    for (unsigned done = 0; done < total; done += batch) {
        unsigned count = std::min(batch, total - done);
        uint32_t from = first + done;
        auto build = [from, count](ICR_file& unit, const std::string& prefix) {
            for (unsigned k = 0; k < count; ++k)
                Generator(from + k).build(unit, prefix + "r" + std::to_string(from + k));
        };
        std::string output = runBothPaths(build, driverFor(from, count));
        EXPECT_EQ(output, "0 differences\n") << "seeds " << from << " .. " << from + count - 1;
    }
    std::cout << "x86-64 random functions checked: " << total << " from seed " << first << std::endl;
}

} // namespace
namespace {

// For a failing seed: prints both texts of the function of
// VORNICR_X86_RANDOM_FIRST_SEED (run with --gtest_also_run_disabled_tests).
TEST(X86RandomExpressions, DISABLED_ShowOneSeed) {
    uint32_t seed = envNumber("VORNICR_X86_RANDOM_FIRST_SEED", 1);
    auto build = [seed](ICR_file& unit, const std::string& prefix) {
        Generator(seed).build(unit, prefix + "r" + std::to_string(seed));
    };
    std::cout << emitX86_64Unit(build, false, "c_") << emitX86_64Unit(build, true, "x_");
}

} // namespace

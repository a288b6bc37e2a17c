// The optimization passes must not change what a program computes. A corpus
// of seeded random programs and of hand-written programs aimed at each pass
// is emitted as GNU C once without passes and once per pass (and once with
// all of them in a sensible order), each flattened (nested operands would
// let C compute narrow types in int) and in two shapes: labels holding
// lists of statements, and labels holding one SEQ chain, the shape the
// passes rewrite. Every build is compiled with gcc and run on the same inputs; the
// printed results must not change.
#include <gtest/gtest.h>

#include <sstream>

#include "PassFixture.h"
#include "RandomProgram.h"
#include "TestSupport.h"
#include "ChainStatements.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

constexpr uint32_t FIRST_SEED = 1;
constexpr unsigned SEED_COUNT = 16;

BINOP* bin(BinopKind op, ExprBase* l, ExprBase* r, DataType t = INT_S) { return new BINOP(t, op, l, r); }

// Hand-written programs: int pt_<name>(int a, int b). Each aims at a pass.
class Corpus {
public:
    explicit Corpus(ICR_file& unit) : unit(unit) {}

    void build() {
        compareThenJump();
        constantCondition();
        addressFolding();
        deadStores();
        copiesInALoop();
        callsKeepTheirEffect();
        computedJump();
        unsignedConstants();
    }

    static const char* const names[];

private:
    SUBPROG* begin(const char* name) {
        s = unit.createSubprog(INT_S, name, true);
        a = s->getArgTemp(INT_S);
        b = s->getArgTemp(INT_S);
        return s;
    }
    TEMP* temp(DataType t = INT_S) { return s->getTemp(t, 0, IN_USE_TEMP); }
    LABEL* label() { return s->createNewLabel(REGULAR_LABEL); }
    static void add(LABEL* l, std::initializer_list<StmtBase*> stmts) {
        for (StmtBase* st : stmts) l->addStmt(st);
    }
    void ret(LABEL* l, ExprBase* value) { add(l, {new MOVE(s->getReturnTemp(), value), new JUMP(s->getReturnLabel())}); }

    // t := a < b, then jumps on t against 0 and 1; one operand changes
    // between the comparison and the jump in the second test.
    void compareThenJump() {
        begin("pt_cmpjump");
        TEMP* t = temp();
        TEMP* u = temp();
        LABEL *second = label(), *lower = label(), *upper = label(), *same = label();
        add(s->getStartLabel(), {new MOVE(t, bin(LT, a, b)), new CJUMP(EQ, t, new CONST(0), second, lower)});
        add(second, {new MOVE(u, bin(GE, a, new CONST(3))), new MOVE(a, bin(PLUS, a, new CONST(10))),
                     new CJUMP(NE, u, new CONST(1), same, upper)});
        ret(lower, bin(MINUS, b, a));
        ret(upper, bin(MUL, a, new CONST(2)));
        ret(same, bin(PLUS, a, new CONST(0)));
    }

    // Constants decide a jump; the label it no longer reaches goes.
    void constantCondition() {
        begin("pt_constcond");
        TEMP *x = temp(), *y = temp();
        LABEL *yes = label(), *no = label();
        add(s->getStartLabel(), {new MOVE(x, new CONST(3)), new MOVE(y, bin(PLUS, x, new CONST(4))),
                                 new CJUMP(LT, y, new CONST(10), yes, no)});
        ret(yes, bin(PLUS, bin(MUL, a, new CONST(1)), bin(MUL, y, b)));
        ret(no, new CONST(0));
    }

    // Address computations next to the accesses that use them.
    void addressFolding() {
        begin("pt_memfold");
        TEMP* buf = s->getTemp(POINTER, 16, IN_USE_TEMP);
        TEMP *p = temp(POINTER), *t = temp(POINTER), *t2 = temp(POINTER), *x = temp(), *y = temp();
        CALL* touch = new CALL(VOID, "pt_touch", {a});
        unit.addFunctionPrototype(touch);
        add(s->getStartLabel(),
            {new MOVE(p, buf), new MOVE(t, bin(PLUS, p, new CONST(4), POINTER)), new MOVE(new MEM(INT_S, t), a),
             new MOVE(t2, bin(PLUS, p, new CONST(8), POINTER)), new MOVE(new MEM(INT_S, t2), b),
             new MOVE(t, bin(PLUS, p, new CONST(8), POINTER)), new EXP(touch),
             new MOVE(x, new MEM(INT_S, t)), new MOVE(t, bin(PLUS, p, new CONST(4), POINTER)),
             new MOVE(y, new MEM(INT_S, t)), new MOVE(t2, bin(PLUS, t2, new CONST(-4), POINTER)),
             new MOVE(x, bin(PLUS, x, new MEM(INT_S, t2))), new MOVE(s->getReturnTemp(), bin(MINUS, bin(MUL, x, new CONST(3)), y)),
             new JUMP(s->getReturnLabel())});
    }

    // Assignments nobody reads, next to ones that matter.
    void deadStores() {
        begin("pt_dead");
        TEMP *t1 = temp(), *t2 = temp(), *t3 = temp();
        LABEL* next = label();
        add(s->getStartLabel(), {new MOVE(t1, bin(MUL, a, new CONST(5))), new MOVE(t2, bin(PLUS, a, b)),
                                 new MOVE(t3, bin(MINUS, a, b)), new MOVE(t1, bin(MUL, t2, new CONST(2))),
                                 new JUMP(next)});
        add(next, {new MOVE(t2, new CONST(99)), new MOVE(t3, bin(PLUS, t3, t1))});
        ret(next, bin(MINUS, t3, a));
    }

    // A loop whose body copies temporaries around.
    void copiesInALoop() {
        begin("pt_loop");
        TEMP *i = temp(), *j = temp(), *acc = temp(), *n = temp();
        LABEL *test = label(), *body = label(), *done = label();
        add(s->getStartLabel(), {new MOVE(acc, new CONST(0)), new MOVE(i, new CONST(0)),
                                 new MOVE(n, bin(BITWISE_AND, a, new CONST(15))), new JUMP(test)});
        add(test, {new CJUMP(GE, i, n, done, body)});
        add(body, {new MOVE(j, i), new MOVE(i, bin(PLUS, i, new CONST(1))), new MOVE(acc, bin(PLUS, acc, bin(MUL, j, b))),
                   new MOVE(j, acc), new JUMP(test)});
        ret(done, bin(PLUS, acc, j));
    }

    // Calls inside expressions that simplify or die must still happen.
    void callsKeepTheirEffect() {
        begin("pt_calls");
        TEMP *t = temp(), *u = temp();
        CALL* first = new CALL(INT_S, "pt_side", {a});
        CALL* second = new CALL(INT_S, "pt_side", {b});
        unit.addFunctionPrototype(first);
        add(s->getStartLabel(), {new MOVE(t, bin(MUL, first, new CONST(0))), new MOVE(u, bin(PLUS, second, new CONST(1))),
                                 new MOVE(u, bin(AND, new CALL(INT_S, "pt_side", {t}), new CONST(0)))});
        ret(s->getStartLabel(), bin(PLUS, t, u));
    }

    // A value read after a jump to a computed address.
    void computedJump() {
        begin("pt_computed");
        TEMP *target = temp(POINTER), *v = temp();
        LABEL *go = label(), *there = label();
        add(s->getStartLabel(), {new MOVE(target, s->getName(there)), new JUMP(go)});
        add(go, {new MOVE(v, bin(PLUS, a, new CONST(1))), new JUMP(static_cast<ExprBase*>(target))});
        ret(there, bin(MUL, v, new CONST(3)));
    }

    // Unsigned values fold and compare as unsigned.
    void unsignedConstants() {
        begin("pt_unsigned");
        TEMP *x = temp(INT_U), *y = temp(INT_U);
        LABEL *big = label(), *small = label();
        add(s->getStartLabel(), {new MOVE(x, new CONST(0xFFFFFFF0u)), new MOVE(y, bin(DIV, x, new CONST(16u), INT_U)),
                                 new MOVE(y, bin(RSHIFT, y, new CONST(4), INT_U)),
                                 new CJUMP(GT, x, new CONST(1u), big, small)});
        ret(big, bin(PLUS, new UNOP(INT_S, CONV18_INT, y), a));
        ret(small, b);
    }

    ICR_file& unit;
    SUBPROG* s = nullptr;
    TEMP* a = nullptr;
    TEMP* b = nullptr;
};

const char* const Corpus::names[] = {"pt_cmpjump", "pt_constcond", "pt_memfold", "pt_dead",
                                     "pt_loop",    "pt_calls",     "pt_computed", "pt_unsigned"};

std::string driverSource() {
    std::ostringstream d;
    d << "#include <stdio.h>\n#include <string.h>\n"
      << "static int calls;\n"
      << "int pt_side(int x) { ++calls; return x + 1; }\n"
      << "void pt_touch(int x) { calls += x & 1; }\n";
    for (const char* name : Corpus::names) d << "int " << name << "(int, int);\n";
    d << "static int (*const handWritten[])(int, int) = {";
    for (const char* name : Corpus::names) d << name << ", ";
    d << "};\n";
    for (uint32_t seed = FIRST_SEED; seed < FIRST_SEED + SEED_COUNT; ++seed)
        d << RandomProgram::cPrototype(seed) << ";\n";
    d << "typedef unsigned int (*rp_fn)(int, unsigned int, char, unsigned char, char *);\n"
      << "static const struct { rp_fn fn; unsigned in[8][4]; } randoms[] = {\n";
    for (uint32_t seed = FIRST_SEED; seed < FIRST_SEED + SEED_COUNT; ++seed) {
        d << "  {" << RandomProgram::functionName(seed) << ", {";
        for (const auto& in : RandomProgram::inputs(seed))
            d << "{" << in[0] << "u, " << in[1] << "u, " << in[2] << "u, " << in[3] << "u}, ";
        d << "}},\n";
    }
    d << "};\n"
      << "static const int pairs[][2] = {{0, 0}, {1, 2}, {5, -3}, {-7, 100}, {123, 45}, {4, 4}, {-2147483647, 9}};\n"
      << "int main(void) {\n"
      << "  for (unsigned p = 0; p < sizeof handWritten / sizeof handWritten[0]; ++p)\n"
      << "    for (unsigned i = 0; i < sizeof pairs / sizeof pairs[0]; ++i)\n"
      << "      printf(\"h%u %u %d\\n\", p, i, handWritten[p](pairs[i][0], pairs[i][1]));\n"
      << "  printf(\"calls %d\\n\", calls);\n"
      << "  for (unsigned p = 0; p < sizeof randoms / sizeof randoms[0]; ++p)\n"
      << "    for (unsigned i = 0; i < 8; ++i) {\n"
      << "      unsigned char out[" << RandomProgram::OUT_BYTES << "];\n"
      << "      const unsigned *in = randoms[p].in[i];\n"
      << "      memset(out, 0, sizeof out);\n"
      << "      unsigned r = randoms[p].fn((int)in[0], in[1], (char)in[2], (unsigned char)in[3], (char *)out);\n"
      << "      unsigned long h = 2166136261u;\n"
      << "      for (unsigned k = 0; k < sizeof out; ++k) h = (h ^ out[k]) * 16777619u;\n"
      << "      printf(\"r%u %u %08x %08lx\\n\", p, i, r, h & 0xffffffffu);\n"
      << "    }\n"
      << "  return 0;\n"
      << "}\n";
    return d.str();
}

struct Variant {
    std::string name;
    std::vector<std::string> passes;
    bool seqShape;
};

// The whole corpus as GNU C after `v`'s passes.
std::string emitCorpus(const Variant& v) {
    ICR_file unit(true, false, true);
    for (uint32_t seed = FIRST_SEED; seed < FIRST_SEED + SEED_COUNT; ++seed) RandomProgram::build(unit, seed);
    Corpus(unit).build();
    unit.flatten();
    for (SUBPROG* s : unit.getSubprogs()) {
        if (v.seqShape)
            for (const auto& entry : s->getAllLabels()) chainStatements(entry.second);
        for (const std::string& pass : v.passes) EXPECT_TRUE(runPassByName(pass, s)) << pass;
    }
    // The passes leave no shared operator and no label without its jump.
    Verifier verifier(unit);
    EXPECT_TRUE(verifier.isValid()) << v.name << ": " << verifier.getProblems().front().message;
    std::ostringstream code, protos;
    unit.decompile(code, protos);
    return code.str();
}

// What the program built from `v` prints, or a description of the failure.
std::string runVariant(const Variant& v, const std::string& driver) {
    const std::string source = writeTempFile(emitCorpus(v), ".c");
    const std::string exe = tempPath(".exe");
    CommandResult built = runCommand("gcc -m32 -O1 -fwrapv -w -o " + shellQuote(exe) + " " + shellQuote(source) +
                                     " " + shellQuote(driver) + " 2>&1");
    if (built.status != 0) return "gcc failed:\n" + built.output.substr(0, 3000);
    CommandResult ran = run32(exe);
    if (ran.status != 0) return "the program ended with status " + std::to_string(ran.status);
    return ran.output;
}

// The first line where `actual` departs from `expected`, or "" when none.
std::string firstDifference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string la, le;
    while (true) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreE = static_cast<bool>(std::getline(e, le));
        if (!moreA && !moreE) return "";
        if (!moreA || !moreE || la != le)
            return "expected \"" + (moreE ? le : "(end)") + "\", got \"" + (moreA ? la : actual.substr(0, 2000)) + "\"";
    }
}

TEST(PassesKeepMeaning, EachPassAndAllTogether) {
    if (!canRun32Bit()) GTEST_SKIP() << "cannot build and run 32-bit x86 programs here";
    const std::string driver = writeTempFile(driverSource(), ".c");
    const std::string expected = runVariant({"none", {}, false}, driver);
    ASSERT_NE(expected.find("calls "), std::string::npos) << expected;

    std::vector<Variant> variants;
    const std::vector<std::string> all = {"const", "reaching-defs", "jump", "merge-blocks", "mem-access",
                                          "dead-stmts", "jump"};
    for (bool seqShape : {false, true}) {
        const std::string shape = seqShape ? " (SEQ chains)" : " (lists)";
        variants.push_back({"none" + shape, {}, seqShape});
        for (const std::string& name : passNames()) variants.push_back({name + shape, {name}, seqShape});
        variants.push_back({"all" + shape, all, seqShape});
    }
    for (const Variant& v : variants) EXPECT_EQ(firstDifference(runVariant(v, driver), expected), "") << v.name;
}

} // namespace

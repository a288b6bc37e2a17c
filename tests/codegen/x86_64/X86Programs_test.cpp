// Programs that put the allocator under pressure, run as C and as x86-64
// side by side: more integer and floating values than registers, all live
// across calls and around a loop, so that callee-saved registers and
// spill slots of both classes carry them.
#include <gtest/gtest.h>

#include "X86BothPaths.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

const int VALUES = 24;

// press(a, d): ints[i] = a * (i + 1) + i and reals[i] = d * (i + 1) for
// every i; then four times round a loop that calls bump(k) and adds its
// result to every value; then the sum of all of them as a double.
void buildPress(ICR_file& unit, const std::string& prefix) {
    unit.declareFunction(INT_S, "bump", {INT_S});
    SUBPROG* s = unit.createSubprog(DOUBLE, (prefix + "press").c_str(), true);
    TEMP* a = s->getArgTemp(INT64_S);
    TEMP* d = s->getArgTemp(DOUBLE);
    TEMP* k = s->getTemp(INT_S, 0, PERMANENT_TEMP);
    TEMP* got = s->getTemp(INT_S, 0, PERMANENT_TEMP);
    std::vector<TEMP*> ints, reals;
    LABEL* start = s->getStartLabel();
    for (int i = 0; i < VALUES; ++i) {
        ints.push_back(s->getTemp(INT64_S, 0, PERMANENT_TEMP));
        reals.push_back(s->getTemp(DOUBLE, 0, PERMANENT_TEMP));
        start->addStmt(new MOVE(ints[i], new BINOP(INT64_S, PLUS, new BINOP(INT64_S, MUL, a, new CONST(INT64_S, i + 1)),
                                                   new CONST(INT64_S, i))));
        start->addStmt(new MOVE(reals[i], new BINOP(DOUBLE, MUL, d, new CONST(DOUBLE, i + 1.0))));
    }
    start->addStmt(new MOVE(k, new CONST(0)));
    LABEL* loop = s->createNewLabel(REGULAR_LABEL);
    LABEL* done = s->createNewLabel(REGULAR_LABEL);
    start->addStmt(new JUMP(loop));
    loop->addStmt(new MOVE(got, new CALL(INT_S, "bump", std::vector<ExprBase*>{k})));
    for (int i = 0; i < VALUES; ++i) {
        loop->addStmt(new MOVE(ints[i], new BINOP(INT64_S, PLUS, ints[i], new UNOP(INT64_S, CONV25_INT64, got))));
        loop->addStmt(new MOVE(reals[i], new BINOP(DOUBLE, MINUS, reals[i], new UNOP(DOUBLE, CONV14_DOUBLE, got))));
    }
    loop->addStmt(new MOVE(k, new BINOP(INT_S, PLUS, k, new CONST(1))));
    loop->addStmt(new CJUMP(LT, k, new CONST(4), loop, done));
    TEMP* r = s->getReturnTemp();
    done->addStmt(new MOVE(r, new CONST(DOUBLE, 0.0)));
    for (int i = 0; i < VALUES; ++i) {
        done->addStmt(new MOVE(r, new BINOP(DOUBLE, PLUS, r, new UNOP(DOUBLE, CONV14_DOUBLE, ints[i]))));
        done->addStmt(new MOVE(r, new BINOP(DOUBLE, PLUS, r, new BINOP(DOUBLE, MUL, reals[i], new CONST(DOUBLE, 0.5)))));
    }
    done->addStmt(new JUMP(s->getReturnLabel()));
}

TEST(X86Programs, ValuesBeyondTheRegistersSurviveCallsAndLoops) {
    std::string driver =
        "#include <stdio.h>\n"
        "static int calls;\n"
        "int bump(int k) { ++calls; return k * 1000 + 7; }\n"
        "double c_press(long long, double);\ndouble x_press(long long, double);\n"
        "int main(void) {\n"
        "  long long as[] = {0, 1, -3, 123456789012LL};\n"
        "  double ds[] = {0.0, 1.5, -2.25, 1e10};\n"
        "  for (int i = 0; i < 4; ++i) {\n"
        "    double c = c_press(as[i], ds[i]), x = x_press(as[i], ds[i]);\n"
        "    printf(\"%.17g %.17g\\n\", c, x);\n"
        "  }\n"
        "  printf(\"%d calls\\n\", calls);\n"
        "  return 0;\n"
        "}\n";
    std::string output = runBothPaths(buildPress, driver);
    std::istringstream lines(output);
    std::string c, x;
    int compared = 0;
    while (lines >> c >> x && c != "32") {
        EXPECT_EQ(c, x);
        ++compared;
    }
    EXPECT_EQ(compared, 4) << output;
    EXPECT_NE(output.find("32 calls"), std::string::npos) << output;
}

} // namespace

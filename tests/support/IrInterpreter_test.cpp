// The reference interpreter is the oracle of the random-program test: it
// must refuse every program whose C meaning is undefined, or the test would
// compare two arbitrary results.
#include "IrInterpreter.h"

#include <gtest/gtest.h>

#include <functional>

#include "ir/ICR_file.h"

using namespace ICR;

namespace {

// Runs f(int t1) { t0 := make(t1); return t0; } on `arg`.
IrInterpreter::Outcome runExpr(const std::function<ExprBase*(TEMP*)>& make, int32_t arg) {
    ICR_file unit(true, false, true);
    SUBPROG* f = unit.createSubprog(INT_S, "f", false);
    TEMP* a = f->getArgTemp(INT_S);
    f->getStartLabel()->addStmt(new MOVE(f->getReturnTemp(), make(a)));
    f->getStartLabel()->addStmt(new JUMP(f->getReturnLabel()));
    return IrInterpreter::run(f, {static_cast<uint32_t>(arg)}, 0);
}

TEST(IrInterpreter, UndefinedOperationsAreRefused) {
    struct Case { const char* what; BinopKind op; long long right; int32_t arg; };
    const Case cases[] = {
        {"division by zero", DIV, 0, 5},
        {"remainder by zero", MOD, 0, 5},
        {"INT_MIN / -1", DIV, -1, INT32_MIN},
        {"shift by the width", LSHIFT, 32, 1},
        {"negative shift", RSHIFT, -1, 1},
    };
    for (const Case& k : cases) {
        IrInterpreter::Outcome o =
            runExpr([&](TEMP* a) { return new BINOP(INT_S, k.op, a, new CONST(INT_S, k.right)); }, k.arg);
        EXPECT_FALSE(o.ok) << k.what;
        EXPECT_NE(o.error, "") << k.what;
    }
}

TEST(IrInterpreter, ValuesFollowCPromotionAndWrapping) {
    // (char)-1 >> 7 is -1 (arithmetic shift of the promoted value), widened
    // with its sign; INT_MAX + 1 wraps.
    auto charShift = [](TEMP*) {
        return new UNOP(INT_S, CONV4_INT, new BINOP(CHAR_S, RSHIFT, new CONST(CHAR_S, -1LL), new CONST(CHAR_S, 7LL)));
    };
    EXPECT_EQ(runExpr(charShift, 0).result, 0xFFFFFFFFu);
    auto plusOne = [](TEMP* a) { return new BINOP(INT_S, PLUS, a, new CONST(INT_S, 1LL)); };
    EXPECT_EQ(runExpr(plusOne, INT32_MAX).result, 0x80000000u);
}

TEST(IrInterpreter, UnsetReadsAndStrayAccessesAreRefused) {
    // g(): buf[0..3] := 1; t0 := <read>; return t0, for reads at offsets
    // 0 (fine), 4 (never written), 6 (crosses the buffer's end), and of a
    // temporary that is never set.
    struct Case { long long offset; bool unsetTemp; bool ok; };
    const Case cases[] = {{0, false, true}, {4, false, false}, {6, false, false}, {0, true, false}};
    for (const Case& k : cases) {
        ICR_file unit(true, false, true);
        SUBPROG* g = unit.createSubprog(INT_S, "g", false);
        TEMP* buf = g->getTemp(POINTER, 8, IN_USE_TEMP);
        auto at = [&](long long off) { return new MEM(INT_S, new BINOP(POINTER, PLUS, buf, new CONST(INT_S, off))); };
        ExprBase* read = k.unsetTemp ? static_cast<ExprBase*>(g->getTemp(INT_S, 0, IN_USE_TEMP)) : at(k.offset);
        LABEL* start = g->getStartLabel();
        start->addStmt(new MOVE(at(0), new CONST(INT_S, 1LL)));
        start->addStmt(new MOVE(g->getReturnTemp(), read));
        start->addStmt(new JUMP(g->getReturnLabel()));
        IrInterpreter::Outcome o = IrInterpreter::run(g, {}, 0);
        EXPECT_EQ(o.ok, k.ok) << k.offset << " " << o.error;
        if (k.ok) {
            EXPECT_EQ(o.result, 1u);
        }
    }
}

} // namespace

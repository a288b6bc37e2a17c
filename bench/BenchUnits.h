// The unit the emitter benchmarks decompile: one subprogram of n flat
// statements in blocks of ten (arithmetic, loads, stores, calls), each block
// ending in a conditional jump.
#pragma once

#include <vector>

#include "VornICR.h"

namespace bench {

constexpr int kStmtsPerLabel = 10;
constexpr int kTemps = 64;

// One subprogram of `n` statements in blocks of ten: moves of arithmetic,
// loads, stores and calls over a pool of temporaries, each block ending in
// a conditional jump. Built flat, as decompile receives it after flatten.
inline void buildUnit(ICR::ICR_file& unit, long n) {
    using namespace ICR;
    // The called functions get prototypes, as a front end's calls do: a
    // call without one is refused before anything is written.
    unit.addFunctionPrototype(new CALL(INT_S, "ext", {new CONST(0), new CONST(0)}));
    unit.addFunctionPrototype(new CALL(VOID, "sink", {new CONST(0)}));
    SUBPROG* s = unit.createSubprog(INT_S, "big", true);
    TEMP* arg = s->getArgTemp(POINTER);
    std::vector<TEMP*> t;
    for (int i = 0; i < kTemps; ++i) t.push_back(s->getTemp(INT_S, 0, PERMANENT_TEMP));
    TEMP* p = s->getTemp(POINTER, 0, PERMANENT_TEMP);
    LABEL* label = s->getStartLabel();
    for (long i = 0; i < n;) {
        TEMP* a = t[i % kTemps];
        TEMP* b = t[(i * 7 + 1) % kTemps];
        label->addStmt(new MOVE(a, new BINOP(INT_S, PLUS, b, new CONST(static_cast<int>(i)))));
        label->addStmt(new MOVE(p, new BINOP(POINTER, PLUS, arg, a)));
        label->addStmt(new MOVE(b, new MEM(INT_S, p)));
        label->addStmt(new MOVE(new MEM(INT_S, p), new BINOP(INT_S, MUL, a, b)));
        label->addStmt(new MOVE(a, new CALL(INT_S, "ext", {a, b})));
        label->addStmt(new EXP(new CALL(VOID, "sink", {a})));
        label->addStmt(new MOVE(b, new UNOP(INT_S, NEG, a)));
        label->addStmt(new MOVE(a, new BINOP(INT_S, MINUS, a, new CONST(3u))));
        label->addStmt(new MOVE(s->getReturnTemp(), new BINOP(INT_S, XOR, a, b)));
        i += kStmtsPerLabel;
        LABEL* next = i < n ? s->createNewLabel(REGULAR_LABEL) : s->getReturnLabel();
        label->addStmt(new CJUMP(LT, a, b, s->getReturnLabel(), next));
        label = next;
    }
}

constexpr int kDeepLevels = 12;

// One subprogram of `n` statements in blocks of ten, each a move of a
// right-nested chain of kDeepLevels operators whose left operands load from
// memory: more values wait at once than there are registers, so the
// assembly emitter spills.
inline void buildDeepUnit(ICR::ICR_file& unit, long n) {
    using namespace ICR;
    static const BinopKind ops[] = {PLUS, MINUS, XOR, BITWISE_AND, BITWISE_OR, MUL};
    SUBPROG* s = unit.createSubprog(INT_S, "deep", true);
    TEMP* arg = s->getArgTemp(POINTER);
    std::vector<TEMP*> t;
    for (int i = 0; i < kTemps; ++i) t.push_back(s->getTemp(INT_S, 0, PERMANENT_TEMP));
    LABEL* label = s->getStartLabel();
    for (long i = 0; i < n;) {
        ExprBase* e = t[(i * 5 + 3) % kTemps];
        for (int k = 0; k < kDeepLevels; ++k) {
            ExprBase* word = new MEM(INT_S, new BINOP(POINTER, PLUS, arg, new CONST(static_cast<int>(4 * ((i + k) % 16)))));
            e = new BINOP(INT_S, ops[(i + k) % 6], word, e);
        }
        label->addStmt(new MOVE(t[i % kTemps], e));
        if (++i % kStmtsPerLabel == 0 || i == n) {
            LABEL* next = i < n ? s->createNewLabel(REGULAR_LABEL) : s->getReturnLabel();
            label->addStmt(new JUMP(next));
            label = next;
        }
    }
}

} // namespace bench

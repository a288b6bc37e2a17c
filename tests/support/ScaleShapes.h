// Units of the shapes that generated code produces and that once made a
// pass, the Verifier or a walker cost more than linear time, memory or
// stack: long straight-line labels, many assignments to one temporary, many
// temporaries live at once, deep expressions, long SEQ chains. Shared by the
// scale test and the scale benchmark; header-only so that the benchmark
// needs nothing but the library.
#pragma once

#include <string>
#include <vector>

#include "VornICR.h"

namespace scale {

// Right-nested SEQ chain of `stmts` in order, ending in a jump to the
// return label, as the start label's one statement; returns `s`.
inline ICR::SUBPROG* addChain(ICR::SUBPROG* s, std::vector<ICR::StmtBase*> stmts) {
    using namespace ICR;
    StmtBase* chain = new JUMP(s->getReturnLabel());
    for (auto it = stmts.rbegin(); it != stmts.rend(); ++it) chain = new SEQ(*it, chain);
    s->getStartLabel()->addStmt(chain);
    return s;
}

// int name(int a), its argument a being its first temporary after t0.
inline ICR::SUBPROG* intFunction(ICR::ICR_file& unit, const char* name) {
    ICR::SUBPROG* f = unit.createSubprog(ICR::INT_S, name, true);
    f->getArgTemp(ICR::INT_S);
    return f;
}

// int f(int a): one label, `n` assignments t := t + a (then t's value is
// returned): every assignment kills all the others.
inline ICR::SUBPROG* oneTempManyDefs(ICR::ICR_file& unit, long n) {
    using namespace ICR;
    SUBPROG* f = intFunction(unit, "many_defs");
    TEMP* a = f->getAllArgTemps().front();
    TEMP* t = f->getTemp(INT_S, 0, IN_USE_TEMP);
    std::vector<StmtBase*> stmts{new MOVE(t, new CONST(0))};
    for (long i = 0; i < n; ++i) stmts.push_back(new MOVE(t, new BINOP(INT_S, PLUS, t, a)));
    stmts.push_back(new MOVE(f->getReturnTemp(), t));
    return addChain(f, stmts);
}

// int f(int a): `n` temporaries assigned one after another, then summed
// into the result one after another, so up to `n` are live at once.
inline ICR::SUBPROG* manyLive(ICR::ICR_file& unit, long n) {
    using namespace ICR;
    SUBPROG* f = intFunction(unit, "many_live");
    TEMP* a = f->getAllArgTemps().front();
    std::vector<TEMP*> temps;
    std::vector<StmtBase*> stmts{new MOVE(f->getReturnTemp(), new CONST(0))};
    for (long i = 0; i < n; ++i) {
        temps.push_back(f->getTemp(INT_S, 0, IN_USE_TEMP));
        stmts.push_back(new MOVE(temps.back(), new BINOP(INT_S, PLUS, a, new CONST(static_cast<int>(i)))));
    }
    for (TEMP* t : temps)
        stmts.push_back(new MOVE(f->getReturnTemp(), new BINOP(INT_S, PLUS, f->getReturnTemp(), t)));
    return addChain(f, stmts);
}

// int f(int a): returns a + 1 + 2 + ... as one left-nested expression of
// `depth` operators.
inline ICR::SUBPROG* deepExpr(ICR::ICR_file& unit, long depth) {
    using namespace ICR;
    SUBPROG* f = intFunction(unit, "deep");
    ExprBase* e = f->getAllArgTemps().front();
    for (long i = 0; i < depth; ++i) e = new BINOP(INT_S, PLUS, e, new CONST(static_cast<int>(i % 7)));
    return addChain(f, {new MOVE(f->getReturnTemp(), e)});
}

// int f(int a): a SEQ chain of `n` statements over eight temporaries.
inline ICR::SUBPROG* longChain(ICR::ICR_file& unit, long n) {
    using namespace ICR;
    SUBPROG* f = intFunction(unit, "chain");
    TEMP* a = f->getAllArgTemps().front();
    std::vector<TEMP*> t;
    for (int i = 0; i < 8; ++i) t.push_back(f->getTemp(INT_S, 0, IN_USE_TEMP));
    std::vector<StmtBase*> stmts;
    for (TEMP* x : t) stmts.push_back(new MOVE(x, a));
    for (long i = 0; i < n; ++i)
        stmts.push_back(new MOVE(t[i % 8], new BINOP(INT_S, XOR, t[(i + 3) % 8], new CONST(static_cast<int>(i)))));
    stmts.push_back(new MOVE(f->getReturnTemp(), t[0]));
    return addChain(f, stmts);
}

// IR text of `subprogs` subprograms that each declare only temporary t`id`.
inline std::string highTempIdsText(int subprogs, unsigned id) {
    std::string text = "(unit gcc\n";
    for (int i = 0; i < subprogs; ++i)
        text += "(SUBPROG \"f" + std::to_string(i) + "\" VOID (temp t" + std::to_string(id) +
                " INT_S) (LABEL L0 PROLOGUE_LABEL (MOVE t" + std::to_string(id) +
                " (CONST INT_S 1)) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL))\n";
    return text + ")\n";
}

} // namespace scale

// Each optimization pass costs the same per statement for a subprogram of
// a thousand statements as for one of a hundred thousand.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatios.h"
#include "VornICR.h"

using namespace ICR;

namespace {

constexpr long kSmall = 1000;
constexpr long kLarge = 100000;
constexpr long kStmtsPerLabel = 10;

// int f(int a, char *base) of `n` statements in labels of ten, each label
// one SEQ chain giving every pass something to do: a constant and a copy to
// propagate, a comparison to jump on, an address next to its access, a dead
// store, and an accumulator live across all labels. Every fifth label ends
// in a constant condition.
SUBPROG* buildSubprog(ICR_file& unit, long n) {
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    TEMP* a = f->getArgTemp(INT_S);
    TEMP* base = f->getArgTemp(POINTER);
    TEMP *acc = f->getTemp(INT_S, 0, IN_USE_TEMP), *x = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP *t = f->getTemp(INT_S, 0, IN_USE_TEMP), *y = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP *z = f->getTemp(INT_S, 0, IN_USE_TEMP), *dead = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* addr = f->getTemp(POINTER, 0, IN_USE_TEMP);
    f->getStartLabel()->addStmt(new MOVE(acc, new CONST(0)));
    LABEL* label = f->getStartLabel();
    for (long done = 0; done < n; done += kStmtsPerLabel) {
        LABEL* next = f->createNewLabel(REGULAR_LABEL);
        const bool constant = (done / kStmtsPerLabel) % 5 == 4;
        StmtBase* jump = constant ? new CJUMP(LT, new CONST(1), new CONST(2), next, f->getReturnLabel())
                                  : new CJUMP(NE, t, new CONST(0), next, f->getReturnLabel());
        StmtBase* stmts[kStmtsPerLabel] = {
            new MOVE(x, new CONST(3)),
            new MOVE(t, new BINOP(INT_S, LT, a, x)),
            new MOVE(addr, new BINOP(POINTER, PLUS, base, new CONST(static_cast<int>(done % 64)))),
            new MOVE(y, new MEM(INT_S, addr)),
            new MOVE(dead, new BINOP(INT_S, MUL, y, new CONST(5))),
            new MOVE(acc, new BINOP(INT_S, PLUS, acc, y)),
            new MOVE(z, new BINOP(INT_S, PLUS, acc, x)),
            new MOVE(a, z),
            new EXP(new CALL(VOID, "g", {a})),
            jump,
        };
        StmtBase* chain = stmts[kStmtsPerLabel - 1];
        for (long i = kStmtsPerLabel - 2; i >= 0; --i) chain = new SEQ(stmts[i], chain);
        label->addStmt(chain);
        label = next;
    }
    label->addStmt(new MOVE(f->getReturnTemp(), acc));
    label->addStmt(new JUMP(f->getReturnLabel()));
    return f;
}

// Times `measured(subprog)` over a subprogram of state.range(0) statements
// built afresh (untimed) for every iteration, after the untimed `prepare`.
// One untimed round first touches the arena blocks the pass will use, as
// every unit after the first one of a process finds them: otherwise the
// single round at the large size would time the kernel handing out pages.
template <class Prepare, class Measured>
void perStatement(benchmark::State& state, Prepare prepare, Measured measured) {
    const long n = state.range(0);
    {
        MemMgr::init();
        ICR_file warmUp(true, false, false);
        SUBPROG* f = buildSubprog(warmUp, n);
        prepare(f);
        measured(f);
    }
    for (auto _ : state) {
        state.PauseTiming();
        MemMgr::init();
        ICR_file* unit = new ICR_file(true, false, false);
        SUBPROG* f = buildSubprog(*unit, n);
        prepare(f);
        state.ResumeTiming();
        measured(f);
        state.PauseTiming();
        delete unit;
        state.ResumeTiming();
    }
    MemMgr::init();
    state.SetItemsProcessed(state.iterations() * n);
}

void nothing(SUBPROG*) {}
void liveness(SUBPROG* f) { LivenessAnalysis pass(f); }

template <class Pass>
void run(SUBPROG* f) { Pass pass(f); }

// Reference: the default walk alone, to tell a pass's own growth from what
// the memory hierarchy adds once the tree no longer fits the caches.
void DefaultWalk(benchmark::State& state) { perStatement(state, nothing, run<AllVisitor>); }
// Reference for the two passes that read liveness facts: only the reads of
// those facts (each leaf's annotation and one lookup in its outSet), which
// already miss the caches once the facts of 100,000 statements are spread
// over the arena.
void readFacts(SUBPROG* f) {
    std::vector<StmtSlot> leaves;
    unsigned found = 0;
    for (const auto& entry : f->getAllLabels()) {
        collectLeaves(entry.second, leaves);
        for (const StmtSlot& slot : leaves)
            if (auto* facts = dynamic_cast<LivenessAnnotation*>(slot.stmt->getAnnotation()))
                found += facts->outSet.contains(slot.stmt);
    }
    benchmark::DoNotOptimize(found);
}
void ReadLivenessFacts(benchmark::State& state) { perStatement(state, liveness, readFacts); }
void Liveness(benchmark::State& state) { perStatement(state, nothing, run<LivenessAnalysis>); }
void ReachingDefs(benchmark::State& state) { perStatement(state, nothing, run<LocalReachingDefs>); }
void Const(benchmark::State& state) { perStatement(state, nothing, run<OptimizeConst>); }
void Jump(benchmark::State& state) { perStatement(state, nothing, run<OptimizeJump>); }
void MergeBlocksFacts(benchmark::State& state) { perStatement(state, nothing, run<MergeBlocks>); }
void MemAccess(benchmark::State& state) { perStatement(state, liveness, run<OptimizeMemAccess>); }
void DeadStmts(benchmark::State& state) { perStatement(state, liveness, run<RemoveDeadStmts>); }

#define SIZES Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)
BENCHMARK(DefaultWalk)->SIZES;
BENCHMARK(ReadLivenessFacts)->SIZES;
BENCHMARK(Liveness)->SIZES;
BENCHMARK(ReachingDefs)->SIZES;
BENCHMARK(Const)->SIZES;
BENCHMARK(Jump)->SIZES;
BENCHMARK(MergeBlocksFacts)->SIZES;
BENCHMARK(MemAccess)->SIZES;
BENCHMARK(DeadStmts)->SIZES;

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        bench::scaling({"DefaultWalk", "ReadLivenessFacts", "Liveness", "ReachingDefs", "Const", "Jump", "MergeBlocksFacts", "MemAccess",
                        "DeadStmts"},
                       kSmall, kLarge));
}

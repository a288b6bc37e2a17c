// Flattening, used-node collection and the Graphviz dump cost the same per
// statement for a subprogram of a thousand statements as for one of a
// hundred thousand.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <streambuf>

#include "BenchRatios.h"
#include "VornICR.h"

using namespace ICR;

namespace {

constexpr long kSmall = 1000;
constexpr long kLarge = 100000;
constexpr long kStmtsPerLabel = 10;

// A stream that throws its text away, so that only the dump is measured.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// int f(int a, int b) of `n` statements in labels of ten: nine moves of
// x := g(a * 7) + MEM(buf + i) (two hoists each once flat) and a
// conditional jump on h(x) to the next label.
SUBPROG* buildSubprog(ICR_file& unit, long n) {
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    TEMP* a = f->getArgTemp(INT_S);
    TEMP* b = f->getArgTemp(INT_S);
    TEMP* buf = f->getTemp(POINTER, 64, IN_USE_TEMP);
    CONST* k = new CONST(7);
    LABEL* label = f->getStartLabel();
    for (long i = 0; i < n; ++i) {
        if (i % kStmtsPerLabel < kStmtsPerLabel - 1) {
            ExprBase* call = new CALL(INT_S, "g", {new BINOP(INT_S, MUL, a, k)});
            ExprBase* load = new MEM(INT_S, new BINOP(POINTER, PLUS, buf, new CONST(static_cast<int>(i % 16))));
            label->addStmt(new MOVE(b, new BINOP(INT_S, PLUS, call, load)));
            continue;
        }
        LABEL* next = f->createNewLabel(REGULAR_LABEL);
        label->addStmt(new CJUMP(LT, new CALL(INT_S, "h", {b}), k, next, f->getReturnLabel()));
        label = next;
    }
    label->addStmt(new JUMP(f->getReturnLabel()));
    return f;
}

// Times `measured(subprog)` over a subprogram of state.range(0) statements
// built afresh (untimed) for every iteration; `flat` flattens it first.
template <class Measured>
void perStatement(benchmark::State& state, bool flat, Measured measured) {
    long n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        MemMgr::init();
        ICR_file* unit = new ICR_file(true, false, false);
        SUBPROG* f = buildSubprog(*unit, n);
        if (flat) unit->flatten();
        state.ResumeTiming();
        measured(unit, f);
        state.PauseTiming();
        delete unit;
        state.ResumeTiming();
    }
    MemMgr::init();
    state.SetItemsProcessed(state.iterations() * n);
}

void Flatten(benchmark::State& state) {
    perStatement(state, false, [](ICR_file* unit, SUBPROG*) { unit->flatten(); });
}

// Reference: the default walk alone, to tell the passes' own growth from
// what the memory hierarchy adds once the tree no longer fits the caches.
void DefaultWalk(benchmark::State& state) {
    perStatement(state, true, [](ICR_file*, SUBPROG* f) { AllVisitor walk(f); });
}

void CollectUsedNodes(benchmark::State& state) {
    perStatement(state, true, [](ICR_file*, SUBPROG* f) {
        std::map<TreeBase*, NodeType> used;
        UsedNodes collect(f, &used);
        benchmark::DoNotOptimize(used.size());
    });
}

void DotDump(benchmark::State& state) {
    NullBuffer sink;
    std::ostream out(&sink);
    std::streambuf* console = std::cout.rdbuf(&sink);
    perStatement(state, true, [&](ICR_file*, SUBPROG* f) { DumpDot dump(f, out); });
    std::cout.rdbuf(console);
}

#define SIZES Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)
BENCHMARK(DefaultWalk)->SIZES;
BENCHMARK(Flatten)->SIZES;
BENCHMARK(CollectUsedNodes)->SIZES;
BENCHMARK(DotDump)->SIZES;

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                bench::scaling({"DefaultWalk", "Flatten", "CollectUsedNodes", "DotDump"}, kSmall, kLarge));
}

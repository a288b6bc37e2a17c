// Building a unit scales linearly: name lookups and subprogram creation
// cost the same per item for a thousand items as for a hundred thousand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchRatios.h"
#include "VornICR.h"

using namespace ICR;

namespace {

// The sizes are a factor of 100 apart so that growth shows. If each new item were compared with
// all earlier ones, the average would be about 500 steps per item at 1000 and about 50,000 at
// 100000, a ratio near 100 instead of 1.
constexpr long kSmall = 1000;
constexpr long kLarge = 100000;

std::vector<std::string> texts(long n) {
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back("name" + std::to_string(i));
    return out;
}

// Runs `body(n)` once per iteration on a fresh arena.
template <class Body>
void perItem(benchmark::State& state, Body body) {
    long n = state.range(0);
    for (auto _ : state) {
        // This call is inside the timed loop, so its cost counts towards every iteration.
        MemMgr::init();
        body(n);
    }
    MemMgr::init();
    // An item is one name or function, not one call: a body that looks up 1000 names twice makes
    // 2000 lookups but counts as 1000 items.
    state.SetItemsProcessed(state.iterations() * n);
}

// Every name is looked up twice: once to create it, once to find it again.
void UnitNamesByText(benchmark::State& state) {
    // Built before the timed loop, so formatting the strings is not measured; the vector outlives
    // every iteration that borrows its c_str() pointers.
    auto names = texts(state.range(0));
    perItem(state, [&](long) {
        // The last argument is false because perItem has just initialized the arena. Constructing
        // and destroying the unit are both timed.
        ICR_file unit(true, false, false);
        for (const auto& s : names) unit.getName(DATA_ARRAY_REF, s.c_str());
        for (const auto& s : names) benchmark::DoNotOptimize(unit.getName(DATA_ARRAY_REF, s.c_str()));
    });
}

// Each lookup allocates a new CONST, so the second round asks with equal values in different
// nodes, and the allocation is part of the measured time.
void UnitNamesByConstant(benchmark::State& state) {
    perItem(state, [&](long n) {
        ICR_file unit(true, false, false);
        for (int round = 0; round < 2; ++round)
            for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(unit.getName(new CONST(static_cast<int>(i))));
    });
}

// The keys are two-element lists such as {7, 1}, which differ only in their first element.
void UnitNamesByElements(benchmark::State& state) {
    perItem(state, [&](long n) {
        ICR_file unit(true, false, false);
        for (int round = 0; round < 2; ++round)
            for (long i = 0; i < n; ++i)
                benchmark::DoNotOptimize(unit.getName(std::list<ExprBase*>{new CONST(static_cast<int>(i)), new CONST(1)}));
    });
}

void SubprogNamesByText(benchmark::State& state) {
    auto names = texts(state.range(0));
    perItem(state, [&](long) {
        SUBPROG* s = new SUBPROG(VOID, "f");
        for (int round = 0; round < 2; ++round)
            for (const auto& t : names) benchmark::DoNotOptimize(s->getName(STRINGLIT_REF, t.c_str()));
    });
}

void SubprogNamesByConstant(benchmark::State& state) {
    perItem(state, [&](long n) {
        SUBPROG* s = new SUBPROG(VOID, "f");
        for (int round = 0; round < 2; ++round)
            for (long i = 0; i < n; ++i) benchmark::DoNotOptimize(s->getName(new CONST(static_cast<int>(i))));
    });
}

// The lists here have one element where UnitNamesByElements uses two, so the absolute times of the
// two are not directly comparable.
void SubprogNamesByElements(benchmark::State& state) {
    perItem(state, [&](long n) {
        SUBPROG* s = new SUBPROG(VOID, "f");
        for (int round = 0; round < 2; ++round)
            for (long i = 0; i < n; ++i)
                benchmark::DoNotOptimize(s->getName(std::list<ExprBase*>{new CONST(static_cast<int>(i))}));
    });
}

// Each function is defined and then called from the unit, which asks
// whether the unit defines it.
void SubprogsAndPrototypes(benchmark::State& state) {
    auto names = texts(state.range(0));
    perItem(state, [&](long) {
        ICR_file unit(true, false, false);
        for (const auto& s : names) {
            unit.createSubprog(INT_S, s.c_str(), true);
            unit.addFunctionPrototype(new CALL(INT_S, s.c_str()));
        }
    });
}

// Expands to a chain of calls, so it only works after the arrow of a BENCHMARK registration.
#define SIZES Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)
BENCHMARK(UnitNamesByText)->SIZES;
BENCHMARK(UnitNamesByConstant)->SIZES;
BENCHMARK(UnitNamesByElements)->SIZES;
BENCHMARK(SubprogNamesByText)->SIZES;
BENCHMARK(SubprogNamesByConstant)->SIZES;
BENCHMARK(SubprogNamesByElements)->SIZES;
BENCHMARK(SubprogsAndPrototypes)->SIZES;

} // namespace

// The strings repeat the registered function names, and the compiler does not check that they
// match: rename or add a benchmark in both places.
int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        bench::scaling({"UnitNamesByText", "UnitNamesByConstant", "UnitNamesByElements",
                        "SubprogNamesByText", "SubprogNamesByConstant", "SubprogNamesByElements",
                        "SubprogsAndPrototypes"},
                       kSmall, kLarge));
}

// Emitting assembly costs the same per statement for a million statements
// as for ten thousand; its cost against the C emitter on the same unit.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>

#include "BenchRatios.h"
#include "BenchUnits.h"
#include "VornICR.h"

using namespace ICR;

namespace {

constexpr long kSmall = 10000;
constexpr long kLarge = 1000000;

// Decompiles a freshly built unit of state.range(0) statements per
// iteration in the given mode; building the unit is not timed.
void decompileUnit(benchmark::State& state, bool asmMode) {
    long n = state.range(0);
    int64_t bytes = 0;
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream diagnostics; // the emitter's line per subprogram
    for (auto _ : state) {
        state.PauseTiming();
        ICR_file unit(true, asmMode, true);
        bench::buildUnit(unit, n);
        std::ostringstream code, protos;
        std::cout.rdbuf(diagnostics.rdbuf());
        state.ResumeTiming();
        unit.decompile(code, protos);
        state.PauseTiming();
        std::cout.rdbuf(saved);
        bytes += static_cast<int64_t>(code.tellp());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(bytes);
}

void DecompileASM(benchmark::State& state) { decompileUnit(state, true); }
void DecompileCSameUnit(benchmark::State& state) { decompileUnit(state, false); }

BENCHMARK(DecompileASM)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileCSameUnit)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    auto ratios = bench::scaling({"DecompileASM", "DecompileCSameUnit"}, kSmall, kLarge);
    for (long n : {kSmall, kLarge})
        ratios.push_back({"assembly / C on the same unit at " + std::to_string(n),
                          "DecompileASM/" + std::to_string(n), "DecompileCSameUnit/" + std::to_string(n)});
    return bench::runWithRatios(argc, argv, ratios);
}

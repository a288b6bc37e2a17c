// Emitting assembly costs the same per statement for a million statements
// as for ten thousand, and a bounded factor more than merely writing its
// bytes (through decompile, and through the emitter alone); its cost
// against the C emitter on the same unit; the same for statements deep
// enough that the emitter spills. The x86-64 target
// (lowering, liveness, allocation over the whole subprogram) is measured on
// the same units.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>

#include "BenchRatios.h"
#include "BenchUnits.h"
#include "BenchWrites.h"
#include "VornICR.h"

using namespace ICR;

namespace {

constexpr long kSmall = 10000;
constexpr long kLarge = 1000000;
constexpr long kDeepSmall = 1000;
constexpr long kDeepLarge = 100000;

// Decompiles a freshly built unit of state.range(0) statements per
// iteration in the given mode; building the unit is not timed.
void decompileUnit(benchmark::State& state, bool asmMode, void (*build)(ICR_file&, long) = bench::buildUnit,
                   Target target = TARGET_I386) {
    long n = state.range(0);
    int64_t bytes = 0;
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream diagnostics; // the emitter's line per subprogram
    for (auto _ : state) {
        state.PauseTiming();
        ICR_file unit(true, asmMode, true, target);
        build(unit, n);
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
void DecompileASMDeep(benchmark::State& state) { decompileUnit(state, true, bench::buildDeepUnit); }
void DecompileCDeep(benchmark::State& state) { decompileUnit(state, false, bench::buildDeepUnit); }
void WriteSameAsmBytes(benchmark::State& state) { bench::writeSameBytes(state, true); }
void EmitASMAlone(benchmark::State& state) { bench::emitAloneBenchmark(state, true); }
void DecompileX86_64(benchmark::State& state) { decompileUnit(state, true, bench::buildUnit, TARGET_X86_64); }
void DecompileX86_64Deep(benchmark::State& state) {
    decompileUnit(state, true, bench::buildDeepUnit, TARGET_X86_64);
}

BENCHMARK(DecompileASM)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileCSameUnit)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileASMDeep)->Arg(kDeepSmall)->Arg(kDeepLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileCDeep)->Arg(kDeepSmall)->Arg(kDeepLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(EmitASMAlone)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSameAsmBytes)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileX86_64)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileX86_64Deep)->Arg(kDeepSmall)->Arg(kDeepLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    auto ratios = bench::scaling({"DecompileASM", "DecompileCSameUnit"}, kSmall, kLarge);
    for (long n : {kSmall, kLarge})
        ratios.push_back({"assembly / C on the same unit at " + std::to_string(n),
                          "DecompileASM/" + std::to_string(n), "DecompileCSameUnit/" + std::to_string(n)});
    ratios.push_back({"assembly text: decompile / writing the same bytes at " + std::to_string(kLarge),
                      "DecompileASM/" + std::to_string(kLarge), "WriteSameAsmBytes/" + std::to_string(kLarge)});
    for (const auto& r : bench::scaling({"EmitASMAlone"}, kSmall, kLarge)) ratios.push_back(r);
    ratios.push_back({"assembly text: emitter alone / writing the same bytes at " + std::to_string(kLarge),
                      "EmitASMAlone/" + std::to_string(kLarge), "WriteSameAsmBytes/" + std::to_string(kLarge)});
    for (const auto& r : bench::scaling({"DecompileASMDeep", "DecompileCDeep"}, kDeepSmall, kDeepLarge))
        ratios.push_back(r);
    for (long n : {kDeepSmall, kDeepLarge})
        ratios.push_back({"assembly / C on the spilling unit at " + std::to_string(n),
                          "DecompileASMDeep/" + std::to_string(n), "DecompileCDeep/" + std::to_string(n)});
    for (const auto& r : bench::scaling({"DecompileX86_64"}, kSmall, kLarge)) ratios.push_back(r);
    for (const auto& r : bench::scaling({"DecompileX86_64Deep"}, kDeepSmall, kDeepLarge)) ratios.push_back(r);
    for (long n : {kSmall, kLarge})
        ratios.push_back({"x86-64 / C on the same unit at " + std::to_string(n),
                          "DecompileX86_64/" + std::to_string(n), "DecompileCSameUnit/" + std::to_string(n)});
    for (long n : {kDeepSmall, kDeepLarge})
        ratios.push_back({"x86-64 / C on the deep unit at " + std::to_string(n),
                          "DecompileX86_64Deep/" + std::to_string(n), "DecompileCDeep/" + std::to_string(n)});
    return bench::runWithRatios(argc, argv, ratios);
}

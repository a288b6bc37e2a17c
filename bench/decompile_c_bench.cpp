// Emitting C costs the same per statement for a million statements as for
// ten thousand, and the text costs a bounded factor more than merely writing
// its bytes to the same kind of stream: through decompile (with its checks)
// and through the emitter alone.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "BenchRatios.h"
#include "BenchUnits.h"
#include "BenchWrites.h"
#include "VornICR.h"

using namespace ICR;
using bench::buildUnit;

namespace {

constexpr long kSmall = 10000;
constexpr long kLarge = 1000000;
// Counts what it is given and keeps nothing: the emitter's own cost,
// without the growth of a string buffer.
class CountingBuf : public std::streambuf {
public:
    size_t bytes = 0;

protected:
    int overflow(int c) override {
        ++bytes;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += static_cast<size_t>(n);
        return n;
    }
};

// Decompiles a freshly built unit of state.range(0) statements per
// iteration; the build is not timed. `Stream` is where the code goes.
template <class Stream>
void decompileInto(benchmark::State& state) {
    long n = state.range(0);
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ICR_file unit(true, false, true);
        buildUnit(unit, n);
        Stream code, protos;
        state.ResumeTiming();
        unit.decompile(code.stream(), protos.stream());
        bytes += code.size();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(bytes);
}

struct StringStream {
    std::ostringstream out;
    std::ostream& stream() { return out; }
    int64_t size() { return static_cast<int64_t>(out.tellp()); }
};

struct NullStream {
    CountingBuf buf;
    std::ostream out{&buf};
    std::ostream& stream() { return out; }
    int64_t size() { return static_cast<int64_t>(buf.bytes); }
};

void DecompileC(benchmark::State& state) { decompileInto<StringStream>(state); }
void DecompileCToNullStream(benchmark::State& state) { decompileInto<NullStream>(state); }

void WriteSameBytes(benchmark::State& state) { bench::writeSameBytes(state, false); }
void EmitCAlone(benchmark::State& state) { bench::emitAloneBenchmark(state, false); }

BENCHMARK(DecompileC)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(DecompileCToNullStream)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(EmitCAlone)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSameBytes)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    auto ratios = bench::scaling({"DecompileC", "DecompileCToNullStream", "EmitCAlone"}, kSmall, kLarge);
    ratios.push_back({"C text: decompile / writing the same bytes at " + std::to_string(kLarge),
                      "DecompileC/" + std::to_string(kLarge), "WriteSameBytes/" + std::to_string(kLarge)});
    ratios.push_back({"C text: emitter alone / writing the same bytes at " + std::to_string(kLarge),
                      "EmitCAlone/" + std::to_string(kLarge), "WriteSameBytes/" + std::to_string(kLarge)});
    return bench::runWithRatios(argc, argv, ratios);
}

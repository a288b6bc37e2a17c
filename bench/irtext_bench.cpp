// Reading and printing IR text: cost per statement of a 1,000,000-statement
// text against a 10,000-statement one (both should scale linearly), and
// the reading speed in MB/s.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "BenchRatios.h"
#include "VornICR.h"

namespace {

using namespace ICR;

constexpr long kSmall = 10000;
constexpr long kLarge = 1000000;
// Statements per subprogram and per label: a realistic shape for a front
// end's output, with several subprograms in the large text.
constexpr long kPerSubprog = 5000;
constexpr long kPerLabel = 10;

// A unit of `n` statements: loops over temporaries, memory and calls.
std::string makeText(long n) {
    std::string t = "(unit gcc\n    (call-prototype INT_S \"printf\" POINTER INT_S)\n    (global ng0 STRINGLIT_REF \"%d\\n\")\n";
    for (long done = 0, sp = 0; done < n; ++sp) {
        long count = std::min(kPerSubprog, n - done);
        long labels = (count + kPerLabel - 1) / kPerLabel;
        t += "    (SUBPROG \"f" + std::to_string(sp) + "\" INT_S\n        (temp t0 INT_S RETURN_TEMP)\n";
        t += "        (temp t1 INT_S ARGUMENT_TEMP)\n        (temp t2 INT_S)\n        (buffer t3 64)\n";
        for (long l = 0; l < labels; ++l) {
            t += l == 0 ? "        (LABEL L0 PROLOGUE_LABEL" : "        (LABEL L" + std::to_string(l + 1);
            for (long s = 0; s < kPerLabel && done < n; ++s, ++done) {
                bool last = s == kPerLabel - 1 || done + 1 == n;
                switch (last ? 4 : s % 4) {
                case 0: t += "\n            (MOVE t2 (BINOP INT_S PLUS t1 (CONST INT_S " + std::to_string(s) + ")))"; break;
                case 1: t += "\n            (MOVE (MEM INT_S (BINOP POINTER PLUS t3 (CONST INT_S 4))) t2)"; break;
                case 2: t += "\n            (EXP (CALL INT_S \"printf\" ng0 t2))"; break;
                case 3: t += "\n            (MOVE t0 (UNOP INT_S NEG (MEM INT_S t3)))"; break;
                default:
                    t += "\n            (CJUMP LT t2 (CONST INT_S 100) L" + std::to_string(l + 2 < labels + 1 ? l + 2 : 1) + " L1)";
                }
            }
            t += ")\n";
        }
        t += "        (LABEL L1 EPILOGUE_LABEL))\n";
    }
    return t + ")\n";
}

const std::string& textOf(long n) {
    static std::map<long, std::string> texts;
    auto it = texts.find(n);
    if (it == texts.end()) it = texts.emplace(n, makeText(n)).first;
    return it->second;
}

std::unique_ptr<ICR_file> readUnit(const std::string& text) {
    std::vector<TextDiagnostic> diags;
    auto unit = TextReader::read(text, "bench.icr", diags);
    if (!unit) throw std::runtime_error(diags.empty() ? "no unit" : diags[0].text());
    return unit;
}

void Read(benchmark::State& state) {
    const std::string& text = textOf(state.range(0));
    // One untimed read first: the arena's blocks and the heap are then
    // warm, as they are for every read of a long-running front end.
    MemMgr::init();
    readUnit(text);
    for (auto _ : state) {
        MemMgr::init();
        auto unit = readUnit(text);
        benchmark::DoNotOptimize(unit.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void Print(benchmark::State& state) {
    MemMgr::init();
    auto unit = readUnit(textOf(state.range(0)));
    // Counts what is printed and keeps none of it, so that growing a result
    // string is not part of the figure.
    struct CountingBuf : std::streambuf {
        size_t bytes = 0;
        std::streamsize xsputn(const char*, std::streamsize n) override { bytes += n; return n; }
        int overflow(int c) override { ++bytes; return c; }
    } sink;
    std::ostream out(&sink);
    for (auto _ : state) TextPrinter::print(*unit, out);
    benchmark::DoNotOptimize(sink.bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(Read)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(Print)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, bench::scaling({"Read", "Print"}, kSmall, kLarge));
}

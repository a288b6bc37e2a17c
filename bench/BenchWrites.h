// The emitter benchmarks' baseline: the text the emitter writes for the
// benchmark unit, written again line by line to a fresh string stream, as
// cheap as producing those bytes can be.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchUnits.h"
#include "VornICR.h"

namespace bench {

// The unit's code text in the given mode (the emitter's notes on standard
// output are kept out of the benchmark's report).
inline std::string emittedText(long n, bool asmMode) {
    ICR::ICR_file unit(true, asmMode, true);
    buildUnit(unit, n);
    std::ostringstream code, protos, notes;
    std::streambuf* saved = std::cout.rdbuf(notes.rdbuf());
    unit.decompile(code, protos);
    std::cout.rdbuf(saved);
    return code.str();
}

inline void writeSameBytes(benchmark::State& state, bool asmMode) {
    long n = state.range(0);
    std::string text = emittedText(n, asmMode);
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.emplace_back(at, end - at);
        at = end;
    }
    for (auto _ : state) {
        std::ostringstream out;
        for (const auto& l : lines) out.write(text.data() + l.first, l.second);
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace bench

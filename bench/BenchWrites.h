// The emitter benchmarks' baseline: the text the emitter writes for the
// benchmark unit, written again to a fresh string stream (the kind the
// emitter benchmarks write to, growing the same way) one write per line, as
// a writer that has each line ready would hand it over; finding the lines is
// not timed. It costs the stream's growth and copying plus one call per
// line. (The emitters themselves hand the stream 64 KiB chunks.)
//
// Beside it, the emitter alone: what decompile does once its checks passed
// (the Verifier, and for assembly flatten and the support check), on a unit
// that passed them.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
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

// The unit's text through the emitter alone, without the prototypes (the
// benchmark unit declares two functions) that decompile writes too; the
// emitter's notes on standard output go to `notes`.
inline void emitAlone(ICR::ICR_file& unit, std::ostream& code, std::ostream& notes) {
    using namespace ICR;
    OutputOptions options = unit.outputOptions();
    std::unique_ptr<DecompileBase> emitter;
    if (options.language == ASM_OUTPUT) emitter = std::make_unique<DecompileASM>(code, options);
    else emitter = std::make_unique<DecompileC>(code, options);
    std::streambuf* saved = std::cout.rdbuf(notes.rdbuf());
    emitter->beginUnit(unit, true);
    for (NAME* n : unit.getGlobalNames()) emitter->emitData(n);
    for (SUBPROG* s : unit.getSubprogs()) emitter->decompileSubprog(s);
    emitter->endUnit();
    emitter->flushText();
    std::cout.rdbuf(saved);
}

// Emits a freshly built unit of state.range(0) statements per iteration
// with the emitter alone; building, verifying (and for assembly flattening)
// the unit is not timed.
inline void emitAloneBenchmark(benchmark::State& state, bool asmMode) {
    long n = state.range(0);
    int64_t bytes = 0;
    std::ostringstream notes;
    for (auto _ : state) {
        state.PauseTiming();
        ICR::ICR_file unit(true, asmMode, true);
        buildUnit(unit, n);
        bool ready = asmMode ? unit.flatten() : unit.verifyFor("benchmark");
        if (!ready) state.SkipWithError("the benchmark unit is not valid");
        std::ostringstream code;
        state.ResumeTiming();
        emitAlone(unit, code, notes);
        bytes += static_cast<int64_t>(code.tellp());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(bytes);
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

// Scale without cliffs: every walker and pass over the shapes that generated
// code produces (many assignments to one temporary, thousands of live
// temporaries, a deep expression, a long SEQ chain), each at two sizes a
// factor of ten apart. Printed per item: time, and the memory the item left
// in use (arena and heap: annotations, output) per unit of size; then, per item, the
// cost per unit of size at the large size over the small one (1.0 is
// linear), and the item's cost over a bare walk of the same unit.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "../tests/support/ScaleShapes.h"
#include "VornICR.h"
#include "passes/PassRegistry.h"
#include "text/TextPrinter.h"

using namespace ICR;

namespace {

struct Shape {
    const char* name;
    long small;
    std::function<SUBPROG*(ICR_file&, long)> build;
};

const Shape kShapes[] = {
    {"many_defs", 2000, scale::oneTempManyDefs},
    {"many_live", 300, scale::manyLive},
    {"deep_expr", 1000, scale::deepExpr},
    {"seq_chain", 20000, scale::longChain},
};

// Counts the nodes of the subprogram through the default traversal: what
// any walk of the unit costs in memory traffic alone.
struct BareWalk : AllVisitor {
    explicit BareWalk(SUBPROG* s) : AllVisitor(nullptr) { s->accept(this); }
    void visit(BINOP* n) override { ++nodes, AllVisitor::visit(n); }
    void visit(MOVE* n) override { ++nodes, AllVisitor::visit(n); }
    long nodes = 0;
};

struct Item {
    std::string name;
    bool asmMode;
    std::function<void(ICR_file&, SUBPROG*)> run;
};

void emit(ICR_file& unit) {
    std::ostringstream code, protos;
    unit.decompile(code, protos);
    benchmark::DoNotOptimize(code.str().size());
}

std::vector<Item> items() {
    std::vector<Item> all = {
        {"walk", false, [](ICR_file&, SUBPROG* s) { benchmark::DoNotOptimize(BareWalk(s).nodes); }},
        {"verify", false, [](ICR_file& u, SUBPROG*) { benchmark::DoNotOptimize(Verifier(u).isValid()); }},
        {"flatten", false, [](ICR_file& u, SUBPROG*) { u.flatten(); }},
        {"c", false, [](ICR_file& u, SUBPROG*) { emit(u); }},
        {"asm", true, [](ICR_file& u, SUBPROG*) { u.flatten(), emit(u); }},
        {"dot", false, [](ICR_file& u, SUBPROG*) { std::ostringstream o; u.dumpDot(o); }},
        {"text", false, [](ICR_file& u, SUBPROG*) { benchmark::DoNotOptimize(TextPrinter::toString(u).size()); }},
    };
    for (const std::string& pass : passNames())
        all.push_back({pass, false, [pass](ICR_file&, SUBPROG* s) { runPassByName(pass, s); }});
    return all;
}

// Arena bytes handed out plus heap bytes in use. The arena keeps its
// blocks across rewinds, so the heap alone would not see what nodes and
// annotations take.
size_t memoryInUse() { return mallinfo2().uordblks + MemMgr::getMemoryUsage(); }

void runItem(benchmark::State& state, const Shape& shape, const Item& item) {
    const long n = state.range(0);
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* unit = new ICR_file(true, item.asmMode, true);
        SUBPROG* s = shape.build(*unit, n);
        const size_t before = memoryInUse();
        state.ResumeTiming();
        item.run(*unit, s);
        state.PauseTiming();
        const size_t after = memoryInUse();
        grown += after > before ? static_cast<double>(after - before) : 0.0;
        delete unit;
        MemMgr::init();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["mem_B_per_item"] = grown / static_cast<double>(state.iterations() * n);
}

std::string runName(const Shape& shape, const std::string& item, long n) {
    return std::string(shape.name) + "/" + item + "/" + std::to_string(n);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<bench::Ratio> ratios;
    static const std::vector<Item> all = items();
    for (const Shape& shape : kShapes) {
        for (const Item& item : all) {
            const std::string base = std::string(shape.name) + "/" + item.name;
            benchmark::RegisterBenchmark(base.c_str(), [&shape, &item](benchmark::State& st) { runItem(st, shape, item); })
                ->Arg(shape.small)
                ->Arg(shape.small * 10)
                ->Unit(benchmark::kMillisecond);
            const long large = shape.small * 10;
            ratios.push_back({base + ": per item at " + std::to_string(large) + " / at " + std::to_string(shape.small),
                              runName(shape, item.name, large), runName(shape, item.name, shape.small)});
            if (item.name != "walk")
                ratios.push_back({base + ": per item / bare walk, at " + std::to_string(large),
                                  runName(shape, item.name, large), runName(shape, "walk", large)});
        }
    }
    bench::RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

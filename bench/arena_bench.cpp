// The arena against the global heap for small objects, and the arena bytes
// each node class takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchRatios.h"
#include "VornICR.h"

using namespace ICR;

namespace {

constexpr int kObjects = 10000;
const size_t kSizes[] = {16, 24, 32, 48, 64};

void ArenaAllocate(benchmark::State& state) {
    MemMgr::init();
    for (auto _ : state) {
        MemMgr::init();
        for (int i = 0; i < kObjects; ++i)
            benchmark::DoNotOptimize(MemMgr::allocate(kSizes[i % 5]));
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(ArenaAllocate);

// The heap's fair cost includes giving the memory back.
void HeapNewDelete(benchmark::State& state) {
    std::vector<void*> objects(kObjects);
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            objects[i] = ::operator new(kSizes[i % 5]);
            benchmark::DoNotOptimize(objects[i]);
        }
        for (int i = 0; i < kObjects; ++i) ::operator delete(objects[i]);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(HeapNewDelete);

// A node takes its object size rounded up to the arena's alignment; the
// containers inside LABEL, SUBPROG, CALL and NAME draw more as they grow.
unsigned arenaBytes(size_t size) {
    MemMgr::init();
    MemMgr::allocate(size);
    return MemMgr::getMemoryUsage();
}

void printNodeSizes() {
    struct Row { const char* name; size_t size; };
    const Row rows[] = {
        {"BINOP", sizeof(BINOP)}, {"UNOP", sizeof(UNOP)}, {"TEMP", sizeof(TEMP)},
        {"BUF_TEMP", sizeof(BUF_TEMP)}, {"CALL", sizeof(CALL)}, {"CONST", sizeof(CONST)},
        {"NAME", sizeof(NAME)}, {"MEM", sizeof(MEM)}, {"CJUMP", sizeof(CJUMP)},
        {"JUMP", sizeof(JUMP)}, {"EXP", sizeof(EXP)}, {"MOVE", sizeof(MOVE)},
        {"SEQ", sizeof(SEQ)}, {"NOP", sizeof(NOP)}, {"LABEL", sizeof(LABEL)},
        {"SUBPROG", sizeof(SUBPROG)}};
    std::printf("\n%-10s %s\n", "node", "arena bytes");
    for (const Row& r : rows) std::printf("%-10s %u\n", r.name, arenaBytes(r.size));
    MemMgr::init();
}

} // namespace

int main(int argc, char** argv) {
    int status = bench::runWithRatios(
        argc, argv, {{"heap new/delete against arena allocate", "HeapNewDelete", "ArenaAllocate"}});
    printNodeSizes();
    return status;
}

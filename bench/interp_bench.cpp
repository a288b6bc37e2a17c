// The interpreter's speed: IR statements executed per second on a sieve,
// an insertion sort and recursive fibonacci, against the same units emitted
// as C and compiled by gcc -O0 (counted in the same statements, so the
// ratio is how many times slower the interpreter is).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "BenchRatios.h"
#include "VornICR.h"
#include "interp/Interpreter.h"

namespace {

using namespace ICR;

// Three subprograms in IR text. "sieve" keeps one byte per number in an 8192-byte buffer and
// returns how many primes lie below its argument. "sort" fills a 4096-byte buffer with 4-byte
// pseudo-random values from 0 to 32767, insertion-sorts them and returns the smallest. "fib"
// recurses twice per call and uses no buffer. Neither loop that fills a buffer checks its bounds,
// so an argument above 8192 for "sieve" or 1024 for "sort" writes past the end.
const char* const kUnit = R"((unit gcc
  (SUBPROG "sieve" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP) (buffer t2 8192)
      (temp t3 INT_S) (temp t4 INT_S)
    (LABEL L0 PROLOGUE_LABEL (MOVE t3 (CONST INT_S 0)) (JUMP L2))
    (LABEL L1 EPILOGUE_LABEL)
    (LABEL L2 (CJUMP LT t3 t1 L3 L4))
    (LABEL L3 (MOVE (MEM CHAR_U (BINOP POINTER PLUS t2 t3)) (CONST CHAR_U 1))
              (MOVE t3 (BINOP INT_S PLUS t3 (CONST INT_S 1))) (JUMP L2))
    (LABEL L4 (MOVE t0 (CONST INT_S 0)) (MOVE t3 (CONST INT_S 2)) (JUMP L5))
    (LABEL L5 (CJUMP LT t3 t1 L6 L1))
    (LABEL L6 (CJUMP EQ (MEM CHAR_U (BINOP POINTER PLUS t2 t3)) (CONST INT_S 0) L9 L7))
    (LABEL L7 (MOVE t0 (BINOP INT_S PLUS t0 (CONST INT_S 1))) (MOVE t4 (BINOP INT_S PLUS t3 t3)) (JUMP L8))
    (LABEL L8 (CJUMP LT t4 t1 L10 L9))
    (LABEL L10 (MOVE (MEM CHAR_U (BINOP POINTER PLUS t2 t4)) (CONST CHAR_U 0))
               (MOVE t4 (BINOP INT_S PLUS t4 t3)) (JUMP L8))
    (LABEL L9 (MOVE t3 (BINOP INT_S PLUS t3 (CONST INT_S 1))) (JUMP L5)))
  (SUBPROG "sort" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP) (buffer t2 4096)
      (temp t3 INT_S) (temp t4 INT_S) (temp t6 INT_S) (temp t7 INT_S)
    (LABEL L0 PROLOGUE_LABEL (MOVE t6 (CONST INT_S 12345)) (MOVE t3 (CONST INT_S 0)) (JUMP L2))
    (LABEL L1 EPILOGUE_LABEL)
    (LABEL L2 (CJUMP LT t3 t1 L3 L4))
    (LABEL L3 (MOVE t6 (BINOP INT_S PLUS (BINOP INT_S MUL t6 (CONST INT_S 1103515245)) (CONST INT_S 12345)))
              (MOVE (MEM INT_S (BINOP POINTER PLUS t2 (BINOP INT_S MUL t3 (CONST INT_S 4))))
                    (BINOP INT_S BITWISE_AND (BINOP INT_S RSHIFT t6 (CONST INT_S 16)) (CONST INT_S 32767)))
              (MOVE t3 (BINOP INT_S PLUS t3 (CONST INT_S 1))) (JUMP L2))
    (LABEL L4 (MOVE t3 (CONST INT_S 1)) (JUMP L5))
    (LABEL L5 (CJUMP LT t3 t1 L6 L9))
    (LABEL L6 (MOVE t7 (MEM INT_S (BINOP POINTER PLUS t2 (BINOP INT_S MUL t3 (CONST INT_S 4)))))
              (MOVE t4 (BINOP INT_S MINUS t3 (CONST INT_S 1))) (JUMP L7))
    (LABEL L7 (CJUMP GE t4 (CONST INT_S 0) L8 L10))
    (LABEL L8 (CJUMP GT (MEM INT_S (BINOP POINTER PLUS t2 (BINOP INT_S MUL t4 (CONST INT_S 4)))) t7 L11 L10))
    (LABEL L11 (MOVE (MEM INT_S (BINOP POINTER PLUS t2 (BINOP INT_S MUL (BINOP INT_S PLUS t4 (CONST INT_S 1)) (CONST INT_S 4))))
                     (MEM INT_S (BINOP POINTER PLUS t2 (BINOP INT_S MUL t4 (CONST INT_S 4)))))
               (MOVE t4 (BINOP INT_S MINUS t4 (CONST INT_S 1))) (JUMP L7))
    (LABEL L10 (MOVE (MEM INT_S (BINOP POINTER PLUS t2 (BINOP INT_S MUL (BINOP INT_S PLUS t4 (CONST INT_S 1)) (CONST INT_S 4)))) t7)
               (MOVE t3 (BINOP INT_S PLUS t3 (CONST INT_S 1))) (JUMP L5))
    (LABEL L9 (MOVE t0 (MEM INT_S t2)) (JUMP L1)))
  (SUBPROG "fib" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)
    (LABEL L0 PROLOGUE_LABEL (CJUMP LT t1 (CONST INT_S 2) L2 L3))
    (LABEL L1 EPILOGUE_LABEL)
    (LABEL L2 (MOVE t0 t1) (JUMP L1))
    (LABEL L3 (MOVE t0 (BINOP INT_S PLUS (CALL INT_S "fib" (BINOP INT_S MINUS t1 (CONST INT_S 1)))
                                        (CALL INT_S "fib" (BINOP INT_S MINUS t1 (CONST INT_S 2))))) (JUMP L1))))
)";

// The name serves as the subprogram to interpret, the symbol looked up in the shared object and
// the tail of both benchmark names, so it must match a SUBPROG in kUnit exactly.
struct Program {
    const char* name;
    int argument;
};
// Arguments stay within the buffers: 8000 flags of 8192 bytes, and 1000 values * 4 = 4000 of 4096
// bytes. fib(22) makes 57313 calls, so call overhead dominates it.
const Program kPrograms[] = {{"sieve", 8000}, {"sort", 1000}, {"fib", 22}};

// Rewinds the arena before parsing, so nodes of a unit read earlier must no longer be in use. The
// text is fixed, so a parse failure ends the program.
std::unique_ptr<ICR_file> readUnit() {
    std::vector<TextDiagnostic> diagnostics;
    MemMgr::init();
    auto unit = TextReader::read(kUnit, "bench.icr", diagnostics);
    if (!unit) std::abort();
    return unit;
}

// The unit as C, compiled by gcc -O0 into a shared object; emitted first,
// since emission rewinds the arena.
void* compiledUnit() {
    // The static initializer runs gcc once per process. The handle is never closed, which keeps
    // the function pointers taken from it valid.
    static void* handle = [] {
        auto unit = readUnit();
        unit->flatten();
        std::ostringstream code, protos;
        code << "typedef long long int64;\ntypedef unsigned long long uint64;\n";
        unit->decompile(code, protos);
        // The process id keeps two concurrent runs from overwriting each other's files.
        std::string dir = "/tmp/interp_bench_" + std::to_string(getpid());
        std::string source = dir + ".c", object = dir + ".so";
        std::ofstream(source) << code.str();
        // -fwrapv is needed because the generator in "sort" overflows int: already 12345 *
        // 1103515245 is far beyond 32 bits, and the IR's wrapped result must not become undefined
        // behaviour in C.
        std::string command = "gcc -O0 -fwrapv -w -shared -fPIC -o " + object + " " + source;
        if (std::system(command.c_str()) != 0) std::abort();
        void* h = dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
        // Once loaded, the object stays mapped, so its file can go.
        std::remove(source.c_str());
        std::remove(object.c_str());
        return h;
    }();
    return handle;
}

Interpreter& interpreter() {
    // Must stay ahead of the unit below: the first call to compiledUnit rewinds the arena, which
    // would destroy the nodes the interpreter walks. Later calls only return the handle.
    static void* compiled = compiledUnit();
    static auto unit = readUnit();
    // Declared after the unit it is built on, so it is also destroyed before it.
    static Interpreter interp(*unit);
    (void)compiled;
    return interp;
}

// One untimed interpreted run gives the statement count that compiled calls are credited with.
uint64_t stepsOf(const Program& p) {
    return interpreter().run(p.name, {InterpValue::integer(INT_S, p.argument)}).steps;
}

// Counts executed IR statements as items, so items_per_second is statements per second. The first
// call to interpreter() also compiles the C, but that happens before the timed loop.
void BM_Interpreter(benchmark::State& state, const Program& p) {
    Interpreter& interp = interpreter();
    uint64_t steps = 0;
    for (auto _ : state) {
        InterpOutcome r = interp.run(p.name, {InterpValue::integer(INT_S, p.argument)});
        if (!r.ok) state.SkipWithError(r.error.c_str());
        steps += r.steps;
        benchmark::DoNotOptimize(r.value.i);
    }
    state.SetItemsProcessed(static_cast<int64_t>(steps));
}

void BM_GccO0(benchmark::State& state, const Program& p) {
    uint64_t steps = stepsOf(p);
    // Each subprogram takes one INT_S and returns INT_S, hence int (*)(int).
    auto fn = reinterpret_cast<int (*)(int)>(dlsym(compiledUnit(), p.name));
    if (!fn) {
        state.SkipWithError("gcc -O0 build missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(fn(p.argument));
    // Compiled code counts no statements itself, so each call is credited with the interpreter's
    // count: at 1000 steps, 500 calls report 500000 items.
    state.SetItemsProcessed(static_cast<int64_t>(steps * state.iterations()));
}

// Exists for its initializer, which registers both benchmarks of each program before main runs.
const int kRegistered = [] {
    for (const Program& p : kPrograms) {
        benchmark::RegisterBenchmark((std::string("interpreter/") + p.name).c_str(), BM_Interpreter, p);
        benchmark::RegisterBenchmark((std::string("gcc-O0/") + p.name).c_str(), BM_GccO0, p);
    }
    return 0;
}();

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    // These names must equal the registered ones, or the reporter silently drops the row. At 50 ns
    // per interpreted statement against 1 ns compiled, the row shows 50.00.
    for (const Program& p : kPrograms)
        ratios.push_back({std::string("interpreter / gcc -O0, ") + p.name, std::string("interpreter/") + p.name,
                          std::string("gcc-O0/") + p.name});
    return bench::runWithRatios(argc, argv, ratios);
}

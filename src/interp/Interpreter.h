// Runs a compilation unit without a toolchain, with the meaning its C text
// gives every node (docs/interpreter.md). External C functions are called
// through libffi, and the unit's subprograms get native entry points, so C
// code and the interpreted program share one address space.
//
// Whatever C leaves undefined (division by zero, an out-of-width shift, a
// read of a temporary never set, an access outside the program's own
// buffers, a call of an unknown function or with the wrong number of
// arguments) is reported instead of executed, naming the subprogram, the
// label and the statement, with a short backtrace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../ir/Export.h"
#include "../ir/ICR_file.h"

namespace ICR {

// One value passed to or returned from the interpreted program. A POINTER
// is a host address.
struct VORNICR_API InterpValue {
    DataType type = VOID;
    union {
        int64_t i;
        uint64_t u;
        double d;
        void* p;
    };
    InterpValue() : u(0) {}
    static InterpValue integer(DataType t, int64_t v);
    static InterpValue floating(DataType t, double v);
    static InterpValue pointer(void* p);
};

struct InterpOptions {
    // Statements executed before a run is stopped; 0: no limit.
    uint64_t maxSteps = 0;
    // Nested calls of interpreted subprograms.
    unsigned maxDepth = 10000;
    // Bytes of the interpreted stack (buffers, alloca) and its temporaries.
    size_t stackBytes = 64u << 20;
    // Where a node stands in the source of the unit ("FILE:LINE:COL"), or
    // an empty text; used in the messages of undefined behaviour.
    std::function<std::string(const TreeBase*)> where;
    // Looks up a symbol the unit uses but does not define (a C function or
    // external data) before the process's global symbols are searched: one
    // of a shared object loaded for this unit alone, for instance. May be
    // empty; null when it does not know the name.
    std::function<void*(const std::string&)> findSymbol;
};

struct InterpOutcome {
    bool ok = false;
    std::string error; // the report of what stopped the run, when !ok
    InterpValue value; // the entry subprogram's return value
    uint64_t steps = 0; // statements executed
};

class Machine;

class VORNICR_API Interpreter {
public:
    // Prepares every subprogram and the unit's data; the unit must stay
    // alive and unchanged while the interpreter is used.
    explicit Interpreter(const ICR_file& unit, InterpOptions options = InterpOptions());
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Whether preparing succeeded; otherwise why not (a node with no
    // meaning in C, for instance).
    bool isReady() const;
    const std::string& prepareError() const;

    // Runs subprogram `entry` with one argument per argument temporary,
    // each converted to that temporary's type as a C call would.
    InterpOutcome run(const std::string& entry, const std::vector<InterpValue>& args);
    // Runs `main`; when it takes (INT_S, POINTER) it gets argc and argv
    // made from `argv` (argv[0] first).
    InterpOutcome runMain(const std::vector<std::string>& argv);

    // A C function pointer that runs subprogram `name` in this interpreter,
    // or null when the unit has none of that name. A call through it that
    // meets undefined behaviour throws InterpTrap.
    void* nativeEntry(const std::string& name);

private:
    std::unique_ptr<Machine> machine;
};

// What a native entry throws when the interpreted code stops; its text is
// the same report as InterpOutcome::error.
struct VORNICR_API InterpTrap {
    std::string report;
};

} // namespace ICR

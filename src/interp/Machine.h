// The interpreter's state: the pre-resolved subprograms, the program's
// memory, the stack of temporaries and the counters that limits apply to.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "InterpCode.h"
#include "InterpMemory.h"
#include "LowHeap.h"
#include "Interpreter.h"

namespace ICR {
namespace interp {

// Prepares the body of one subprogram (InterpCompile.cpp).
void compileSubprog(Machine& m, SubprogCode& code);

// Thrown while preparing: a node that has no meaning in C.
struct PrepareError {
    const TreeBase* node;
    std::string message;
};

} // namespace interp

class Machine {
public:
    Machine(const ICR_file& unit, InterpOptions options);
    ~Machine();

    bool ready = false;
    std::string prepareError;

    InterpOutcome run(const std::string& entry, const std::vector<InterpValue>& args);
    InterpOutcome runMain(const std::vector<std::string>& argv);
    void* nativeEntry(const std::string& name);
    // Bytes a value of type t takes in the program's memory: a POINTER
    // takes the unit's target's pointer size.
    unsigned sizeInMemory(DataType t) const;
    // The address of a C function or external object, or null.
    void* externalSymbol(const std::string& name) const;

    // Used by the evaluation functions (InterpEval.cpp, InterpCalls.cpp).
    interp::Value callSite(const interp::XNode& n, interp::Frame& caller);
    interp::Value invoke(const interp::SubprogCode& code, const interp::Value* args, interp::Frame* caller);
    // Stops the run: `node` (or the statement of `f`) is where.
    [[noreturn]] void trap(const interp::Frame& f, const TreeBase* node, const std::string& message);
    interp::InterpMemory memory;
    interp::LowHeap heap;
    uint64_t steps = 0;
    uint64_t maxSteps;

private:
    friend struct Compiler;
    void prepare();
    void layOutData();
    void fillData();
    void makeEntries();
    void releaseEntries();
    char* nameStorage(NAME* n);
    std::string describe(const interp::Frame& f, const TreeBase* node) const;
    std::string placeOf(const interp::Frame& f) const;
    interp::Value callNative(interp::CallSite& site, void* fn, const interp::Value* args, interp::Frame& f);
    interp::Value callAlloca(const interp::XNode& n, interp::Value size, interp::Frame& f);
    // A builtin's result; false when C's own function is to be called.
    bool callBuiltin(const interp::XNode& n, const interp::Value* args, interp::Frame& f, interp::Value& result);
    interp::SubprogCode* codeAt(uint64_t address) const;
    InterpOutcome finish(const std::function<InterpValue()>& body);

    const ICR_file& unit;
    InterpOptions options;
    std::deque<interp::SubprogCode> codes;
    std::unordered_map<std::string, interp::SubprogCode*> byName;
    std::unordered_map<uint64_t, interp::SubprogCode*> byEntry;
    std::unordered_map<const NAME*, char*> storage;
    std::deque<interp::XNode> nodes;
    std::deque<interp::CallSite> sites;
    char* trampolines = nullptr;
    size_t trampolineBytes = 0;
    std::unique_ptr<interp::Value[]> valueStack;
    std::unique_ptr<uint8_t[]> setStack;
    size_t valueCapacity = 0;
    size_t valueTop = 0;
    unsigned depth = 0;
    interp::Frame* top = nullptr;
};

} // namespace ICR

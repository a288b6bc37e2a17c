/*
 * Forwards the public interface to a Machine held by pointer, which keeps that class out of the
 * header. The three value factories set the type tag and the union member that goes with it.
 */
#include "Interpreter.h"

#include "Machine.h"

namespace ICR {

InterpValue InterpValue::integer(DataType t, int64_t v) {
    InterpValue x;
    x.type = t;
    x.i = v;
    return x;
}

InterpValue InterpValue::floating(DataType t, double v) {
    InterpValue x;
    x.type = t;
    x.d = v;
    return x;
}

InterpValue InterpValue::pointer(void* p) {
    InterpValue x;
    x.type = POINTER;
    x.p = p;
    return x;
}

Interpreter::Interpreter(const ICR_file& unit, InterpOptions options)
    : machine(new Machine(unit, std::move(options))) {}

// Defined here because unique_ptr can only delete a Machine where its type is complete.
Interpreter::~Interpreter() = default;

bool Interpreter::isReady() const { return machine->ready; }

const std::string& Interpreter::prepareError() const { return machine->prepareError; }

InterpOutcome Interpreter::run(const std::string& entry, const std::vector<InterpValue>& args) {
    return machine->run(entry, args);
}

InterpOutcome Interpreter::runMain(const std::vector<std::string>& argv) { return machine->runMain(argv); }

// After a failed preparation the answer is null, without asking the machine.
void* Interpreter::nativeEntry(const std::string& name) { return machine->ready ? machine->nativeEntry(name) : nullptr; }

} // namespace ICR

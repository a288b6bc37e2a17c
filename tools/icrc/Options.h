// The command line of icrc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ir/Target.h"

namespace icrc {

enum class EmitKind { C, CAsmBlocks, Asm, Ascii, Dot, Ir };

// The largest input read unless --max-input says otherwise: far above any
// real unit, low enough that an endless source is refused long before
// memory runs out.
constexpr std::uint64_t kDefaultMaxInput = std::uint64_t(256) << 20;

// Emit an output (the default), run the unit in the interpreter, or run it
// along every path the machine can build and compare.
enum class Mode { Emit, Run, Check };

struct Options {
    EmitKind emit = EmitKind::C;
    // --target: the machine the unit is built for; without it, the text's.
    ICR::Target target = ICR::TARGET_I386;
    bool targetGiven = false;
    std::string input = "-";
    std::string output;  // empty: standard output
    std::string protos;  // empty: the prototype stream is dropped
    bool prelude = false;
    bool flatten = true;
    std::vector<std::string> passes;
    std::uint64_t maxInput = kDefaultMaxInput; // bytes
    bool help = false;
    bool version = false;
    // --run and --check.
    Mode mode = Mode::Emit;
    std::string entry;                    // --entry: the subprogram to run
    std::vector<std::string> libraries;   // --lib: shared libraries to load
    std::vector<std::string> programArgs; // after "--"
    std::string maxSteps;                 // --max-steps, as given
    std::string maxDepth;                 // --max-depth, as given
};

// Fills `options` from argv; on bad usage returns false with `error` set.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

const char* emitKindName(EmitKind k);
void printHelp();

} // namespace icrc

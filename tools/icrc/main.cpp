// icrc: reads a compilation unit in IR text and writes it as C, assembly,
// an ASCII or Graphviz dump, or canonical IR text.
#include <cstdio>
#include <iostream>

#include "Emit.h"
#include "Output.h"

#ifndef ICRC_VERSION
#define ICRC_VERSION "unknown"
#endif

namespace {

enum ExitStatus { EXIT_OK = 0, EXIT_BAD_INPUT = 1, EXIT_BAD_USAGE = 2 };

int usageError(const std::string& message) {
    std::cerr << "icrc: error: " << message << "\nicrc: try 'icrc --help'\n";
    return EXIT_BAD_USAGE;
}

int inputError(const std::string& message) {
    std::cerr << "icrc: error: " << message << "\n";
    return EXIT_BAD_INPUT;
}

// Problems of the command line that only this build can judge.
int checkAvailability(const icrc::Options& options) {
    if (!icrc::emitAvailable(options.emit))
        return usageError(std::string("--emit=") + icrc::emitKindName(options.emit) +
                          " is not available in this build of the library");
    if (options.passes.empty()) return EXIT_OK;
    std::string names;
    if (!icrc::passesAvailable(names)) return usageError("--pass is not available in this build of the library");
    for (const std::string& p : options.passes)
        if (!icrc::knownPass(p)) return usageError("unknown pass '" + p + "' (known passes: " + names + ")");
    return EXIT_OK;
}

int writeOutputs(const icrc::Options& options, const std::string& code, const std::string& protos) {
    icrc::PendingFiles files;
    std::string error;
    if (!options.output.empty() && !files.add(options.output, code, error)) return inputError(error);
    if (!options.protos.empty() && !files.add(options.protos, protos, error)) return inputError(error);
    if (!files.commit(error)) return inputError(error);
    if (options.output.empty()) {
        std::cout << code << std::flush;
        if (!std::cout) return inputError("cannot write to standard output");
    }
    return EXIT_OK;
}

} // namespace

int main(int argc, char** argv) {
    icrc::Options options;
    std::string error;
    if (!icrc::parseOptions(argc, argv, options, error)) return usageError(error);
    if (options.help) {
        icrc::printHelp();
        return EXIT_OK;
    }
    if (options.version) {
        std::printf("icrc (VornICR) %s\n", ICRC_VERSION);
        return EXIT_OK;
    }
    if (int status = checkAvailability(options)) return status;

    std::string source;
    if (!icrc::readInput(options.input, source, error)) return inputError(error);
    ICR::TextReadOptions readOptions;
    readOptions.overrideFlags = icrc::emitFixesFlags(options.emit, readOptions.gcc, readOptions.asmMode);
    readOptions.requireAsmTranslatable = options.emit == icrc::EmitKind::Asm;
    std::vector<ICR::TextDiagnostic> diagnostics;
    ICR::MemMgr::init();
    auto unit = ICR::TextReader::read(source, options.input == "-" ? "<stdin>" : options.input, diagnostics,
                                      readOptions);
    if (!unit) {
        for (const auto& d : diagnostics) std::cerr << d.text() << "\n";
        return EXIT_BAD_INPUT;
    }
    std::string code;
    std::string protos;
    if (!icrc::runAndEmit(*unit, options, code, protos)) return inputError("the library refused the unit");
    return writeOutputs(options, code, protos);
}

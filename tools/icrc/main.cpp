// icrc: reads a compilation unit in IR text and writes it as C, assembly,
// an ASCII or Graphviz dump, or canonical IR text.
#include <cstdio>
#include <iostream>
#include <new>

#include "Check.h"
#include "Emit.h"
#include "Input.h"
#include "Output.h"
#include "Run.h"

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

// Passes the command line names must be registered ones.
int checkPasses(const icrc::Options& options) {
    for (const std::string& p : options.passes)
        if (!icrc::knownPass(p))
            return usageError("unknown pass '" + p + "' (known passes: " + icrc::passNameList() + ")");
    return EXIT_OK;
}

// The two streams must not end in one file: one would overwrite the other.
int checkDestinations(const icrc::Options& options) {
    if (options.protos.empty() || !icrc::sameFile(options.output, options.protos)) return EXIT_OK;
    if (options.output.empty())
        return usageError("--protos '" + options.protos + "' is the same file as standard output");
    if (options.output == options.protos)
        return usageError("-o and --protos name the same file '" + options.output + "'");
    return usageError("-o '" + options.output + "' and --protos '" + options.protos + "' name the same file");
}

std::string inputName(const icrc::Options& options) { return options.input == "-" ? "<stdin>" : options.input; }

// With `positions`, the reader keeps where each node stands in the text so
// that a run can name it.
ICR::TextReadOptions readOptions(const icrc::Options& options, icrc::Positions* positions) {
    ICR::TextReadOptions read;
    read.positions = positions;
    read.overrideTarget = options.targetGiven;
    read.target = options.target;
    read.extraCheck = icrc::targetCheck(options.emit);
    return read;
}

void printDiagnostics(std::vector<ICR::TextDiagnostic>& diagnostics) {
    for (const auto& d : diagnostics) std::cerr << d.text() << "\n";
    diagnostics.clear();
}

std::unique_ptr<ICR::ICR_file> readUnit(const icrc::Options& options, const std::string& source,
                                        icrc::Positions* positions) {
    std::vector<ICR::TextDiagnostic> diagnostics;
    ICR::MemMgr::init();
    auto unit = ICR::TextReader::read(source, inputName(options), diagnostics, readOptions(options, positions));
    printDiagnostics(diagnostics);
    return unit;
}

// The code and prototype destinations of a run, in the order they are
// opened, committed together once the text is complete.
struct Destinations {
    icrc::OutputTarget code;
    icrc::OutputTarget protos;
    icrc::DiscardStream noProtos;

    // `spooled`: standard output only once the run has succeeded.
    bool open(const icrc::Options& options, std::string& error, bool spooled = false) {
        return code.open(options.output, error, spooled) &&
               (options.protos.empty() || protos.open(options.protos, error, spooled));
    }
    std::ostream& protosOut(const icrc::Options& options) {
        return options.protos.empty() ? static_cast<std::ostream&>(noProtos) : protos.stream();
    }
    // Both destinations are complete and closed before either replaces its
    // target: a failure anywhere leaves every regular file as it was.
    int commit(const icrc::Options& options) {
        std::string error;
        if (!code.finish(error)) return inputError(error);
        if (!options.protos.empty() && !protos.finish(error)) return inputError(error);
        if (!code.commit(error) || !protos.commit(error)) return inputError(error);
        return EXIT_OK;
    }
};

int refused() { return inputError("the library refused the unit or could not write it"); }

int emitAndWrite(ICR::ICR_file& unit, const icrc::Options& options) {
    Destinations out;
    std::string error;
    if (!out.open(options, error)) return inputError(error);
    if (!icrc::runAndEmit(unit, options, out.code.stream(), out.protosOut(options))) return refused();
    return out.commit(options);
}

// Code output straight from the text: the unit never leaves the library, so
// it is checked once, as it is read. Into files that are put in place only
// once written, and into standard output through a scratch file, the unit
// is translated subprogram by subprogram (the library may then start over
// with fresh outputs, and the text stays until the end); otherwise (no
// scratch file, a FIFO, a device) the outputs open once the text has proved readable,
// as in a run through readUnit and emitAndWrite, and the text goes before
// the unit is written.
int translateAndWrite(const icrc::Options& options, std::string& source, icrc::MappedText& mapped) {
    std::unique_ptr<Destinations> out;
    std::string openError;
    std::vector<ICR::TextDiagnostic> diagnostics;
    ICR::TextTranslation translation = icrc::codeTranslation(options);
    translation.read = readOptions(options, nullptr);
    // The translation's own target check reports what this one would, and
    // leaves the unit checked once.
    translation.read.extraCheck = nullptr;
    translation.checkTarget = true;
    translation.bySubprogram = icrc::OutputTarget::discardable(options.output) &&
                               (options.protos.empty() || icrc::OutputTarget::discardable(options.protos));
    translation.doneWith = [&mapped](size_t begin, size_t end) { mapped.release(begin, end); };
    translation.destinations = [&](std::ostream*& code, std::ostream*& protos) {
        printDiagnostics(diagnostics);
        if (!translation.bySubprogram) {
            std::string().swap(source);
            mapped.unmap();
        }
        out = std::make_unique<Destinations>();
        if (!out->open(options, openError, translation.bySubprogram)) return false;
        openError.clear();
        code = &out->code.stream();
        protos = &out->protosOut(options);
        icrc::writePrelude(options, *code, *protos);
        return true;
    };
    ICR::MemMgr::init();
    ICR::TranslationResult result;
    {
        icrc::CoutToCerr quiet;
        std::string_view text = mapped.text().empty() ? std::string_view(source) : mapped.text();
        result = translation.run(text, inputName(options), diagnostics);
    }
    printDiagnostics(diagnostics);
    switch (result) {
    case ICR::TranslationResult::Unreadable:
        return EXIT_BAD_INPUT;
    case ICR::TranslationResult::Stopped:
        return inputError(openError);
    case ICR::TranslationResult::Refused:
        return refused();
    default:
        return out->commit(options);
    }
}

int run(int argc, char** argv) {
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
    if (int status = checkPasses(options)) return status;
    if (int status = checkDestinations(options)) return status;
    std::string source;
    if (icrc::translatesStraight(options)) {
        icrc::MappedText mapped;
        if (!mapped.map(options.input, options.maxInput, error) && !error.empty()) return inputError(error);
        if (mapped.text().empty() && !icrc::readInput(options.input, options.maxInput, source, error))
            return inputError(error);
        return translateAndWrite(options, source, mapped);
    }
    if (!icrc::readInput(options.input, options.maxInput, source, error)) return inputError(error);
    icrc::Positions positions;
    bool running = options.mode == icrc::Mode::Run;
    auto unit = readUnit(options, source, running ? &positions : nullptr);
    // A unit that cannot be read has nothing to compare: every path would
    // refuse it alike, which is no agreement.
    if (!unit) return EXIT_BAD_INPUT;
    if (options.mode == icrc::Mode::Check) return icrc::checkProgram(source, inputName(options), options);
    if (running) return icrc::runProgram(*unit, positions, inputName(options), source, options);
    // The unit holds copies of whatever it took from the text, which need
    // not stay in memory beside the output.
    std::string().swap(source);
    return emitAndWrite(*unit, options);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return inputError("out of memory");
    }
}

#include "RandomProgramCheck.h"

#include <cstdio>
#include <map>
#include <sstream>

#include <sys/mman.h>

#include <cstring>

#include "CProgram.h"
#include "IrText.h"
#include "TestSupport.h"
#include "interp/Interpreter.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace RandomProgram {

using namespace TestSupport;

namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// One result line, as the driver prints it.
std::string resultLine(uint32_t seed, size_t input, uint32_t result, const std::vector<uint8_t>& out) {
    char head[64];
    std::snprintf(head, sizeof head, " %zu %08x ", input, result);
    return functionName(seed) + head + hex(out);
}

// An area below 4 GiB for the `out` argument, as the interpreter's own
// memory is, so that a program may keep its address in a 4-byte POINTER.
class LowArea {
public:
    LowArea() {
        void* p = mmap(nullptr, OUT_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        bytes = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~LowArea() {
        if (bytes) munmap(bytes, OUT_BYTES);
    }
    LowArea(const LowArea&) = delete;
    LowArea& operator=(const LowArea&) = delete;
    uint8_t* bytes;
};

// Runs the interpreter on every input, twice at once: the two runs have
// their memory at different addresses, so a result that differs between
// them depends on addresses.
std::string interpret(const ICR_file& unit, uint32_t seed, std::vector<std::string>& lines) {
    InterpOptions options;
    options.maxSteps = 1000000;
    Interpreter a(unit, options), b(unit, options);
    if (!a.isReady()) return a.prepareError();
    LowArea outA, outB;
    if (!outA.bytes || !outB.bytes) return "no memory below 4 GiB for the out area";
    lines.clear();
    const auto vectors = inputs(seed);
    for (size_t i = 0; i < vectors.size(); ++i) {
        const auto& in = vectors[i];
        InterpOutcome results[2];
        Interpreter* runs[2] = {&a, &b};
        uint8_t* outs[2] = {outA.bytes, outB.bytes};
        for (int k = 0; k < 2; ++k) {
            std::memset(outs[k], 0, OUT_BYTES);
            results[k] = runs[k]->run(functionName(seed),
                                      {InterpValue::integer(INT_S, in[0]), InterpValue::integer(INT_U, in[1]),
                                       InterpValue::integer(CHAR_S, in[2]), InterpValue::integer(CHAR_U, in[3]),
                                       InterpValue::pointer(outs[k])});
        }
        if (!results[0].ok)
            return "input " + std::to_string(i) + ": " + results[0].error;
        uint32_t result = static_cast<uint32_t>(results[0].value.u);
        if (!results[1].ok || result != static_cast<uint32_t>(results[1].value.u) ||
            std::memcmp(outA.bytes, outB.bytes, OUT_BYTES) != 0)
            return "input " + std::to_string(i) + ": result depends on addresses";
        lines.push_back(resultLine(seed, i, result, std::vector<uint8_t>(outA.bytes, outA.bytes + OUT_BYTES)));
    }
    return "";
}

// The assembly emitter writes a diagnostic line per subprogram to standard
// output; it is swallowed so that the test log shows the findings only.
// A refusal lands in `refused`.
std::string emit(ICR_file& unit, std::string* refused = nullptr) {
    std::ostringstream code, protos, diagnostics;
    unit.setDiagnostics(diagnostics);
    bool made = false;
    captureStdout([&] { made = unit.decompile(code, protos); });
    if (!made && refused) *refused = diagnostics.str().empty() ? "decompile failed" : diagnostics.str();
    return code.str();
}

// How each target's programs are built and run.
struct Toolchain {
    const char* cCompiler;   // for the C text and its driver
    const char* assembler;   // for the assembly text
    const char* asmDriver;   // compiles the driver and links the assembly
    const char* exeSuffix;
    bool emulated;           // run through run32
};

// -O0: gcc 12 folds (x >= 0 ? x : -x) < 1 into x == 0 at -O1 even with
// -fwrapv, which is wrong for INT_MIN; unoptimized code keeps what the text says.
const Toolchain kToolchains[TARGET_COUNT] = {
    {"gcc -m32 -O0 -fwrapv -w ", "as --32", "gcc -m32 -O1 -w ", ".c32", true},
    {"gcc -O0 -fwrapv -w ", "as --64", "gcc -O1 -w ", ".c64", false},
};

const Toolchain& toolchainOf(const std::vector<const Program*>& programs) {
    return kToolchains[programs.front()->target];
}

CommandResult runProgram(const Toolchain& tools, const std::string& exe, const std::string& args) {
    return tools.emulated ? run32(exe, args) : runCommand(shellQuote(exe) + " " + args);
}

std::string driverSource(const std::vector<const Program*>& programs) {
    std::ostringstream d;
    d << "#include <stdio.h>\n#include <string.h>\n#include <stdlib.h>\n#include <unistd.h>\n"
      << "typedef unsigned int (*rp_fn)(int, unsigned int, char, unsigned char, char *);\n";
    for (const Program* p : programs)
        d << cPrototype(p->seed) << ";\n";
    const size_t vectors = inputs(0).size();
    d << "static const struct { const char *name; rp_fn fn; unsigned in[" << vectors
      << "][4]; } programs[] = {\n";
    for (const Program* p : programs) {
        d << "  {\"" << functionName(p->seed) << "\", " << functionName(p->seed)
          << ", {";
        for (const auto& in : inputs(p->seed))
            d << "{" << in[0] << "u, " << in[1] << "u, " << in[2] << "u, " << in[3] << "u}, ";
        d << "}},\n";
    }
    d << "};\n"
      << "int main(int argc, char **argv) {\n"
      << "  unsigned char out[" << OUT_BYTES << "];\n"
      << "  size_t first = argc > 1 ? strtoul(argv[1], 0, 10) : 0;\n"
      << "  for (size_t p = first; p < sizeof programs / sizeof programs[0]; ++p)\n"
      << "    for (int i = 0; i < " << vectors << "; ++i) {\n"
      << "      const unsigned *in = programs[p].in[i];\n"
      << "      memset(out, 0, sizeof out);\n"
      << "      alarm(20);\n"
      << "      unsigned r = programs[p].fn((int)in[0], in[1], (char)in[2], (unsigned char)in[3], (char *)out);\n"
      << "      alarm(0);\n"
      << "      printf(\"%s %d %08x \", programs[p].name, i, r);\n"
      << "      for (size_t k = 0; k < sizeof out; ++k) printf(\"%02x\", out[k]);\n"
      << "      printf(\"\\n\");\n"
      << "      fflush(stdout);\n"
      << "    }\n"
      << "  return 0;\n"
      << "}\n";
    return d.str();
}

// Runs the driver over all its programs; a program that crashes or hangs
// is blamed and the run goes on with the next one. Returns the lines by
// function name, and the crash status of each blamed program.
void runDriver(const std::string& exe, const std::vector<const Program*>& programs,
               std::map<std::string, std::vector<std::string>>& lines, std::map<uint32_t, int>& crashes) {
    size_t first = 0;
    while (first < programs.size()) {
        CommandResult r = runProgram(toolchainOf(programs), exe, std::to_string(first));
        std::istringstream text(r.output);
        std::string line;
        size_t reached = first;
        while (std::getline(text, line)) {
            std::string name = line.substr(0, line.find(' '));
            lines[name].push_back(line);
            while (reached < programs.size() && functionName(programs[reached]->seed) != name)
                ++reached;
        }
        if (r.status == 0)
            return;
        // The program running when the driver died: the one after the last
        // complete set of lines.
        size_t culprit = reached;
        if (culprit < programs.size() &&
            lines[functionName(programs[culprit]->seed)].size() == inputs(0).size())
            ++culprit;
        if (culprit >= programs.size())
            return;
        crashes[programs[culprit]->seed] = r.status;
        first = culprit + 1;
    }
}

// Compiles one path (C or assembly) of a batch into a driver program and
// records, per seed, why that path failed.
class PathRun {
public:
    PathRun(const char* what, Failures& failures) : what(what), failures(failures) {}
    // Long runs make thousands of files: each batch removes its own.
    ~PathRun() {
        for (const std::string& f : files)
            std::remove(f.c_str());
    }

    std::string file(const std::string& contents, const std::string& suffix) {
        files.push_back(writeTempFile(contents, suffix));
        return files.back();
    }
    std::string path(const std::string& suffix) {
        files.push_back(tempPath(suffix));
        return files.back();
    }

    void fail(uint32_t seed, const std::string& why) {
        if (!failures.count(seed))
            failures[seed] = std::string(what) + ": " + why;
    }

    // Compares what the driver printed with the expected lines.
    void check(const std::string& exe, const std::vector<const Program*>& programs) {
        std::map<std::string, std::vector<std::string>> lines;
        std::map<uint32_t, int> crashes;
        runDriver(exe, programs, lines, crashes);
        for (const Program* p : programs) {
            if (crashes.count(p->seed)) {
                fail(p->seed, "crashed or hung (status " + std::to_string(crashes[p->seed]) + ")");
                continue;
            }
            const auto& got = lines[functionName(p->seed)];
            for (size_t i = 0; i < p->expected.size(); ++i) {
                if (i >= got.size() || got[i] != p->expected[i]) {
                    fail(p->seed, "input " + std::to_string(i) + "\n  expected " + p->expected[i] + "\n  actual   " +
                                      (i < got.size() ? got[i] : std::string("(nothing)")));
                    break;
                }
            }
        }
    }

private:
    const char* what;
    Failures& failures;
    std::vector<std::string> files;
};

} // namespace

// Builds the program of `seed` for both emitters. The interpreter runs
// before and after flattening; the two must agree.
Program makeProgram(uint32_t seed, const Options& options) {
    Program p;
    p.seed = seed;
    p.target = options.target;
    {
        ICR_file unit(true, false, true, options.target);
        build(unit, seed, options);
        std::vector<std::string> flatLines;
        std::string error = interpret(unit, seed, p.expected);
        unit.flatten();
        if (error.empty() && (error = interpret(unit, seed, flatLines)).empty() && flatLines != p.expected)
            error = "flattening changed the results";
        if (!error.empty())
            p.failure = "IR: " + error;
        p.cText = emit(unit);
    }
    {
        ICR_file unit(true, true, true, options.target);
        build(unit, seed, options);
        unit.flatten();
        p.asmText = emit(unit, &p.asmRefused);
    }
    return p;
}

// The program as built (before flattening), in the compact listing.
std::string listingOf(uint32_t seed, const Options& options, unsigned* removable) {
    ICR_file unit(true, false, true, options.target);
    std::string text = IrText::describe(build(unit, seed, options, removable));
    unit.clear();
    MemMgr::init();
    return text;
}

void checkCPath(const std::vector<const Program*>& programs, Failures& failures) {
    PathRun path("C", failures);
    const Toolchain& tools = toolchainOf(programs);
    const std::string GCC_C = tools.cCompiler;
    std::vector<const Program*> usable;
    std::string all = emittedCTypedefs;
    for (const Program* p : programs)
        all += p->cText;
    std::string driver = path.file(driverSource(programs), ".c");
    std::string exe = path.path(tools.exeSuffix);
    std::string source = path.file(all, ".c");
    CommandResult r = runCommand(GCC_C + "-o " + shellQuote(exe) + " " + shellQuote(source) + " " +
                                 shellQuote(driver) + " 2>&1");
    if (r.status == 0) {
        path.check(exe, programs);
        return;
    }
    // Each program is compiled on its own only when the whole batch fails,
    // to find the culprit without paying for it in the common case.
    for (const Program* p : programs) {
        std::string one = path.file(emittedCTypedefs + p->cText, ".c");
        CommandResult c = runCommand(GCC_C + "-c -o /dev/null " + shellQuote(one) + " 2>&1");
        if (c.status != 0)
            path.fail(p->seed, "gcc rejects the text:\n" + c.output.substr(0, 2000));
        else
            usable.push_back(p);
    }
    if (usable.size() == programs.size())
        path.fail(programs.front()->seed, "the batch does not link:\n" + r.output.substr(0, 2000));
    else if (!usable.empty())
        checkCPath(usable, failures);
}

void checkAsmPath(const std::vector<const Program*>& programs, Failures& failures) {
    PathRun path("assembly", failures);
    const Toolchain& tools = toolchainOf(programs);
    std::vector<const Program*> usable;
    std::string objects;
    for (const Program* p : programs) {
        if (!p->asmRefused.empty()) {
            path.fail(p->seed, "decompile refuses the unit: " + p->asmRefused);
            continue;
        }
        std::string source = path.file(p->asmText, ".s");
        std::string object = path.path(".o");
        CommandResult r = runCommand(std::string(tools.assembler) + " -o " + shellQuote(object) + " " +
                                     shellQuote(source) + " 2>&1");
        if (r.status != 0) {
            path.fail(p->seed, "as rejects the text:\n" + r.output.substr(0, 2000));
            continue;
        }
        usable.push_back(p);
        objects += " " + shellQuote(object);
    }
    if (usable.empty())
        return;
    std::string driver = path.file(driverSource(usable), ".c");
    std::string exe = path.path(".asm");
    CommandResult r = runCommand(tools.asmDriver + std::string("-o ") + shellQuote(exe) + " " + shellQuote(driver) + objects + " 2>&1");
    if (r.status != 0) {
        for (const Program* p : usable)
            path.fail(p->seed, "the batch does not link:\n" + r.output.substr(0, 2000));
        return;
    }
    path.check(exe, usable);
}

} // namespace RandomProgram
} // namespace ICR

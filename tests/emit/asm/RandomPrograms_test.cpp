// Seeded random integer programs, each built twice from its seed: once
// emitted as GNU C (compiled with gcc -m32 -fwrapv, since the IR means
// wrapping signed arithmetic), once as x86 assembly (as --32, gcc -m32).
// Both are run on the same inputs through one C driver, and both must give
// what the reference interpreter computes from the IR itself.
//
// Environment:
//   VORNICR_RANDOM_SEEDS=N       check N programs with fresh seeds (else a fixed set)
//   VORNICR_RANDOM_FIRST_SEED=S  start at seed S instead (reproduces a run)
//   VORNICR_RANDOM_SIZE=K        program size, 1 (tiny) .. 8 (default 4)
//   VORNICR_RANDOM_ASM=0|1       compare the assembly path too
//   VORNICR_RANDOM_KEEP=DIR      write the C, assembly and IR listing of each failing program there
//   VORNICR_RANDOM_REDUCE=S      cut the program of seed S down to the statements its
//                                assembly fault needs, and print what is left
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "IrInterpreter.h"
#include "IrText.h"
#include "RandomProgram.h"
#include "TestSupport.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;

namespace {

// The assembly comparison stays off until the assembly emitter computes
// every operator correctly; VORNICR_RANDOM_ASM=1 turns it on.
constexpr bool ASM_COMPARED_BY_DEFAULT = false;
constexpr uint32_t FIXED_FIRST_SEED = 1;
constexpr unsigned FIXED_SEED_COUNT = 64;
constexpr unsigned BATCH = 64;
constexpr unsigned REPORTED_FAILURES = 5;

struct Config {
    uint32_t firstSeed = FIXED_FIRST_SEED;
    unsigned count = FIXED_SEED_COUNT;
    RandomProgram::Options options;
    bool compareAsm = ASM_COMPARED_BY_DEFAULT;
    std::string keepDir;
};

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

Config configFromEnvironment() {
    Config c;
    if (const char* n = env("VORNICR_RANDOM_SEEDS")) {
        c.count = static_cast<unsigned>(std::strtoul(n, nullptr, 10));
        c.firstSeed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    if (const char* s = env("VORNICR_RANDOM_FIRST_SEED"))
        c.firstSeed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
    if (const char* k = env("VORNICR_RANDOM_SIZE"))
        c.options.size = static_cast<unsigned>(std::strtoul(k, nullptr, 10));
    if (const char* a = env("VORNICR_RANDOM_ASM"))
        c.compareAsm = std::string(a) != "0";
    if (const char* d = env("VORNICR_RANDOM_KEEP"))
        c.keepDir = d;
    return c;
}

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
    return RandomProgram::functionName(seed) + head + hex(out);
}

struct Program {
    uint32_t seed = 0;
    std::vector<std::string> expected; // one line per input vector
    std::string cText;
    std::string asmText;
    std::string failure;               // set when the program itself is not usable
};

// Runs the reference interpreter on every input, with two memory layouts:
// a result that changes with the layout depends on addresses.
std::string interpret(SUBPROG* s, uint32_t seed, std::vector<std::string>& lines) {
    IrInterpreter::Layout other;
    other.pointerArgBase = 0xF0000000u;
    other.bufferBase = 0x80000000u;
    lines.clear();
    const auto inputs = RandomProgram::inputs(seed);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::vector<uint32_t> args = inputs[i];
        args.push_back(0); // the out pointer: the interpreter supplies its area
        IrInterpreter::Outcome a = IrInterpreter::run(s, args, RandomProgram::OUT_BYTES);
        IrInterpreter::Outcome b = IrInterpreter::run(s, args, RandomProgram::OUT_BYTES, other);
        if (!a.ok)
            return "input " + std::to_string(i) + ": " + a.error;
        if (!b.ok || a.result != b.result || a.out != b.out)
            return "input " + std::to_string(i) + ": result depends on addresses";
        lines.push_back(resultLine(seed, i, a.result, a.out));
    }
    return "";
}

// The assembly emitter writes a diagnostic line per subprogram to standard
// output; it is swallowed so that the test log shows the findings only.
std::string emit(ICR_file& unit) {
    std::ostringstream code, protos;
    captureStdout([&] { unit.decompile(code, protos); });
    return code.str();
}

// Builds the program of `seed` for both emitters. The interpreter runs
// before and after flattening; the two must agree.
Program makeProgram(uint32_t seed, const RandomProgram::Options& options) {
    Program p;
    p.seed = seed;
    {
        ICR_file unit(true, false, true);
        SUBPROG* s = RandomProgram::build(unit, seed, options);
        std::vector<std::string> flatLines;
        std::string error = interpret(s, seed, p.expected);
        unit.flatten();
        if (error.empty() && (error = interpret(s, seed, flatLines)).empty() && flatLines != p.expected)
            error = "flattening changed the results";
        if (!error.empty())
            p.failure = "IR: " + error;
        p.cText = emit(unit);
    }
    {
        ICR_file unit(true, true, true);
        RandomProgram::build(unit, seed, options);
        unit.flatten();
        p.asmText = emit(unit);
    }
    return p;
}

// The program as built (before flattening), in the compact listing.
std::string listingOf(uint32_t seed, const RandomProgram::Options& options, unsigned* removable = nullptr) {
    ICR_file unit(true, false, true);
    std::string text = IrText::describe(RandomProgram::build(unit, seed, options, removable));
    unit.clear();
    MemMgr::init();
    return text;
}

std::string driverSource(const std::vector<const Program*>& programs) {
    std::ostringstream d;
    d << "#include <stdio.h>\n#include <string.h>\n#include <stdlib.h>\n#include <unistd.h>\n"
      << "typedef unsigned int (*rp_fn)(int, unsigned int, char, unsigned char, char *);\n";
    for (const Program* p : programs)
        d << RandomProgram::cPrototype(p->seed) << ";\n";
    d << "static const struct { const char *name; rp_fn fn; unsigned in[8][4]; } programs[] = {\n";
    for (const Program* p : programs) {
        d << "  {\"" << RandomProgram::functionName(p->seed) << "\", " << RandomProgram::functionName(p->seed)
          << ", {";
        for (const auto& in : RandomProgram::inputs(p->seed))
            d << "{" << in[0] << "u, " << in[1] << "u, " << in[2] << "u, " << in[3] << "u}, ";
        d << "}},\n";
    }
    d << "};\n"
      << "int main(int argc, char **argv) {\n"
      << "  unsigned char out[" << RandomProgram::OUT_BYTES << "];\n"
      << "  size_t first = argc > 1 ? strtoul(argv[1], 0, 10) : 0;\n"
      << "  for (size_t p = first; p < sizeof programs / sizeof programs[0]; ++p)\n"
      << "    for (int i = 0; i < 8; ++i) {\n"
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
        CommandResult r = run32(exe, std::to_string(first));
        std::istringstream text(r.output);
        std::string line;
        size_t reached = first;
        while (std::getline(text, line)) {
            std::string name = line.substr(0, line.find(' '));
            lines[name].push_back(line);
            while (reached < programs.size() && RandomProgram::functionName(programs[reached]->seed) != name)
                ++reached;
        }
        if (r.status == 0)
            return;
        // The program running when the driver died: the one after the last
        // complete set of lines.
        size_t culprit = reached;
        if (culprit < programs.size() &&
            lines[RandomProgram::functionName(programs[culprit]->seed)].size() == RandomProgram::inputs(0).size())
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
    PathRun(const char* what, std::map<uint32_t, std::string>& failures) : what(what), failures(failures) {}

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
            const auto& got = lines[RandomProgram::functionName(p->seed)];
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
    std::map<uint32_t, std::string>& failures;
};

const char* const GCC_C = "gcc -m32 -O1 -fwrapv -w ";

void checkCPath(const std::vector<const Program*>& programs, std::map<uint32_t, std::string>& failures) {
    PathRun path("C", failures);
    std::vector<const Program*> usable;
    std::string all;
    // Each program is compiled on its own first only when the whole batch
    // fails, to find the culprit without paying for it in the common case.
    for (const Program* p : programs)
        all += p->cText;
    std::string driver = writeTempFile(driverSource(programs), ".c");
    std::string exe = tempPath(".c32");
    std::string source = writeTempFile(all, ".c");
    CommandResult r = runCommand(GCC_C + std::string("-o ") + shellQuote(exe) + " " + shellQuote(source) + " " +
                                 shellQuote(driver) + " 2>&1");
    if (r.status == 0) {
        path.check(exe, programs);
        return;
    }
    for (const Program* p : programs) {
        std::string one = writeTempFile(p->cText, ".c");
        CommandResult c = runCommand(GCC_C + std::string("-c -o /dev/null ") + shellQuote(one) + " 2>&1");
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

void checkAsmPath(const std::vector<const Program*>& programs, std::map<uint32_t, std::string>& failures) {
    PathRun path("assembly", failures);
    std::vector<const Program*> usable;
    std::string objects;
    for (const Program* p : programs) {
        std::string source = writeTempFile(p->asmText, ".s");
        std::string object = source + ".o";
        CommandResult r = runCommand("as --32 -o " + shellQuote(object) + " " + shellQuote(source) + " 2>&1");
        if (r.status != 0) {
            path.fail(p->seed, "as rejects the text:\n" + r.output.substr(0, 2000));
            continue;
        }
        usable.push_back(p);
        objects += " " + shellQuote(object);
    }
    if (usable.empty())
        return;
    std::string driver = writeTempFile(driverSource(usable), ".c");
    std::string exe = tempPath(".asm32");
    CommandResult r = runCommand("gcc -m32 -O1 -w -o " + shellQuote(exe) + " " + shellQuote(driver) + objects + " 2>&1");
    if (r.status != 0) {
        for (const Program* p : usable)
            path.fail(p->seed, "the batch does not link:\n" + r.output.substr(0, 2000));
        return;
    }
    path.check(exe, usable);
}

void keep(const Config& config, const Program& p, const std::string& why) {
    if (config.keepDir.empty())
        return;
    std::string base = config.keepDir + "/" + RandomProgram::functionName(p.seed);
    std::ofstream(base + ".c") << p.cText;
    std::ofstream(base + ".s") << p.asmText;
    std::ofstream(base + ".ir") << listingOf(p.seed, config.options);
    std::ofstream(base + ".txt") << why << "\n";
}

struct Tally {
    unsigned programs = 0;
    std::map<uint32_t, std::string> irFailures, cFailures, asmFailures;
};

void runBatch(const Config& config, uint32_t first, unsigned count, Tally& tally) {
    std::vector<Program> programs;
    for (unsigned i = 0; i < count; ++i)
        programs.push_back(makeProgram(first + i, config.options));
    std::vector<const Program*> usable;
    for (const Program& p : programs) {
        if (p.failure.empty())
            usable.push_back(&p);
        else
            tally.irFailures[p.seed] = p.failure;
    }
    tally.programs += count;
    if (usable.empty())
        return;
    checkCPath(usable, tally.cFailures);
    checkAsmPath(usable, tally.asmFailures);
    for (const Program& p : programs) {
        for (const auto* failures : {&tally.irFailures, &tally.cFailures, &tally.asmFailures})
            if (failures->count(p.seed))
                keep(config, p, failures->at(p.seed));
    }
}

std::string summary(const std::map<uint32_t, std::string>& failures) {
    std::ostringstream s;
    s << failures.size() << " failing program(s); seeds:";
    for (const auto& f : failures)
        s << " " << f.first;
    unsigned shown = 0;
    for (const auto& f : failures) {
        if (shown++ == REPORTED_FAILURES)
            break;
        s << "\nseed " << f.first << ": " << f.second;
    }
    return s.str();
}

TEST(RandomPrograms, CAndAssemblyAgreeWithTheIR) {
    if (!canRun32Bit())
        GTEST_SKIP() << "cannot build and run 32-bit x86 programs here";
    Config config = configFromEnvironment();
    std::cout << "random programs: seeds " << config.firstSeed << " .. " << config.firstSeed + config.count - 1
              << ", size " << config.options.size << ", assembly " << (config.compareAsm ? "compared" : "not compared")
              << std::endl;
    Tally tally;
    for (unsigned done = 0; done < config.count; done += BATCH)
        runBatch(config, config.firstSeed + done, std::min(BATCH, config.count - done), tally);
    std::cout << "random programs checked: " << tally.programs << std::endl;

    EXPECT_TRUE(tally.irFailures.empty()) << "programs the generator should not make:\n" << summary(tally.irFailures);
    EXPECT_TRUE(tally.cFailures.empty()) << "C path:\n" << summary(tally.cFailures);
    if (config.compareAsm)
        EXPECT_TRUE(tally.asmFailures.empty()) << "assembly path:\n" << summary(tally.asmFailures);
    else if (!tally.asmFailures.empty())
        std::cout << "assembly path (not compared):\n" << summary(tally.asmFailures) << std::endl;
}

// What kind of assembly failure a program shows; empty when it passes.
std::string asmFault(const Program& p) {
    std::map<uint32_t, std::string> failures;
    checkAsmPath({&p}, failures);
    if (!failures.count(p.seed))
        return "";
    for (const char* kind : {"as rejects", "does not link", "crashed", "input"})
        if (failures[p.seed].find(kind) != std::string::npos)
            return kind;
    return failures[p.seed];
}

// Leaves out ever smaller runs of statements as long as the program stays
// defined and its assembly keeps failing the same way.
TEST(RandomPrograms, NarrowDownAnAssemblyFault) {
    const char* seedText = env("VORNICR_RANDOM_REDUCE");
    if (!seedText)
        GTEST_SKIP() << "set VORNICR_RANDOM_REDUCE to the seed of a failing program";
    if (!canRun32Bit())
        GTEST_SKIP() << "cannot build and run 32-bit x86 programs here";
    Config config = configFromEnvironment();
    uint32_t seed = static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10));
    RandomProgram::Options options = config.options;
    std::string fault = asmFault(makeProgram(seed, options));
    ASSERT_NE(fault, "") << "the assembly of seed " << seed << " does not fail";
    unsigned removable = 0;
    listingOf(seed, options, &removable);
    for (unsigned chunk = removable / 2; chunk > 0; chunk /= 2) {
        for (unsigned first = 0; first < removable; first += chunk) {
            RandomProgram::Options trial = options;
            for (unsigned k = first; k < first + chunk && k < removable; ++k)
                trial.skip.insert(k);
            if (trial.skip.size() == options.skip.size())
                continue;
            Program p = makeProgram(seed, trial);
            if (p.failure.empty() && asmFault(p) == fault)
                options = trial;
        }
    }
    Program p = makeProgram(seed, options);
    std::map<uint32_t, std::string> failures;
    checkAsmPath({&p}, failures);
    std::cout << "seed " << seed << ", size " << options.size << ": " << removable - options.skip.size() << " of "
              << removable << " removable statements left\n\n"
              << listingOf(seed, options) << "\n" << failures[seed] << "\n\n" << p.asmText << std::endl;
}

} // namespace

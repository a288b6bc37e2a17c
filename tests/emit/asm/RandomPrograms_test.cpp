// Seeded random integer programs, each built twice from its seed: once
// emitted as GNU C (compiled with gcc -m32 -fwrapv, since the IR means
// wrapping signed arithmetic), once as x86 assembly (as --32, gcc -m32).
// Both are run on the same inputs through one C driver, and both must give
// what the interpreter (src/interp) computes from the IR itself. The
// x86-64 programs add 64-bit integers, FLOAT, DOUBLE and 8-byte pointers;
// their C text is compiled by plain gcc and their assembly linked by plain
// gcc, both run natively.
//
// Environment:
//   VORNICR_RANDOM_TARGET=T      i386 (default) or x86-64: the programs that the
//                                fresh seeds and VORNICR_RANDOM_REDUCE build
//   VORNICR_RANDOM_SEEDS=N       check N programs with fresh seeds (else a fixed set)
//   VORNICR_RANDOM_FIRST_SEED=S  start at seed S instead (reproduces a run)
//   VORNICR_RANDOM_SIZE=K        program size, 1 (tiny) .. 8 (default 4)
//   VORNICR_RANDOM_DEPTH=D       deepest operator nesting of a source (default 3)
//   VORNICR_RANDOM_ASM=0|1       skip the assembly path / require it to agree
//                                (required by default)
//   VORNICR_RANDOM_KEEP=DIR      write the C, assembly and IR listing of each failing program there
//   VORNICR_RANDOM_REDUCE=S      cut the program of seed S down to the statements its
//                                fault (C path first, else assembly) needs, and print what is left
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "RandomProgramCheck.h"
#include "TestSupport.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;
using namespace ICR::RandomProgram;

namespace {

// Whether the assembly path is skipped or required to agree.
enum class AsmCheck { Skipped, Required };
const char* const asmCheckName[] = {"skipped", "required"};
// Required: both paths must compute what the IR means. VORNICR_RANDOM_ASM=0
// skips the assembly path (to look at the C path alone).
constexpr AsmCheck ASM_CHECK_BY_DEFAULT = AsmCheck::Required;
constexpr uint32_t FIXED_FIRST_SEED = 1;
constexpr unsigned FIXED_SEED_COUNT = 64;
constexpr unsigned FIXED_WIDE_SEED_COUNT = 32;
constexpr unsigned BATCH = 64;
constexpr unsigned REPORTED_FAILURES = 5;

struct Config {
    uint32_t firstSeed = FIXED_FIRST_SEED;
    unsigned count = FIXED_SEED_COUNT;
    RandomProgram::Options options;
    AsmCheck asmCheck = ASM_CHECK_BY_DEFAULT;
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
    if (const char* d = env("VORNICR_RANDOM_DEPTH"))
        c.options.depth = static_cast<unsigned>(std::strtoul(d, nullptr, 10));
    if (const char* a = env("VORNICR_RANDOM_ASM"))
        c.asmCheck = std::string(a) == "0" ? AsmCheck::Skipped : AsmCheck::Required;
    if (const char* d = env("VORNICR_RANDOM_KEEP"))
        c.keepDir = d;
    if (const char* t = env("VORNICR_RANDOM_TARGET"))
        targetByName(t, c.options.target);
    return c;
}

// The seeds of `target`: fresh ones when the environment asks for that
// target's programs, else the fixed set.
Config configFor(Target target, unsigned fixedCount) {
    Config c = configFromEnvironment();
    if (c.options.target != target) {
        c = Config();
        c.options.target = target;
    }
    if (c.options.target != target || !env("VORNICR_RANDOM_SEEDS"))
        c.count = fixedCount;
    return c;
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
    unsigned asmRefused = 0; // batches whose assembly the target refused
    Failures irFailures, cFailures, asmFailures;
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
    if (config.asmCheck != AsmCheck::Skipped && !usable.front()->asmRefused.empty()) {
        // The target has no assembly output yet: said once, not failed.
        if (!tally.asmRefused++)
            std::cout << "assembly path skipped: " << usable.front()->asmRefused << std::flush;
    } else if (config.asmCheck != AsmCheck::Skipped) {
        checkAsmPath(usable, tally.asmFailures);
    }
    for (const Program& p : programs) {
        for (const auto* failures : {&tally.irFailures, &tally.cFailures, &tally.asmFailures})
            if (failures->count(p.seed))
                keep(config, p, failures->at(p.seed));
    }
}

std::string summary(const Failures& failures) {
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

void checkSeeds(const Config& config) {
    std::cout << "random programs (" << targetFacts(config.options.target).name << "): seeds " << config.firstSeed
              << " .. " << config.firstSeed + config.count - 1 << ", size " << config.options.size << ", depth "
              << config.options.depth << ", assembly " << asmCheckName[static_cast<int>(config.asmCheck)]
              << std::endl;
    Tally tally;
    for (unsigned done = 0; done < config.count; done += BATCH)
        runBatch(config, config.firstSeed + done, std::min(BATCH, config.count - done), tally);
    std::cout << "random programs checked: " << tally.programs << std::endl;

    EXPECT_TRUE(tally.irFailures.empty()) << "programs the generator should not make:\n" << summary(tally.irFailures);
    EXPECT_TRUE(tally.cFailures.empty()) << "C path:\n" << summary(tally.cFailures);
    EXPECT_TRUE(tally.asmFailures.empty()) << "assembly path:\n" << summary(tally.asmFailures);
}

TEST(RandomPrograms, CAndAssemblyAgreeWithTheIR) {
    if (!canRun32Bit())
        GTEST_SKIP() << "cannot build and run 32-bit x86 programs here";
    checkSeeds(configFor(TARGET_I386, FIXED_SEED_COUNT));
}

// 64-bit integers, floating values with NaNs and infinities, 8-byte
// pointers: the C text compiled natively must give what the interpreter
// computes for an x86-64 unit, and so must the x86-64 assembly.
TEST(RandomPrograms, X86_64CAndAssemblyAgreeWithTheIR) {
    checkSeeds(configFor(TARGET_X86_64, FIXED_WIDE_SEED_COUNT));
}

// How a program fails, path and kind ("C: input", "assembly: as rejects"),
// with the whole message in `message`; empty when both paths agree.
std::string faultOf(const Program& p, std::string* message = nullptr) {
    Failures failures;
    checkCPath({&p}, failures);
    if (!failures.count(p.seed) && p.asmRefused.empty())
        checkAsmPath({&p}, failures);
    if (!failures.count(p.seed))
        return "";
    const std::string& why = failures[p.seed];
    if (message)
        *message = why;
    std::string path = why.substr(0, why.find(':'));
    for (const char* kind : {"rejects", "does not link", "crashed", "input"})
        if (why.find(kind) != std::string::npos)
            return path + ": " + kind;
    return why;
}

// Leaves out ever smaller runs of statements as long as the program stays
// defined and keeps failing the same way.
TEST(RandomPrograms, NarrowDownAFault) {
    const char* seedText = env("VORNICR_RANDOM_REDUCE");
    if (!seedText)
        GTEST_SKIP() << "set VORNICR_RANDOM_REDUCE to the seed of a failing program";
    Config config = configFromEnvironment();
    if (config.options.target == TARGET_I386 && !canRun32Bit())
        GTEST_SKIP() << "cannot build and run 32-bit x86 programs here";
    uint32_t seed = static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10));
    RandomProgram::Options options = config.options;
    std::string fault = faultOf(makeProgram(seed, options));
    ASSERT_NE(fault, "") << "seed " << seed << " does not fail";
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
            if (p.failure.empty() && faultOf(p) == fault)
                options = trial;
        }
    }
    Program p = makeProgram(seed, options);
    std::string message;
    faultOf(p, &message);
    std::cout << "seed " << seed << ", size " << options.size << ": " << removable - options.skip.size() << " of "
              << removable << " removable statements left\n\n"
              << listingOf(seed, options) << "\n" << message << "\n\n"
              << (fault.rfind("C", 0) == 0 ? p.cText : p.asmText) << std::endl;
}

} // namespace

// The icrc driver: golden outputs of every example in every form, exit
// statuses, output files, and the executable cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../text/Normalize.h"
#include "IcrcRun.h"

namespace ICR {
namespace {

using TestIcrc::icrc;
using TestSupport::shellQuote;

// Drops the folders and the last extension, so ".../examples/demo.icr" gives "demo". Golden files
// are named by this stem alone, so two examples with the same stem in different folders would
// share one golden file.
std::string baseName(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Dumps that print node addresses are compared with the addresses replaced.
struct GoldenKind {
    // Serves twice: as the value of --emit= and as the extension of the golden file, so demo.icr
    // with kind "c" is compared with golden/demo.c.
    const char* kind;
    bool normalize;
};
const GoldenKind kGoldenKinds[] = {{"ir", false},  {"ascii", true}, {"c", false},
                                   {"c-asm-blocks", false}, {"dot", true}, {"asm", false}};

// Run with ICRC_UPDATE_GOLDEN=1 to write the golden files afresh.
TEST(Icrc, GoldenOutputOfEveryExampleInEveryForm) {
    // Only the presence of the variable counts: ICRC_UPDATE_GOLDEN=0 or an empty value turns the
    // update on as well.
    bool update = std::getenv("ICRC_UPDATE_GOLDEN") != nullptr;
    for (const GoldenKind& k : kGoldenKinds) {
        for (const std::string& file : TestIcrc::icrFiles()) {
            if (file.find("/examples/") == std::string::npos) continue;
            std::string golden = VORNICR_SOURCE_DIR "/tests/icrc/golden/" + baseName(file) + "." + k.kind;
            auto r = icrc(std::string("--emit=") + k.kind + " " + shellQuote(file));
            // An assertion rather than an expectation, so a failed run ends the test here, before
            // its output could be written over a golden file.
            ASSERT_EQ(r.status, 0) << file << " --emit=" << k.kind << "\n" << r.err;
            std::string out = k.normalize ? TestText::normalizeAddresses(r.out) : r.out;
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file. The comparison below therefore reads back the new text, and an
            // update also checks that it was written.
            if (update) std::ofstream(golden, std::ios::binary) << out;
            EXPECT_EQ(out, TestSupport::readFile(golden))
                << golden << " differs (ICRC_UPDATE_GOLDEN=1 rewrites it)";
        }
    }
}

// One command line with its standard input. An empty stderrText is found in every string, so such
// a row checks the exit status but says nothing about stderr.
struct StatusCase {
    const char* args;
    const char* input;
    int status;
    const char* stderrText; // expected to occur in stderr
};

// Status 1 stands for input that cannot be read or processed, 2 for a bad command line. "(unit"
// has five characters, so the missing parenthesis is reported at column 6; "(unit)" has six bytes
// and just fits --max-input=6. /dev/zero never ends, so its row finishes only if reading stops at
// the limit. 17179869184G is 2^34 times 2^30, or 2^64, which would wrap to 0 in 64 bits if the
// multiplication went unchecked.
const StatusCase kStatusCases[] = {
    {"--emit=ir -", "(unit)", 0, ""},
    {"--emit=ir", "(unit)", 0, ""},
    {"--help", "", 0, ""},
    {"--version", "", 0, ""},
    {"--emit=ir -", "(unit", 1, "<stdin>:1:6: error: expected ')'"},
    {"--emit=ir /nonexistent/x.icr", "", 1, "icrc: error: cannot read '/nonexistent/x.icr'"},
    {"--emit=ir /", "", 1, "icrc: error: cannot read '/'"},
    {"--emit=pdf", "", 2, "icrc: error: unknown --emit kind 'pdf'"},
    {"--bogus", "", 2, "icrc: error: unknown option '--bogus'"},
    {"-o", "", 2, "icrc: error: option -o needs a value"},
    {"a.icr b.icr", "", 2, "icrc: error: more than one input file"},
    {"--pass=nosuchpass", "(unit)", 2, "pass"},
    {"--pass=liveness --emit=c", "(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL)))", 0, ""},
    {"-o x.c --protos=x.c", "", 2, "icrc: error: -o and --protos name the same file 'x.c'"},
    {"--prelude=yes", "", 2, "icrc: error: option --prelude takes no value"},
    {"--emit=ir --max-input=6", "(unit)", 0, ""},
    {"--emit=ir --max-input=5", "(unit)", 1, "icrc: error: standard input is larger than 5 bytes"},
    {"--emit=ir --max-input=1K /dev/zero", "", 1, "icrc: error: '/dev/zero' is larger than 1024 bytes"},
    {"--emit=ir --max-input=1k", "(unit)", 0, ""},
    {"--max-input=5X", "", 2, "icrc: error: --max-input needs a byte count"},
    {"--max-input=99999999999999999999", "", 2, "icrc: error: --max-input needs a byte count"},
    {"--max-input=17179869184G", "", 2, "icrc: error: --max-input needs a byte count"},
};

TEST(Icrc, ExitStatusesAndMessages) {
    for (const StatusCase& c : kStatusCases) {
        auto r = icrc(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.stderrText), std::string::npos) << c.args << "\n" << r.err;
        // A run that fails must not leave partial output on stdout, where a pipeline could take it
        // for a result.
        if (c.status != 0) {
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
}

TEST(Icrc, StandardOutputHoldsOnlyTheRequestedText) {
    auto r = icrc("--emit=dot " + shellQuote(VORNICR_SOURCE_DIR "/examples/demo.icr"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Searching backwards from position 0 can match only at the very start, so any text printed
    // before the graph fails the test.
    EXPECT_EQ(r.out.rfind("digraph", 0), 0u) << r.out.substr(0, 200);
    EXPECT_FALSE(r.err.empty()); // the library's statistics went to stderr
}

TEST(Icrc, OutputFilesAreReplacedOnlyWhenTheRunSucceeds) {
    std::string dir = TestSupport::tempPath("-out");
    std::filesystem::create_directory(dir);
    std::string out = dir + "/unit.txt";
    std::string protos = dir + "/unit.h";
    std::ofstream(out) << "keep";
    std::ofstream(protos) << "keep too";
    std::string files = " -o " + shellQuote(out) + " --protos=" + shellQuote(protos);
    // The SUBPROG has no labels and makes the run fail after both output names were accepted; the
    // old contents must survive.
    auto bad = icrc("--emit=ir" + files, "(unit (SUBPROG \"f\" VOID))");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(TestSupport::readFile(out), "keep");
    EXPECT_EQ(TestSupport::readFile(protos), "keep too");
    auto good = icrc("--emit=ir" + files, "(unit gcc)");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(TestSupport::readFile(out), "(unit gcc)\n");
    // The unit has no subprograms and thus no prototypes. The empty file shows that "keep too" was
    // replaced, not merely left alone.
    EXPECT_EQ(TestSupport::readFile(protos), "");
    // Nothing but the two outputs is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
    // The folder "missing" does not exist, so no file can be created next to the requested output.
    auto unwritable = icrc("--emit=ir -o " + shellQuote(dir + "/missing/x.txt"), "(unit)");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot create a file beside"), std::string::npos) << unwritable.err;
}

// The asm path is always built with -m32, while the c path is 32-bit only if the case's own flags
// say so.
bool is32Bit(const std::string& path, const TestIcrc::ExecCase& c) {
    return path == "asm" || c.cflags.find("-m32") != std::string::npos;
}

// The icrc options that emit the unit along each RUN path.
std::string emitOptions(const std::string& path) {
    // No --emit is given here: the path relies on C being what icrc emits by default.
    if (path == "c") return "--prelude";
    if (path == "x86-64") return "--emit=asm --target=x86-64";
    return "--emit=asm";
}

// Emits the case's unit along `path`, builds it with the case's driver,
// runs it and returns what it printed. The x86-64 assembly links with plain
// gcc, as a position-independent program.
std::string runCase(const std::string& file, const std::string& path, const TestIcrc::ExecCase& c) {
    std::string exe = TestSupport::tempPath("");
    std::string driverFile = TestSupport::writeTempFile(c.driver, ".c");
    // gcc goes by the suffix: .c is compiled, .s is assembled.
    std::string code = TestSupport::tempPath(path == "c" ? ".c" : ".s");
    std::string emit = emitOptions(path);
    auto e = icrc(emit + " -o " + shellQuote(code) + " " + shellQuote(file));
    // The ASSERT macros need a void function, and this one returns a string. A failed step is
    // recorded and the later ones still run.
    EXPECT_EQ(e.status, 0) << e.err;
    if (path == "c") {
        // The emitted C itself is clean: it declares what it calls as the C
        // library does and has no unused label.
        auto strict = TestSupport::runCommand("gcc -fsyntax-only -Wall -Wextra -Werror" + c.cflags + " " +
                                              shellQuote(code) + " 2>&1");
        EXPECT_EQ(strict.status, 0) << file << "\n" << strict.output;
    }
    // The case's cflags reach only the c path. The driver is compiled in the same command as the
    // unit, so both sides agree on the word size.
    std::string flags = path == "c" ? c.cflags : path == "asm" ? " -m32" : "";
    auto cc = TestSupport::runCommand("gcc -w" + flags + " -o " + shellQuote(exe) + " " + shellQuote(code) + " " +
                                      shellQuote(driverFile) + " 2>&1");
    EXPECT_EQ(cc.status, 0) << cc.output;
    return is32Bit(path, c) ? TestSupport::run32(exe).output : TestSupport::runCommand(shellQuote(exe)).output;
}

TEST(Icrc, ExecutableCasesPrintWhatTheyExpect) {
    int ran = 0;
    for (const std::string& file : TestIcrc::executableFiles()) {
        auto c = TestIcrc::readDirectives(TestSupport::readFile(file));
        for (const std::string& path : c.paths) {
            ASSERT_TRUE(path == "c" || path == "asm" || path == "x86-64") << file << ": unknown RUN path " << path;
            // Checked for each path, so a machine without 32-bit support still runs the 64-bit
            // paths of the same case.
            if (is32Bit(path, c) && !TestSupport::canRun32Bit()) continue;
            EXPECT_EQ(runCase(file, path, c), c.expected) << file << " along " << path;
            ++ran;
        }
    }
    // With nothing run the test would pass without having checked anything, so it reports itself
    // as skipped.
    if (ran == 0) GTEST_SKIP() << "this machine cannot run the executable cases";
}

} // namespace
} // namespace ICR

// Every .icr file in a cases/ folder under tests/ is a text test (TextCase.h,
// docs/testing.md): icrc runs over it once per RUN line, and its streams must
// be what the file says. VORNICR_UPDATE_TESTS=1 writes the expectations
// afresh instead.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../text/Normalize.h"
#include "AsmToolchain.h"
#include "IcrcRun.h"
#include "TextCase.h"

namespace ICR {
namespace {

namespace fs = std::filesystem;

const char kTestsDir[] = VORNICR_SOURCE_DIR "/tests";

// The case files, as paths relative to tests/, sorted.
std::vector<std::string> relativeCaseFiles() {
    std::vector<std::string> files;
    for (const std::string& file : TestIcrc::caseFiles()) files.push_back(file.substr(sizeof kTestsDir));
    return files;
}

// Dumps that print node addresses are compared with the addresses replaced.
bool printsAddresses(const std::string& args) {
    return args.find("--emit=ascii") != std::string::npos || args.find("--emit=dot") != std::string::npos;
}

TestText::TextRun runIcrc(const TestText::TextRun& want, const std::string& input) {
    TestIcrc::Run r = TestIcrc::icrc(want.args, input);
    std::string out = printsAddresses(want.args) ? TestText::normalizeAddresses(r.out) : r.out;
    return {r.status != 0, want.args, out, r.err};
}

// A listing for the 32-bit target goes to its assembler as well: a text the
// expectations hold must also be one GNU as accepts.
bool isListingFor32Bits(const std::string& args) {
    return args.find("--emit=asm") != std::string::npos && args.find("--target=") == std::string::npos;
}

// What icrc makes of each run of `text` (the whole file on its stdin).
std::vector<TestText::TextRun> runAll(const std::vector<TestText::TextRun>& runs, const std::string& text) {
    std::vector<TestText::TextRun> actual;
    for (const TestText::TextRun& want : runs) actual.push_back(runIcrc(want, text));
    return actual;
}

void expectAsWritten(const std::string& file, const std::vector<TestText::TextRun>& runs,
                     const std::vector<TestText::TextRun>& actual) {
    for (size_t i = 0; i < runs.size(); ++i) {
        const TestText::TextRun& want = runs[i];
        const TestText::TextRun& got = actual[i];
        std::string where = file + ": " + (want.fail ? "RUN-FAIL: " : "RUN: ") + want.args;
        EXPECT_EQ(got.fail, want.fail) << where << "\n" << got.err;
        EXPECT_EQ(got.out, want.out) << where << " (stdout; VORNICR_UPDATE_TESTS=1 rewrites it)";
        EXPECT_EQ(got.err, want.err) << where << " (stderr; VORNICR_UPDATE_TESTS=1 rewrites it)";
        if (!got.fail && isListingFor32Bits(want.args)) {
            TestSupport::AsmOutcome as = TestSupport::assembleOnly(got.out);
            EXPECT_TRUE(as.assembled) << where << ": the assembler refuses the listing\n" << as.diagnostics;
        }
    }
}

class TextCase : public ::testing::TestWithParam<std::string> {};

TEST_P(TextCase, Runs) {
    std::string file = std::string(kTestsDir) + "/" + GetParam();
    std::string text = TestSupport::readFile(file);
    std::string problem;
    std::vector<TestText::TextRun> runs = TestText::parseTextRuns(text, problem);
    ASSERT_EQ(problem, "") << file;
    TestIcrc::ExecCase exec = TestIcrc::readDirectives(text);
    ASSERT_FALSE(runs.empty() && exec.paths.empty()) << file << " has no RUN line";

    std::vector<TestText::TextRun> actual = runAll(runs, text);
    if (!std::getenv("VORNICR_UPDATE_TESTS")) return expectAsWritten(file, runs, actual);

    // An update keeps what each run is meant to do: a RUN that now fails (or
    // a RUN-FAIL that succeeds) is reported, not written down. Messages name
    // lines of the file, which the new expectations may move: the update is
    // repeated until the file stands still.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(actual[i].fail, runs[i].fail) << file << ": " << runs[i].args << "\n" << actual[i].err;
        std::string updated = TestText::withExpectations(text, actual);
        if (updated == text) return;
        std::ofstream(file, std::ios::binary) << updated;
        text = updated;
        actual = runAll(runs, text);
    }
    ADD_FAILURE() << file << ": the expectations do not settle; its output depends on their length";
}

// "passes/cases/const-folds.icr" reads "passes_cases_const_folds" in test names.
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).replace_extension().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, TextCase, ::testing::ValuesIn(relativeCaseFiles()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TextCase);

} // namespace
} // namespace ICR

// Every input that ever made the reader's fuzz target fail stays in
// tests/text/fuzz/regressions/ and is read again here, in every build.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "VornICR.h"

namespace ICR {
namespace {

TEST(TextFuzzRegressions, EveryRecordedInputIsReadSafely) {
    for (auto& entry : std::filesystem::directory_iterator(VORNICR_SOURCE_DIR "/tests/text/fuzz/regressions")) {
        if (entry.path().filename().string()[0] == '.') continue;
        MemMgr::init();
        std::vector<TextDiagnostic> diags;
        auto unit = TextReader::read(TestSupport::readFile(entry.path().string()), "case", diags);
        if (!unit) {
            EXPECT_FALSE(diags.empty()) << entry.path();
            continue;
        }
        std::string printed = TextPrinter::toString(*unit);
        auto again = TextReader::read(printed, "printed", diags);
        ASSERT_TRUE(again) << entry.path();
        EXPECT_EQ(TextPrinter::toString(*again), printed) << entry.path();
    }
}

} // namespace
} // namespace ICR

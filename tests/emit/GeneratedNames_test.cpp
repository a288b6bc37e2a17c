// The prefixes of the names the emitters make up step aside from the
// unit's own names only when a name has their form. That both paths then
// run right is shown by the both-*.icr cases in tests/emit/cases.
#include "emit/GeneratedNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ICR {
namespace {

TEST(MadeUpNames, PrefixesLengthenOnlyForNamesOfTheirForm) {
    struct Case {
        std::vector<std::string> names;
        std::string temp, label, asmLabel, local, global;
    };
    const Case cases[] = {
        {{}, "t", "LAB", ".La", "nl", "ng"},
        {{"t", "t0x", "tmp1", "LABEL", "ng", "x1"}, "t", "LAB", ".La", "nl", "ng"}, // not of the form
        {{"t0", "LAB12", ".La3_1", "nl2", "ng0"}, "t_", "LAB_", ".La_", "nl_", "ng_"},
        {{"t7", "t_3", "t__"}, "t__", "LAB", ".La", "nl", "ng"}, // t_3 also has the form of "t_"
    };
    for (const Case& c : cases) {
        GeneratedNames names;
        names.avoid(c.names);
        EXPECT_EQ(names.prefix(GeneratedNames::TEMP_NAME), c.temp);
        EXPECT_EQ(names.prefix(GeneratedNames::C_LABEL), c.label);
        EXPECT_EQ(names.prefix(GeneratedNames::ASM_LABEL), c.asmLabel);
        EXPECT_EQ(names.prefix(GeneratedNames::LOCAL_DATA), c.local);
        EXPECT_EQ(names.prefix(GeneratedNames::GLOBAL_DATA), c.global);
    }
}

} // namespace
} // namespace ICR

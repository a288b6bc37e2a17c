// icrc --emit=asm refuses a unit with values the 32-bit integer assembly
// emitter cannot translate, naming where the first of them stands.
#include <gtest/gtest.h>

#include "IcrcRun.h"

using namespace ICR::TestIcrc;

TEST(IcrcAsm, RefusesFloatingValuesWithTheirPosition) {
    if (!emitAvailable("asm")) GTEST_SKIP() << "no assembly emitter in this build";
    const std::string unit =
        "(unit gcc\n"
        "    (SUBPROG \"f\" INT_S prototype\n"
        "        (temp t0 INT_S RETURN_TEMP)\n"
        "        (LABEL L0 PROLOGUE_LABEL\n"
        "            (MOVE t0 (UNOP INT_S CONV18_INT (CONST DOUBLE 2.5)))\n"
        "            (JUMP L1))\n"
        "        (LABEL L1 EPILOGUE_LABEL)))\n";
    ICR::TestIcrc::Run refused = icrc("--emit=asm -", unit);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.find("<stdin>:5:"), 0u) << refused.err;
    EXPECT_NE(refused.err.find(": error: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("DOUBLE"), std::string::npos) << refused.err;
    EXPECT_EQ(icrc("--emit=c -", unit).status, 0);
}

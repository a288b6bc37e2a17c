// icrc --emit=asm refuses a unit with values the 32-bit integer assembly
// emitter cannot translate, naming where the first of them stands.
#include <gtest/gtest.h>

#include <vector>

#include "IcrcRun.h"

using namespace ICR::TestIcrc;

struct RefusedCase {
    const char* what;
    const char* unit;
    const char* position; // where stderr starts
    std::vector<const char*> words; // what stderr names
};

const RefusedCase kRefused[] = {
    {"a floating value",
     "(unit gcc\n"
     "    (SUBPROG \"f\" INT_S prototype\n"
     "        (temp t0 INT_S RETURN_TEMP)\n"
     "        (LABEL L0 PROLOGUE_LABEL\n"
     "            (MOVE t0 (UNOP INT_S CONV18_INT (CONST DOUBLE 2.5)))\n"
     "            (JUMP L1))\n"
     "        (LABEL L1 EPILOGUE_LABEL)))\n",
     "<stdin>:5:", {"DOUBLE"}},
    // A call passes its arguments as its declared prototype says: a
    // prototype with a floating parameter is as untranslatable.
    {"a call following a prototype with a floating parameter",
     "(unit gcc\n"
     "    (declare INT_S \"scale\" INT_S DOUBLE)\n"
     "    (SUBPROG \"f\" VOID prototype\n"
     "        (LABEL L0 PROLOGUE_LABEL\n"
     "            (EXP (CALL INT_S \"scale\" (CONST INT_S 1) (CONST INT_S 2)))\n"
     "            (JUMP L1))\n"
     "        (LABEL L1 EPILOGUE_LABEL)))\n",
     "<stdin>:5:18:", {"'scale'", "DOUBLE"}},
};

TEST(IcrcAsm, RefusesValuesBeyond32BitsWithTheirPosition) {
    if (!emitAvailable("asm")) GTEST_SKIP() << "no assembly emitter in this build";
    for (const RefusedCase& c : kRefused) {
        ICR::TestIcrc::Run refused = icrc("--emit=asm -", c.unit);
        EXPECT_NE(refused.status, 0) << c.what;
        EXPECT_EQ(refused.out, "") << c.what;
        EXPECT_EQ(refused.err.find(c.position), 0u) << c.what << ": " << refused.err;
        EXPECT_NE(refused.err.find(": error: "), std::string::npos) << c.what << ": " << refused.err;
        for (const char* w : c.words) EXPECT_NE(refused.err.find(w), std::string::npos) << c.what << ": " << refused.err;
        EXPECT_EQ(icrc("--emit=c -", c.unit).status, 0) << c.what;
    }
}

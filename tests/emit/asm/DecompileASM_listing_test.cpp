// The frame layout the assembly emitter gives every kind of temporary,
// seen through the emitter itself: the unit's decompile refuses 64-bit
// values, whose slots are laid out all the same. The listings of whole
// units are text tests in tests/emit/cases (asm-*.icr).
#include "emit/asm/DecompileASM.h"

#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "ir/ICR_file.h"

using namespace ICR;
using namespace ICR::TestSupport;

TEST(DecompileASMListing, FrameLayout) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "g", false);
    s->makeStatic();
    for (DataType t : {INT_S, CHAR_U, INT64_S, INT_S}) s->getArgTemp(t);
    TEMP* used[5] = {s->getTemp(INT_S, 0, IN_USE_TEMP), s->getTemp(CHAR_S, 0, IN_USE_TEMP),
                     s->getTemp(CHAR_S, 0, IN_USE_TEMP), s->getTemp(INT64_U, 0, IN_USE_TEMP),
                     s->getTemp(POINTER, 10, IN_USE_TEMP)};
    s->getTemp(INT_S, 0, IN_USE_TEMP); // used by no statement: no slot
    for (TEMP* t : used) s->getStartLabel()->addStmt(new EXP(t));
    // The unit's decompile refuses 64-bit values; the frame code still
    // lays out their slots, seen through the emitter itself.
    std::ostringstream out;
    captureStdout([&] { DecompileASM(out, true).decompileSubprog(s); });
    std::string listing = out.str();
    for (const char* line : {"    t0 = 8", "    t1 = 12", "    t2 = 16", "    t3 = 24", "    t4 = -8", "    t5 = -9",
                             "    t6 = -10", "    t7 = -24", "    t8 = -40", "    sub esp, 40"})
        EXPECT_NE(listing.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(listing.find("t9 ="), std::string::npos);
    EXPECT_EQ(listing.find(".globl"), std::string::npos);
}

// An instruction line longer than the text buffer's chunk arrives whole, in
// its place among the lines around it.
TEST(DecompileASMListing, LineLongerThanAChunk) {
    ICR_file unit(true, true, true);
    SUBPROG* s = unit.createSubprog(VOID, "g", false);
    const std::string callee(70000, 'f');
    s->getStartLabel()->addStmt(new EXP(new CALL(VOID, callee.c_str())));
    s->getStartLabel()->addStmt(new EXP(new CALL(VOID, "h")));
    std::ostringstream out;
    captureStdout([&] {
        DecompileASM emitter(out, true);
        emitter.decompileSubprog(s);
        emitter.flushText();
    });
    EXPECT_NE(out.str().find("\n    call " + callee + "\n    call h\n"), std::string::npos);
}

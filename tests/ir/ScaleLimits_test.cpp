// No walker runs out of the default 8 MiB stack on what the Verifier
// accepts: expressions nested MAX_EXPR_DEPTH deep and SEQ chains of any
// length. Each walker gets a fresh unit, since emitting one clears it. And
// the shapes that once cost seconds or crashed (bench/scale_bench.cpp
// measures them) now take a blink at sizes ten times those that did.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "ScaleShapes.h"
#include "VornICR.h"
#include "passes/PassRegistry.h"
#include "text/TextPrinter.h"
#include "text/TextReader.h"

namespace ICR {
namespace {

struct Walker {
    const char* name;
    bool asmMode;
    std::function<void(ICR_file&, SUBPROG*)> run;
};

// Dumps of deep trees are large (every line is indented by its depth);
// this stream only counts what it is given.
struct CountingBuffer : std::streambuf {
    size_t count = 0;
    int overflow(int c) override { return ++count, c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return count += n, n; }
};

template <class Dump>
void dumpTo(Dump dump) {
    CountingBuffer counter;
    std::ostream out(&counter);
    EXPECT_TRUE(dump(out));
    EXPECT_GT(counter.count, 0u);
}

void decompile(ICR_file& unit) {
    std::ostringstream code, protos;
    EXPECT_TRUE(unit.decompile(code, protos));
    EXPECT_NE(code.str().find("t0"), std::string::npos);
}

std::vector<Walker> walkers() {
    std::vector<Walker> w = {
        {"verifier", false, [](ICR_file& u, SUBPROG*) { EXPECT_TRUE(Verifier(u).isValid()); }},
        {"flatten", false, [](ICR_file& u, SUBPROG*) { EXPECT_TRUE(u.flatten()); }},
        {"C", false, [](ICR_file& u, SUBPROG*) { decompile(u); }},
        {"assembly", true, [](ICR_file& u, SUBPROG*) { decompile(u); }},
        {"flattened assembly", true, [](ICR_file& u, SUBPROG*) { u.flatten(), decompile(u); }},
        {"ascii", false, [](ICR_file& u, SUBPROG*) { dumpTo([&u](std::ostream& o) { return u.dumpAscii(o); }); }},
        {"dot", false, [](ICR_file& u, SUBPROG*) { dumpTo([&u](std::ostream& o) { return u.dumpDot(o); }); }},
        {"text", false, [](ICR_file& u, SUBPROG*) { EXPECT_FALSE(TextPrinter::toString(u).empty()); }},
    };
    for (const std::string& pass : passNames())
        w.push_back({pass.c_str(), false, [pass](ICR_file&, SUBPROG* s) { EXPECT_TRUE(runPassByName(pass, s)); }});
    return w;
}

// `skip` names a walker left out.
void runEveryWalker(const std::function<SUBPROG*(ICR_file&)>& build, const std::string& skip = "") {
    for (const Walker& w : walkers()) {
        if (w.name == skip) continue;
        SCOPED_TRACE(w.name);
        ICR_file unit(true, w.asmMode, true);
        w.run(unit, build(unit));
    }
}

TEST(ScaleLimits, EveryWalkerTakesAnExpressionAtTheDepthLimit) {
    runEveryWalker([](ICR_file& u) { return scale::deepExpr(u, MAX_EXPR_DEPTH); });
}

TEST(ScaleLimits, EveryWalkerTakesALongSeqChain) {
    // The ASCII dump indents every part of a chain one level deeper than
    // the one before, so its text grows with the square of the length.
    runEveryWalker([](ICR_file& u) { return scale::longChain(u, 200000); }, "ascii");
}

// 20,000 assignments to one temporary in one label: each kills all the
// others, which per-statement sets paid for with the square of the count.
TEST(ScaleLimits, ReachingDefinitionsOfManyAssignmentsToOneTemporary) {
    ICR_file unit(true, false, true);
    SUBPROG* s = scale::oneTempManyDefs(unit, 20000);
    EXPECT_TRUE(runPassByName("reaching-defs", s));
    StmtBase* last = static_cast<SEQ*>(s->getStartLabel()->getStmts().front())->getRight();
    while (last->getNodeType() == NODE_SEQ) last = static_cast<SEQ*>(last)->getLeft();
    auto* facts = dynamic_cast<LocalReachingDefs::StmtAnnotation*>(last->getAnnotation());
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->inSet().size(), 1u);
}

TEST(ScaleLimits, ReachingDefinitionsWithThousandsOfTemporaries) {
    ICR_file unit(true, false, true);
    EXPECT_TRUE(runPassByName("reaching-defs", scale::manyLive(unit, 3000)));
}

// 3,000 temporaries live at once: a set per statement of up to 3,000
// elements each, unless the sets share what they have in common.
TEST(ScaleLimits, LivenessOfThousandsOfTemporariesLiveAtOnce) {
    ICR_file unit(true, false, true);
    SUBPROG* s = scale::manyLive(unit, 3000);
    const unsigned before = MemMgr::getMemoryUsage();
    EXPECT_TRUE(runPassByName("dead-stmts", s));
    // Sets of their own would take tens of bytes per element: gigabytes.
    EXPECT_LT(MemMgr::getMemoryUsage() - before, 200u << 20);
    auto* first = static_cast<SEQ*>(s->getStartLabel()->getStmts().front())->getLeft();
    auto* facts = dynamic_cast<LivenessAnnotation*>(first->getAnnotation());
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->outSet.size(), 2u);  // the argument and the result
}

// Folding asked at every level of a deep expression whether the rest of it
// calls a function, walking it again each time.
TEST(ScaleLimits, ConstantFoldingOfADeepExpression) {
    ICR_file unit(true, false, true);
    SUBPROG* s = scale::deepExpr(unit, MAX_EXPR_DEPTH);
    const std::string plusZero = "(CONST INT_S 0)";
    EXPECT_NE(TextPrinter::toString(unit).find(plusZero), std::string::npos);
    EXPECT_TRUE(runPassByName("const", s));
    EXPECT_EQ(TextPrinter::toString(unit).find(plusZero), std::string::npos);
}

// Declaring t9999999 once created ten million unused ids one by one.
TEST(ScaleLimits, ReadingHighTemporaryIds) {
    std::vector<TextDiagnostic> diagnostics;
    auto unit = TextReader::read(scale::highTempIdsText(200, 9999999), "ids.icr", diagnostics);
    ASSERT_TRUE(unit) << diagnostics.front().text();
    EXPECT_EQ(unit->getSubprogs().back()->getAllTemps().back()->getId(), 9999999u);
}

} // namespace
} // namespace ICR

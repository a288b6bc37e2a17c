// Printing and reading back: a unit built through the interface comes back
// with the same dumps and emitted text; canonical texts are fixed points.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Normalize.h"
#include "TestSupport.h"
#include "VornICR.h"

#if __has_include("emit/c/DecompileC.h")
// Set by whether the header can be found, so the test still builds, without the matching
// comparisons, where the emitter is absent.
#define HAVE_C_EMITTER 1
#else
#define HAVE_C_EMITTER 0
#endif
#if __has_include("dump/DumpDot.h")
#define HAVE_DOT 1
#else
#define HAVE_DOT 0
#endif

namespace ICR {
namespace {

// A unit that uses every kind of node, name and declaration the text has.
void buildRichUnit(ICR_file& u) {
    // A writable array, since CONST takes the text as void* and a string literal would need its
    // const cast away. Being static, it outlives the unit.
    static char pointerText[] = "&ng1[1]";
    CALL* protoCall = new CALL(INT_S, "puts",
                               std::vector<ExprBase*>{new CONST(static_cast<void*>(nullptr)), new CONST(POINTER, 4096LL),
                                                      new CONST(static_cast<void*>(pointerText))});
    protoCall->setStaticCall(true);
    u.addFunctionPrototype(protoCall);
    // Quotes, a line break, a tab and a control byte make the printer escape and the reader undo
    // it.
    NAME* str = u.getName(STRINGLIT_REF, "say \"hi\"\\n\t\x01");
    NAME* arr = u.getName(std::list<ExprBase*>{new CONST(1), new CONST(-2), new CONST(3)});
    u.getName(new CONST(2.5));
    NAME* ext = u.getName(EXTERN_DATA_REF, "errno");
    NAME* object = u.getName(EXTERN_ADDRESS_REF, "environ");
    u.declareFunction(INT_S, "printf", {POINTER}, true, "stdio.h");
    u.declareFunction(CHAR_U, "pick", {POINTER, CHAR_S});
    u.getName(SUBPROG_REF, "callback");

    SUBPROG* f = u.createSubprog(INT64_S, "f", true);
    f->makeStatic();
    f->makeResolutionFunction();
    TEMP* a = f->getArgTemp(INT_S);
    TEMP* b = f->getArgTemp(DOUBLE);
    TEMP* t = f->getTemp(INT64_S, 0, IN_USE_TEMP);
    TEMP* buf = f->getTemp(POINTER, 24, IN_USE_TEMP);
    TEMP* fp = f->getTemp(POINTER, 0, PERMANENT_TEMP);
    TEMP* spare = f->getTemp(CHAR_U, 0, IN_USE_TEMP);
    f->createTempId(); // an id nobody uses
    TEMP* late = f->getTemp(FLOAT, 0, IN_USE_TEMP);
    // `spare` is freed here, yet statements below still use it, so the text has to carry a
    // temporary's state apart from its uses.
    f->freeTemp(spare);
    LABEL* loop = f->createNewLabel(REGULAR_LABEL);
    // As with the temporary id above, no label is made for this id, so the label numbers have a
    // gap for the text to keep.
    f->createLabelId();
    LABEL* out = f->createNewLabel(REGULAR_LABEL);
    LABEL* empty = f->createNewLabel(EPILOGUE_LABEL);
    (void)empty;
    NAME* local = f->getName(std::list<ExprBase*>{f->getName(loop), f->getName(out)});
    // The largest unsigned 64-bit value, which a signed reading would turn into -1.
    NAME* one = f->getName(new CONST(static_cast<unsigned long long>(UINT64_MAX)));
    f->getName(STRINGLIT_REF, "");

    LABEL* start = f->getStartLabel();
    start->addStmt(new MOVE(t, new UNOP(INT64_S, CONV25_INT64, a)));
    start->addStmt(new MOVE(t, new UNOP(INT64_U, CONV28_UINT64, a)));
    start->addStmt(new MOVE(new MEM(INT_S, new BINOP(POINTER, PLUS, buf, new CONST(4))), new CONST(-7)));
    // A SEQ whose second half is missing must survive the trip as well.
    start->addStmt(new SEQ(new NOP(), nullptr));
    start->addStmt(new EXP(new CALL(INT_S, "puts", std::vector<ExprBase*>{str})));
    auto* viaPointer = new CALL(VOID, fp, std::vector<ExprBase*>{b, new CONST(FLOAT, 0.1)});
    start->addStmt(new EXP(viaPointer));
    auto* statik = new CALL(INT_S, "helper");
    statik->setStaticCall(true);
    u.addFunctionPrototype(statik);
    start->addStmt(new MOVE(late, new UNOP(FLOAT, CONV13_FLOAT, statik)));
    start->addStmt(new MOVE(fp, arr));
    start->addStmt(new EXP(new CALL(VOID, "printf", std::vector<ExprBase*>{str, spare})));
    start->addStmt(new MOVE(spare, new CALL(CHAR_U, "pick", std::vector<ExprBase*>{object, a})));
    start->addStmt(new MOVE(new MEM(INT_S, ext), new CONST(INT_U, -1LL)));
    start->addStmt(new MOVE(fp, local));
    start->addStmt(new MOVE(t, one));
    start->addStmt(new CJUMP(GE, t, new CONST(0LL), loop, out));
    loop->addStmt(new MOVE(t, new BINOP(INT64_S, MINUS, t, new CONST(1LL))));
    // `local` lists the addresses of loop and out, so with 4-byte pointers local + 4 is the entry
    // for out, and the jump goes there through memory.
    loop->addStmt(new JUMP(new MEM(POINTER, new BINOP(POINTER, PLUS, local, new CONST(4)))));
    out->addStmt(new MOVE(f->getReturnTemp(), t));
    out->addStmt(new JUMP(f->getReturnLabel()));

    SUBPROG* g = u.createSubprog(VOID, "callback", false);
    g->makeExtern();
    g->getStartLabel()->addStmt(new EXP(new CALL(INT_S, "f", std::vector<ExprBase*>{new CONST(1), new CONST(2.0)})));
    // With its return label gone, g needs another way to end its start label, so that label jumps
    // to itself.
    g->freeDeadLabel(g->getReturnLabel());
    g->getStartLabel()->addStmt(new JUMP(g->getStartLabel()));
}

std::string asciiOf(ICR_file& u) {
    std::ostringstream out;
    u.dumpAscii(out);
    return TestText::normalizeAddresses(out.str());
}

// Turns each diagnostic into a failure that shows the whole text, and lets the test go on. The
// unit may be null, so callers assert on it.
std::unique_ptr<ICR_file> readBack(const std::string& text) {
    std::vector<TextDiagnostic> diags;
    auto unit = TextReader::read(text, "printed.icr", diags);
    for (auto& d : diags) ADD_FAILURE() << d.text() << "\n" << text;
    return unit;
}

TEST(TextRoundTrip, UnitBuiltThroughTheInterfaceComesBackEqual) {
    ICR_file original(true, false, true);
    buildRichUnit(original);
    // Checked first, so that a mistake in buildRichUnit is not taken for one in the printer or the
    // reader.
    ASSERT_TRUE(Verifier(original).isValid());
    std::string text = TextPrinter::toString(original);
    std::string ascii = asciiOf(original);
    auto copy = readBack(text);
    ASSERT_TRUE(copy);
    EXPECT_EQ(TextPrinter::toString(*copy), text);
    // Equal texts say nothing about what the printer leaves out, so the dump and the prototype
    // counts are compared as well.
    EXPECT_EQ(asciiOf(*copy), ascii);
    EXPECT_EQ(copy->getCallPrototypes().size(), original.getCallPrototypes().size());
    EXPECT_EQ(copy->getSubprogPrototypes().size(), original.getSubprogPrototypes().size());
    EXPECT_EQ(copy->getNamePrototypes().size(), original.getNamePrototypes().size());
#if HAVE_DOT
    std::ostringstream dot1, dot2;
    // The captured text is dropped on purpose: the wrapper keeps whatever dumpDot sends to
    // std::cout out of the test log, while the graph goes to dot1.
    TestSupport::captureStdout([&] { original.dumpDot(dot1); });
    TestSupport::captureStdout([&] { copy->dumpDot(dot2); });
    EXPECT_EQ(TestText::normalizeAddresses(dot2.str()), TestText::normalizeAddresses(dot1.str()));
#endif
#if HAVE_C_EMITTER
    std::ostringstream c1, p1, c2, p2;
    // `text` is an ordinary string and outlasts the rewind; `original` and `copy` are not used
    // again after this call.
    original.decompile(c1, p1); // rewinds the arena: read the text again
    auto again = readBack(text);
    ASSERT_TRUE(again);
    again->decompile(c2, p2);
    EXPECT_EQ(c2.str(), c1.str());
    EXPECT_EQ(p2.str(), p1.str());
#endif
}

// The example file itself is no reference, since its layout and comments are free. What must hold
// is that printing settles after one round: the printed text, read and printed again, stays the
// same.
TEST(TextRoundTrip, CanonicalTextOfEveryExampleIsAFixedPoint) {
    int seen = 0;
    for (auto& entry : std::filesystem::directory_iterator(VORNICR_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".icr") continue;
        ++seen;
        // The units of the previous example are local to the loop body, so they are destroyed
        // before this runs.
        MemMgr::init();
        auto unit = readBack(TestSupport::readFile(entry.path().string()));
        ASSERT_TRUE(unit) << entry.path();
        std::string canonical = TextPrinter::toString(*unit);
        auto again = readBack(canonical);
        ASSERT_TRUE(again) << entry.path();
        EXPECT_EQ(TextPrinter::toString(*again), canonical) << entry.path();
    }
    // Without this, a directory with no .icr files would pass with nothing checked.
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace ICR

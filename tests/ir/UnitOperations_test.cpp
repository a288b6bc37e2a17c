// What the operations over a whole unit do with a unit they cannot handle
// (refused with the Verifier's words, nothing written, nothing changed),
// with output streams that fail, and with two units alive at once.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>

#include "TestSupport.h"
#include "ir/ICR_file.h"

namespace ICR {
namespace {

using TestSupport::captureStdout;

// int <name>(int a) { return a * a + 1; }, with a nested operand.
SUBPROG* buildSquare(ICR_file& unit, const char* name) {
    SUBPROG* s = unit.createSubprog(INT_S, name, true);
    TEMP* a = s->getArgTemp(INT_S);
    LABEL* l = s->getStartLabel();
    // The product is an operand of the sum, which gives flatten something to take apart. Callers
    // that need more than this use the returned subprogram to add statements or labels.
    l->addStmt(new MOVE(s->getReturnTemp(),
                        new BINOP(INT_S, PLUS, new BINOP(INT_S, MUL, a, a), new CONST(1))));
    l->addStmt(new JUMP(s->getReturnLabel()));
    return s;
}

struct Emitted {
    bool ok = false;
    std::string code, protos, diagnostics;
};

Emitted decompileCapturing(ICR_file& unit, std::ostream* code = nullptr, std::ostream* protos = nullptr) {
    Emitted e;
    std::ostringstream codeText, protosText, diagnostics;
    unit.setDiagnostics(diagnostics);
    captureStdout([&] { e.ok = unit.decompile(code ? *code : codeText, protos ? *protos : protosText); });
    e.code = codeText.str();
    e.protos = protosText.str();
    e.diagnostics = diagnostics.str();
    // The unit outlives the local stream, so it must not keep pointing at it after the return.
    unit.setDiagnostics(std::cerr);
    return e;
}

// The text of a unit built by `build` alone in its own unit, for comparing.
std::string referenceText(bool asmMode, const std::function<void(ICR_file&)>& build) {
    ICR_file unit(true, asmMode, true);
    build(unit);
    // The tests that compare with this text flatten their units as well; in C mode an unflattened
    // unit would print its nested operands differently.
    unit.flatten();
    return decompileCapturing(unit).code;
}

// A stream buffer that takes `room` bytes and then fails every write, as a
// full disk does.
class FullDisk : public std::streambuf {
public:
    explicit FullDisk(size_t room) : room(room) {}

protected:
    // The buffer has no put area, so every character arrives here. With room 20 the first twenty
    // are taken and the next gets eof, which the ostream on top records as a failure.
    int_type overflow(int_type c) override {
        if (room == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
        --room;
        return c;
    }

private:
    // Bytes that can still be taken; at 0 all further writes fail.
    size_t room;
};

// Invalid units that used to crash the operations, each with a word of the
// Verifier's message about it.
struct InvalidUnit {
    const char* what;
    std::function<void(ICR_file&)> build;
    // Only a part of the diagnostic: it is searched for in the text, so what stands before and
    // after it may vary.
    const char* message;
};

const InvalidUnit invalidUnits[] = {
    {"the return temporary of a VOID subprogram as a destination",
     [](ICR_file& unit) {
         // For a VOID subprogram getReturnTemp gives null, so the MOVE below is built without a
         // destination.
         SUBPROG* s = unit.createSubprog(VOID, "v", true);
         s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new CONST(1)));
         s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
     },
     "in subprogram 'v': MOVE destination: expected an expression, found none"},
    {"a missing BINOP operand",
     [](ICR_file& unit) {
         // Starts from a valid subprogram and appends one bad statement, so an operation that
         // worked as it went along would already have handled good code before meeting the fault.
         SUBPROG* s = buildSquare(unit, "sq");
         s->getStartLabel()->addStmt(new EXP(new BINOP(INT_S, PLUS, nullptr, new CONST(1))));
     },
     "BINOP left operand: expected an expression, found none"},
    {"alloca without its argument",
     [](ICR_file& unit) {
         SUBPROG* s = unit.createSubprog(POINTER, "a", true);
         s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new CALL(POINTER, "alloca")));
         s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
     },
     "CALL of 'alloca': expected an argument (the size), found none"},
};

// Gives the four operations one signature so that a single loop can drive them. The name is also
// the prefix expected in the diagnostics, as in "dumpDot: ".
struct Operation {
    const char* name;
    std::function<bool(ICR_file&, std::ostream&)> run;
};

const Operation operations[] = {
    {"flatten", [](ICR_file& u, std::ostream&) { return u.flatten(); }},
    {"dumpAscii", [](ICR_file& u, std::ostream& out) { return u.dumpAscii(out); }},
    {"dumpDot", [](ICR_file& u, std::ostream& out) { return u.dumpDot(out); }},
    {"decompile", [](ICR_file& u, std::ostream& out) {
         // The prototypes are appended to the same stream, so one check for empty output covers
         // both texts.
         std::ostringstream protos;
         bool ok = u.decompile(out, protos);
         out << protos.str();
         return ok;
     }},
};

// Adds up the entries in the statement lists of all labels in all subprograms. Comparing the sum
// before and after a refused operation shows whether statements were added or removed.
size_t statementCount(const ICR_file& unit) {
    size_t n = 0;
    for (SUBPROG* s : unit.getSubprogs())
        for (const auto& entry : s->getAllLabels()) n += entry.second->getStmts().size();
    return n;
}

// Three invalid units, four operations and two modes make 24 cases, each on a newly built unit, so
// no case sees what an earlier one left behind.
TEST(UnitOperations, InvalidUnitIsRefusedWithTheVerifiersWordsAndLeftAlone) {
    for (const InvalidUnit& bad : invalidUnits) {
        for (const Operation& op : operations) {
            for (bool asmMode : {false, true}) {
                ICR_file unit(true, asmMode, true);
                bad.build(unit);
                size_t before = statementCount(unit);
                std::ostringstream out, diagnostics;
                unit.setDiagnostics(diagnostics);
                // Starts as true so that the expectation of false can only be met by the
                // operation's own result.
                bool ok = true;
                // Standard output is captured too, since text printed there would not show up in
                // the stream that was passed in.
                std::string printed = captureStdout([&] { ok = op.run(unit, out); });
                std::string where = std::string(bad.what) + ", " + op.name + (asmMode ? " (assembly)" : " (C)");
                EXPECT_FALSE(ok) << where;
                EXPECT_EQ(out.str(), "") << where;
                EXPECT_EQ(printed, "") << where;
                EXPECT_NE(diagnostics.str().find(std::string(op.name) + ": "), std::string::npos) << where;
                EXPECT_NE(diagnostics.str().find(bad.message), std::string::npos) << where << diagnostics.str();
                EXPECT_EQ(statementCount(unit), before) << where;
                EXPECT_FALSE(unit.getSubprogs().empty()) << where;
            }
        }
    }
}

TEST(UnitOperations, FlattenAndDecompileRefusesAnInvalidUnitAsFlattenDoes) {
    for (const InvalidUnit& bad : invalidUnits) {
        for (bool asmMode : {false, true}) {
            std::ostringstream alone, together, code, protos;
            ICR_file first(true, asmMode, true);
            first.setDiagnostics(alone);
            bad.build(first);
            EXPECT_FALSE(first.flatten());
            ICR_file second(true, asmMode, true);
            second.setDiagnostics(together);
            bad.build(second);
            size_t before = statementCount(second);
            EXPECT_FALSE(second.flattenAndDecompile(code, protos)) << bad.what;
            // The same fault goes through flatten alone and through the combined call, and the
            // whole diagnostic must be equal, including the operation name at its front.
            EXPECT_EQ(together.str(), alone.str()) << bad.what;
            EXPECT_EQ(code.str() + protos.str(), "") << bad.what;
            EXPECT_EQ(statementCount(second), before) << bad.what;
        }
    }
}

TEST(UnitOperations, ValidUnitsStillSucceedAndDiagnosticsStayQuiet) {
    ICR_file unit(true, true, true);
    buildSquare(unit, "sq");
    std::ostringstream out, diagnostics;
    unit.setDiagnostics(diagnostics);
    EXPECT_TRUE(unit.flatten());
    captureStdout([&] {
        EXPECT_TRUE(unit.dumpAscii(out));
        EXPECT_TRUE(unit.dumpDot(out));
    });
    // The Graphviz dump's statistics are all the unit has to say.
    const std::string stats = diagnostics.str();
    // A result of 0 from rfind with start 0 means the text begins with this line, so neither
    // flatten nor the ASCII dump wrote a diagnostic before it.
    EXPECT_EQ(stats.rfind("ICR Statictics for SUBPROG sq\n", 0), 0u) << stats;
    Emitted e = decompileCapturing(unit);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(diagnostics.str(), stats);
    EXPECT_TRUE(unit.getSubprogs().empty());
}

// The 32-bit assembly output has no code for wider or floating values; the
// C output has.
TEST(UnitOperations, AssemblyRefusesValuesWiderThan32Bits) {
    const struct {
        const char* what;
        std::function<void(ICR_file&)> build;
        const char* reason;
    } cases[] = {
        {"INT64_S result",
         [](ICR_file& unit) {
             SUBPROG* s = unit.createSubprog(INT64_S, "big", true);
             // The value 12000000000 is beyond the 4294967295 that 32 bits can hold, but it is the
             // type of the result that the expected reason names.
             s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new CONST(INT64_S, 12000000000LL)));
             s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
         },
         "in subprogram 'big': return value of type INT64_S"},
        {"DOUBLE operator inside an int subprogram",
         [](ICR_file& unit) {
             // A subprogram the assembly output can handle comes first, and the reason must still
             // name 'half', so the check has to go on past the first one.
             buildSquare(unit, "fine");
             SUBPROG* s = unit.createSubprog(INT_S, "half", true);
             TEMP* d = s->getTemp(DOUBLE, 0, IN_USE_TEMP);
             s->getStartLabel()->addStmt(new MOVE(d, new BINOP(DOUBLE, PLUS, new CONST(0.5), new CONST(0.5))));
             // The result is converted back to int, so the signature alone gives no ground for
             // refusal; only the DOUBLE values inside do.
             s->getStartLabel()->addStmt(new MOVE(s->getReturnTemp(), new UNOP(INT_S, CONV4_INT, d)));
             s->getStartLabel()->addStmt(new JUMP(s->getReturnLabel()));
         },
         "in subprogram 'half': "},
    };
    for (const auto& c : cases) {
        ICR_file unit(true, true, true);
        c.build(unit);
        Emitted e = decompileCapturing(unit);
        EXPECT_FALSE(e.ok) << c.what;
        EXPECT_EQ(e.code, "") << c.what;
        EXPECT_EQ(e.protos, "") << c.what;
        EXPECT_NE(e.diagnostics.find(std::string("decompile: ") + c.reason), std::string::npos)
            << c.what << ": " << e.diagnostics;
        EXPECT_FALSE(unit.getSubprogs().empty()) << c.what;

        // The same program in a C unit must succeed, which shows that the refusal belongs to the
        // assembly output and that the program itself is valid.
        ICR_file cUnit(true, false, true);
        c.build(cUnit);
        EXPECT_TRUE(decompileCapturing(cUnit).ok) << c.what << " in C";
    }
}

TEST(UnitOperations, StreamThatFailedBeforeWritingIsRefusedAndTheUnitKept) {
    for (bool asmMode : {false, true}) {
        const std::string expected = referenceText(asmMode, [](ICR_file& u) { buildSquare(u, "sq"); });
        ICR_file unit(true, asmMode, true);
        buildSquare(unit, "sq");
        unit.flatten();

        std::ofstream unopened;
        Emitted e = decompileCapturing(unit, &unopened);
        EXPECT_FALSE(e.ok);
        EXPECT_NE(e.diagnostics.find("decompile: the code stream has failed"), std::string::npos) << e.diagnostics;
        std::ostringstream badProtos;
        // Only the prototype stream is bad here, yet the good code stream must stay empty too, so
        // both have to be checked before the first write.
        badProtos.setstate(std::ios::badbit);
        Emitted p = decompileCapturing(unit, nullptr, &badProtos);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.code, "") << "nothing is written when either stream has failed";

        std::ostringstream diagnostics;
        // The calls above left the unit on std::cerr, so a stream has to be set again to catch
        // what the dumps say.
        unit.setDiagnostics(diagnostics);
        EXPECT_FALSE(unit.dumpAscii(unopened));
        EXPECT_FALSE(unit.dumpDot(unopened));
        EXPECT_NE(diagnostics.str().find("dumpDot: the output stream has failed"), std::string::npos);
        unit.setDiagnostics(std::cerr);

        Emitted again = decompileCapturing(unit);
        EXPECT_TRUE(again.ok);
        EXPECT_EQ(again.code, expected);
    }
}

// A failure while writing is known only afterwards: reported, and the unit
// is spent as after success.
TEST(UnitOperations, StreamThatFailsWhileWritingIsReported) {
    for (bool asmMode : {false, true}) {
        ICR_file unit(true, asmMode, true);
        buildSquare(unit, "sq");
        unit.flatten();
        // Twenty bytes are fewer than the function's text needs, so the stream is good at the
        // start and fails partway through.
        FullDisk disk(20);
        std::ostream full(&disk);
        Emitted e = decompileCapturing(unit, &full);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.diagnostics, "decompile: writing to the code stream failed; its text is incomplete\n");
        // Unlike a refusal before writing, this failure comes too late to keep the unit: its
        // subprograms are gone and the memory count is 0.
        EXPECT_TRUE(unit.getSubprogs().empty());
        EXPECT_EQ(unit.getMemoryUsage(), 0u);
    }
    ICR_file unit(true, false, true);
    buildSquare(unit, "sq");
    // Pass 0 is the ASCII dump and pass 1 the Graphviz dump. One unit serves both, because a dump
    // that fails partway does not spend it.
    for (int dot = 0; dot < 2; ++dot) {
        FullDisk disk(10);
        std::ostream full(&disk);
        std::ostringstream diagnostics;
        unit.setDiagnostics(diagnostics);
        bool ok = true;
        captureStdout([&] { ok = dot ? unit.dumpDot(full) : unit.dumpAscii(full); });
        EXPECT_FALSE(ok);
        EXPECT_NE(diagnostics.str().find("stream failed; its text is incomplete"), std::string::npos);
    }
    // The last stream set was local to the loop body and is gone by now.
    unit.setDiagnostics(std::cerr);
}

// Emitting one unit must not rewind the arena under another that is being
// built; once it is the only unit alive, emission rewinds again.
TEST(UnitOperations, TwoUnitsAliveAtOnceKeepTheirNodes) {
    // Both reference texts are made before the two units below exist, so each comes from a unit
    // that was alone.
    const std::string first = referenceText(false, [](ICR_file& u) { buildSquare(u, "first"); });
    const std::string second = referenceText(false, [](ICR_file& u) {
        SUBPROG* s = buildSquare(u, "second");
        s->createNewLabel(REGULAR_LABEL)->addStmt(new JUMP(s->getReturnLabel()));
    });

    // Held by pointer so that it can be destroyed before b, which the last part of the test needs.
    auto a = std::make_unique<ICR_file>(true, false, true);
    buildSquare(*a, "first");
    ICR_file b(true, false, true);
    SUBPROG* s = buildSquare(b, "second");
    a->flatten();
    EXPECT_EQ(decompileCapturing(*a).code, first);
    EXPECT_GT(b.getMemoryUsage(), 0u) << "the arena was rewound under a live unit";

    // Building on goes on in the same arena memory as before.
    s->createNewLabel(REGULAR_LABEL)->addStmt(new JUMP(s->getReturnLabel()));
    // The subprogram behind s was built before the other unit was emitted. If its nodes had been
    // overwritten by that emission, the text of b would no longer match the reference.
    b.flatten();
    EXPECT_EQ(decompileCapturing(b).code, second);

    // From here b is the only unit alive. It was emptied by its own emission, so it gets a new
    // subprogram, and emitting that must bring the memory count down to 0.
    a.reset();
    buildSquare(b, "again");
    decompileCapturing(b);
    EXPECT_EQ(b.getMemoryUsage(), 0u) << "the only unit alive rewinds the arena";
}

} // namespace
} // namespace ICR

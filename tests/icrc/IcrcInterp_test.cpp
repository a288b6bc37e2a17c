// icrc --run and --check: every example runs in the interpreter with its
// expected output, all outputs agree on every example, a difference is
// found, and the exit statuses tell a program's own status from a stop.
#include <gtest/gtest.h>

#include "IcrcRun.h"

namespace ICR {
namespace {

using TestIcrc::icrc;
using TestSupport::shellQuote;

// Runs each file that has "; EXPECT:" lines and compares its standard output with them exactly.
// The program's own result becomes the exit status, so these examples must also return 0.
TEST(IcrcRun, EveryExamplePrintsWhatItExpects) {
    int ran = 0;
    for (const std::string& file : TestIcrc::icrFiles()) {
        std::string text = TestSupport::readFile(file);
        auto c = TestIcrc::readDirectives(text);
        if (c.expected.empty()) continue;
        auto r = icrc("--run " + shellQuote(file));
        EXPECT_EQ(r.status, 0) << file << "\n" << r.err;
        EXPECT_EQ(r.out, c.expected) << file;
        ++ran;
    }
    // Without this the test would pass when no file was found or none stated an expected output.
    EXPECT_GT(ran, 0);
}

TEST(IcrcCheck, EveryExampleAgreesAlongEveryPath) {
    for (const std::string& file : TestIcrc::icrFiles()) {
        // Takes the files under examples/ and, of the case files, those with a path part starting
        // with "x86-64-".
        if (file.find("/examples/") == std::string::npos && file.find("/x86-64-") == std::string::npos) continue;
        auto r = icrc("--check " + shellQuote(file));
        EXPECT_EQ(r.status, 0) << file << "\n" << r.out << r.err;
        // A status of 0 alone would not show that the C path was among those compared.
        EXPECT_NE(r.out.find("interpreter, c"), std::string::npos) << r.out;
    }
}

// Each process has its own id: the interpreter and the C program print
// different numbers.
TEST(IcrcCheck, APlantedDifferenceIsReported) {
    const char* unit = R"((unit gcc
  (declare INT_S "printf" POINTER variadic header "stdio.h")
  (declare INT_S "getpid" header "unistd.h")
  (global ng0 STRINGLIT_REF "same\\n")
  (global ng1 STRINGLIT_REF "%d\\n")
  (SUBPROG "main" INT_S (temp t0 INT_S RETURN_TEMP)
    (LABEL L0 PROLOGUE_LABEL
      (EXP (CALL INT_S "printf" ng0))
      (EXP (CALL INT_S "printf" ng1 (CALL INT_S "getpid")))
      (MOVE t0 (CONST INT_S 0)) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL)))
)";
    auto r = icrc("--check -", unit);
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    // The text sought ends at the opening quote because the process id after it changes from run
    // to run.
    EXPECT_NE(r.out.find("<stdin>: interpreter and c differ: line 2: interpreter printed '"), std::string::npos)
        << r.out;
}

const char* const kMain = R"((unit
  (declare INT_S "printf" POINTER variadic header "stdio.h")
  (global ng0 STRINGLIT_REF "%s|")
  (SUBPROG "main" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP) (temp t2 POINTER ARGUMENT_TEMP)
    (LABEL L0 PROLOGUE_LABEL
      (EXP (CALL INT_S "printf" ng0 (MEM POINTER (BINOP POINTER PLUS t2 (CONST INT_S 4)))))
      (MOVE t0 (BINOP INT_S DIV (CONST INT_S 100) (BINOP INT_S MINUS t1 (CONST INT_S 3))))
      (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "twice" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)
    (LABEL L0 PROLOGUE_LABEL (MOVE t0 (BINOP INT_S MUL t1 (CONST INT_S 2))) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL)))
)";

// A program that finishes passes on its own result, such as 100 or 42, while a run that is stopped
// or cannot start ends with 125. Text printed before a stop is still delivered: with a limit of
// one step the printf has run and "a|" arrives, but the next statement does not.
TEST(IcrcRun, TheProgramsStatusArgumentsAndStops) {
    struct Case {
        const char* args;
        int status;
        const char* out;
        const char* err; // occurs in stderr
    } const cases[] = {
        {"--run - -- a b c", 100, "a|", ""}, // 100 / (argc - 3)
        {"--run --entry=twice - -- 21", 42, "", ""},
        {"--run - -- only two", 125, "only|", "<stdin>:7:16: error: division by zero\n"
                                              "    in subprogram 'main', label L0, statement 2 (MOVE) at <stdin>:7:7"},
        {"--run --entry=none -", 125, "", "the unit has no subprogram 'none'"},
        {"--run --max-steps=1 - -- a b c", 125, "a|", "step limit of 1 reached"},
        {"--run --max-depth=x -", 125, "", "--max-steps and --max-depth take a count"},
        {"--run --lib=/no/such/lib.so -", 125, "", "cannot load '/no/such/lib.so'"},
    };
    for (const Case& c : cases) {
        auto r = icrc(c.args, kMain);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // Standard output must match in full, while stderr only has to contain the given text.
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    // Needs a unit of its own, because kMain has a 'main' to start from.
    auto none = icrc("--run -", "(unit (SUBPROG \"f\" VOID (LABEL L0 PROLOGUE_LABEL)))");
    EXPECT_EQ(none.status, 125);
    EXPECT_NE(none.err.find("no subprogram 'main' and no '; DRIVER:' lines"), std::string::npos) << none.err;
}

// A function of the user's own shared library, loaded with --lib.
TEST(IcrcRun, CallsAFunctionOfALoadedLibrary) {
    std::string source = TestSupport::writeTempFile("double scale(double x, int k) { return x * k; }\n", ".c");
    std::string lib = TestSupport::tempPath(".so");
    auto cc = TestSupport::runCommand("gcc -shared -fPIC -o " + shellQuote(lib) + " " + shellQuote(source) + " 2>&1");
    ASSERT_EQ(cc.status, 0) << cc.output;
    // scale(2.5, 8) gives 20.0, which is converted to an integer and returned from main, so the
    // exit status shows that both arguments and the floating result came through.
    const char* unit = R"((unit
  (declare DOUBLE "scale" DOUBLE INT_S)
  (SUBPROG "main" INT_S (temp t0 INT_S RETURN_TEMP)
    (LABEL L0 PROLOGUE_LABEL
      (MOVE t0 (UNOP INT_S CONV18_INT (CALL DOUBLE "scale" (CONST DOUBLE 2.5) (CONST INT_S 8))))
      (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))))";
    auto r = icrc("--run --lib=" + shellQuote(lib) + " -", unit);
    EXPECT_EQ(r.status, 20) << r.err;
    // The same unit without --lib must stop at the call, which proves that the function above came
    // from the loaded library.
    auto without = icrc("--run -", unit);
    EXPECT_EQ(without.status, 125);
    EXPECT_NE(without.err.find("call of an unknown function 'scale'"), std::string::npos) << without.err;
}

} // namespace
} // namespace ICR

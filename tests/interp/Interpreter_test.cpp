// The interpreter: C's meaning of every data type and operator, programs
// with buffers, data, label addresses and calls, calls of C functions
// through libffi, and each kind of undefined behaviour in a table.
#include <gtest/gtest.h>

#include <cmath>

#include "InterpRun.h"

namespace ICR {
namespace {

using TestInterp::load;
using TestInterp::returning;

// One expression and the value a subprogram returning it must yield. `type` is the return type,
// which may differ from the type of the expression: the MOVE into t0 then converts, and `type`
// alone decides which of the two expected values is compared.
struct ValueCase {
    const char* type;
    const char* expr;
    int64_t integer; // expected for integer types
    double floating; // expected for FLOAT and DOUBLE
};

// Some rows worked through: 200 + 100 is 300 in an INT_S result but 300 - 256 = 44 in a CHAR_U
// one. In the XOR row 6 & 5 is 4, 3 | 4 is 7 and 12 ^ 7 is 11. Shifting right keeps the sign of
// INT_S (-8 gives -4) and brings in a zero for INT_U (4294967288 gives 2147483644). CONV7_CHAR
// takes 200 to 200 - 256 = -56. Unsigned 32-bit results are expected as their positive value, so
// INT_U from -1 is 4294967295.
const ValueCase kValueCases[] = {
    // int arithmetic wraps; 8-bit operands are promoted to int first
    {"INT_S", "(BINOP INT_S PLUS (CONST INT_S 2147483647) (CONST INT_S 1))", -2147483648LL, 0},
    {"INT_S", "(BINOP CHAR_U PLUS (CONST CHAR_U 200) (CONST CHAR_U 100))", 300, 0},
    {"CHAR_U", "(BINOP CHAR_U PLUS (CONST CHAR_U 200) (CONST CHAR_U 100))", 44, 0},
    {"CHAR_S", "(CONST CHAR_S -128)", -128, 0},
    // an int meets an unsigned int as unsigned
    {"INT_S", "(BINOP INT_S LT (CONST INT_S -1) (CONST INT_U 0))", 0, 0},
    {"INT_U", "(BINOP INT_U MINUS (CONST INT_U 0) (CONST INT_U 1))", 4294967295LL, 0},
    {"INT_S", "(BINOP INT_S DIV (CONST INT_S -7) (CONST INT_S 2))", -3, 0},
    {"INT_S", "(BINOP INT_S MOD (CONST INT_S -7) (CONST INT_S 2))", -1, 0},
    {"INT_S", "(BINOP INT_S RSHIFT (CONST INT_S -8) (CONST INT_S 1))", -4, 0},
    {"INT_U", "(BINOP INT_U RSHIFT (CONST INT_U 4294967288) (CONST INT_S 1))", 2147483644, 0},
    {"INT_S", "(BINOP INT_S LSHIFT (CONST CHAR_U 1) (CONST INT_S 31))", -2147483648LL, 0},
    {"INT_S", "(BINOP INT_S XOR (CONST INT_S 12) (BINOP INT_S BITWISE_OR (CONST INT_S 3) (BINOP INT_S BITWISE_AND (CONST INT_S 6) (CONST INT_S 5))))", 11, 0},
    {"INT_S", "(BINOP INT_S AND (CONST INT_S 2) (CONST DOUBLE 0.5))", 1, 0},
    {"INT_S", "(BINOP INT_S OR (CONST INT_S 0) (CONST INT_S 0))", 0, 0},
    {"INT_S", "(UNOP INT_S ABS (CONST INT_S -5))", 5, 0},
    {"INT_S", "(UNOP INT_S NEG (CONST INT_S -2147483648))", -2147483648LL, 0},
    {"INT_S", "(UNOP INT_S NOT (CONST INT_S 7))", 0, 0},
    {"INT_S", "(UNOP INT_S BITWISE_NOT (CONST INT_S 0))", -1, 0},
    // 64-bit integers
    {"INT64_S", "(BINOP INT64_S MUL (CONST INT64_S 4294967296) (CONST INT64_S 3))", 12884901888LL, 0},
    {"INT64_U", "(BINOP INT64_U DIV (CONST INT64_U 18446744073709551615) (CONST INT64_U 2))", 9223372036854775807LL, 0},
    {"INT64_U", "(BINOP INT64_U PLUS (CONST INT_S -1) (CONST INT64_U 1))", 0, 0},
    {"INT64_S", "(UNOP INT64_S CONV25_INT64 (CONST INT_S -1))", -1, 0},
    {"INT64_S", "(BINOP INT64_S LSHIFT (CONST INT64_S 1) (CONST INT_S 40))", 1LL << 40, 0},
    // conversions
    {"INT_S", "(UNOP CHAR_U CONV6_UCHAR (CONST INT_S 511))", 255, 0},
    {"INT_S", "(UNOP CHAR_S CONV7_CHAR (CONST INT_S 200))", -56, 0},
    {"INT_S", "(UNOP INT_S CONV18_INT (CONST DOUBLE -2.7))", -2, 0},
    {"INT_U", "(UNOP INT_U CONV17_UINT (CONST INT_S -1))", 4294967295LL, 0},
    {"INT_S", "(UNOP INT_S CONV5_NONE (CONST INT_S 9))", 9, 0},
    // floating point
    {"DOUBLE", "(BINOP DOUBLE DIV (CONST DOUBLE 1) (CONST INT_S 4))", 0, 0.25},
    {"FLOAT", "(UNOP FLOAT CONV13_FLOAT (CONST DOUBLE 0.1))", 0, static_cast<float>(0.1)},
    {"DOUBLE", "(BINOP FLOAT MUL (CONST FLOAT 1.5) (CONST FLOAT 3))", 0, 4.5},
    {"DOUBLE", "(UNOP DOUBLE ABS (CONST DOUBLE -0.5))", 0, 0.5},
    {"INT_S", "(BINOP INT_S GT (CONST FLOAT 2.5) (CONST INT_S 2))", 1, 0},
    // FLOAT computes in float and DOUBLE in double, as SSE does: 2^24 + 1
    // and 2^53 + 1 round back down
    {"DOUBLE", "(BINOP FLOAT MINUS (BINOP FLOAT PLUS (CONST FLOAT 16777216) (CONST FLOAT 1)) (CONST FLOAT 16777216))", 0, 0},
    {"DOUBLE", "(BINOP DOUBLE MINUS (BINOP DOUBLE PLUS (CONST DOUBLE 9007199254740992) (CONST DOUBLE 1)) (CONST DOUBLE 9007199254740992))", 0, 0},
    {"INT64_S", "(BINOP INT64_S PLUS (CONST INT64_S 9223372036854775807) (CONST INT64_S 1))", INT64_MIN, 0},
    // a NaN is unordered: every relation but != is false
    {"INT_S", "(BINOP INT_S LT (BINOP DOUBLE DIV (CONST DOUBLE 0) (CONST DOUBLE 0)) (CONST DOUBLE 1))", 0, 0},
    {"INT_S", "(BINOP INT_S GE (BINOP FLOAT DIV (CONST FLOAT 0) (CONST FLOAT 0)) (CONST FLOAT 1))", 0, 0},
    {"INT_S", "(BINOP INT_S NE (BINOP DOUBLE DIV (CONST DOUBLE 0) (CONST DOUBLE 0)) (CONST DOUBLE 0))", 1, 0},
};

// Each row gets a unit and an interpreter of its own, so no state passes from one row to the next.
// returning() wraps the expression in a subprogram named "f", the name run() is given.
TEST(Interpreter, EveryTypeAndOperatorHasItsCMeaning) {
    for (const ValueCase& c : kValueCases) {
        auto l = load(returning(c.type, c.expr));
        // load() returns null when the text cannot be read, so the pointer is tested before
        // isReady() and again before the message asks for prepareError().
        ASSERT_TRUE(l && l->interp->isReady()) << c.expr << (l ? l->interp->prepareError() : "");
        InterpOutcome o = l->interp->run("f", {});
        ASSERT_TRUE(o.ok) << c.expr << "\n" << o.error;
        std::string type = c.type;
        // Floating results are compared exactly, without a tolerance. That works because the
        // expected values are either exact in binary, like 0.25, or rounded the same way, like the
        // float nearest to 0.1.
        if (type == "FLOAT" || type == "DOUBLE")
            EXPECT_EQ(o.value.d, c.floating) << c.expr;
        else
            EXPECT_EQ(o.value.i, c.integer) << c.expr;
    }
}

// Every data type goes through memory in the IR's layout and comes back.
TEST(Interpreter, EveryTypeIsStoredAndLoaded) {
    // The outcome's integer is a signed 64-bit value, so the largest INT64_U,
    // 18446744073709551615, is expected as -1, which has the same 64 bits.
    struct {
        const char* type;
        const char* value;
        int64_t integer;
        double floating;
    } const cases[] = {
        {"CHAR_U", "255", 255, 0},          {"CHAR_S", "-2", -2, 0},
        {"INT_U", "4294967295", 4294967295LL, 0}, {"INT_S", "-7", -7, 0},
        {"INT64_U", "18446744073709551615", -1, 0}, {"INT64_S", "-9000000000", -9000000000LL, 0},
        {"FLOAT", "0.5", 0, 0.5},           {"DOUBLE", "-1e300", 0, -1e300},
    };
    for (const auto& c : cases) {
        std::string t = c.type;
        // The constant is stored in the buffer by one statement and loaded by the next, so the
        // returned value has passed through memory. The buffer's 8 bytes are enough for the widest
        // types in the table.
        std::string text = "(unit (SUBPROG \"f\" " + t + " (temp t0 " + t + " RETURN_TEMP) (buffer t1 8)\n"
                           " (LABEL L0 PROLOGUE_LABEL (MOVE (MEM " + t + " t1) (CONST " + t + " " + c.value +
                           ")) (MOVE t0 (MEM " + t + " t1)) (JUMP L1))\n (LABEL L1 EPILOGUE_LABEL)))";
        auto l = load(text);
        ASSERT_TRUE(l && l->interp->isReady()) << text;
        InterpOutcome o = l->interp->run("f", {});
        ASSERT_TRUE(o.ok) << o.error;
        // -1e300 is far outside the range of float, so the DOUBLE row would fail if the value were
        // narrowed on its way through memory.
        if (t == "FLOAT" || t == "DOUBLE") EXPECT_EQ(o.value.d, c.floating) << t;
        else EXPECT_EQ(o.value.i, c.integer) << t;
    }
}

// An expression whose evaluation must stop the program. It is placed in the subprogram "f" by
// returning(), as the ValueCase rows are.
struct TrapCase {
    const char* text;
    const char* message;  // occurs in the report
    const char* position; // FILE:LINE:COL that the report starts with
};

// Each program stops; its report names the fault and where it happened.
const TrapCase kTrapCases[] = {
    {"(BINOP INT_S DIV (CONST INT_S 1) (CONST INT_S 0))", "division by zero", "t.icr:3:12"},
    {"(BINOP INT_S MOD (CONST INT_S 1) (CONST INT_S 0))", "remainder of a division by zero", "t.icr:3:12"},
    {"(BINOP INT_S DIV (CONST INT_S -2147483648) (CONST INT_S -1))", "quotient of -2147483648 by -1", ""},
    {"(BINOP INT64_S DIV (CONST INT64_S -9223372036854775808) (CONST INT64_S -1))", "overflows", ""},
    {"(BINOP INT_S LSHIFT (CONST INT_S 1) (CONST INT_S 32))", "shift count 32 outside 0..31", ""},
    {"(BINOP INT_S RSHIFT (CONST INT_S 1) (CONST INT_S -1))", "shift count -1 outside", ""},
    {"(BINOP INT64_S LSHIFT (CONST INT64_S 1) (CONST INT_S 64))", "shift count 64 outside 0..63", ""},
    {"t2", "read of t2, which was never set", "t.icr:3:3"},
    {"(MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 8)))", "load of 4 bytes outside every buffer", ""},
    {"(MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 6)))", "load of 4 bytes outside", ""},
    {"(MEM INT_S (BINOP POINTER MINUS t1 (CONST INT_S 4)))", "load of 4 bytes outside", ""},
    {"(MEM INT_S t1)", "load of 4 bytes that were never stored", ""},
    {"(MEM INT_S (CONST POINTER 0))", "load through a null pointer", ""},
    {"(CALL INT_S \"no_such_function_anywhere\")", "call of an unknown function 'no_such_function_anywhere'", ""},
    {"(CALL INT_S \"f\" (CONST INT_S 1))", "call of 'f' with 1 arguments; it takes 0", ""},
    {"(CALL INT_S \"f\")", "call depth limit of 50 reached", ""},
    {"(UNOP INT_S CONV18_INT (CONST DOUBLE 1e10))", "floating value outside the range", ""},
};

TEST(Interpreter, UndefinedBehaviourIsReportedNotExecuted) {
    // t1 has 8 bytes, and the loads in the table take 4: offset 8 starts past the end, offset 6
    // would end at byte 10, and offset -4 lies before the start. t2 is declared but never set,
    // which the row "t2" depends on.
    const char* decls = " (buffer t1 8) (temp t2 INT_S)";
    // The function is declared but defined nowhere, so the unit still prepares and the fault shows
    // up only at the call.
    const char* prototypes = "(declare INT_S \"no_such_function_anywhere\")";
    for (const TrapCase& c : kTrapCases) {
        InterpOptions options;
        // The row in which "f" calls itself has no end of its own. A small limit stops it quickly,
        // and the expected message quotes this number, so the two must change together.
        options.maxDepth = 50;
        auto l = load(returning("INT_S", c.text, decls, prototypes), options);
        // The unit must prepare without error: these faults depend on values and belong to the
        // run, unlike the nodes that are refused beforehand.
        ASSERT_TRUE(l && l->interp->isReady()) << c.text;
        InterpOutcome o = l->interp->run("f", {});
        EXPECT_FALSE(o.ok) << c.text;
        EXPECT_NE(o.error.find(c.message), std::string::npos) << c.text << "\n" << o.error;
        // Searching backwards from 0 matches only at the start of the report. An empty position
        // always matches there, so rows without one pass this check.
        EXPECT_EQ(o.error.rfind(c.position, 0), 0u) << c.text << "\n" << o.error;
        // Statements are counted from 1 within their label, and the MOVE is the first in L0. The
        // same line is expected for every row, including the recursive one, whose innermost call
        // stops at the same statement.
        EXPECT_NE(o.error.find("in subprogram 'f', label L0, statement 1 (MOVE) at t.icr:3:3"), std::string::npos)
            << o.error;
    }
}

// Traps that need a program of their own, and the backtrace.
TEST(Interpreter, ReportsCarryABacktraceAndLimitsAreSettable) {
    const char* text = R"((unit
  (global ng0 STRINGLIT_REF "abc")
  (SUBPROG "inner" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 POINTER)
    (LABEL L0 PROLOGUE_LABEL (MOVE t1 ng0) (MOVE (MEM CHAR_S t1) (CONST CHAR_S 65)) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "outer" INT_S (temp t0 INT_S RETURN_TEMP)
    (LABEL L0 PROLOGUE_LABEL (NOP) (MOVE t0 (CALL INT_S "inner")) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "spin" VOID (LABEL L0 PROLOGUE_LABEL (JUMP L0)))
  (SUBPROG "noreturn" INT_S (temp t0 INT_S RETURN_TEMP) (LABEL L0 PROLOGUE_LABEL (JUMP L1)) (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "badjump" VOID (LABEL L0 PROLOGUE_LABEL (JUMP ng0)) (LABEL L1 EPILOGUE_LABEL))))";
    InterpOptions options;
    // "spin" jumps to its own label forever and can end only through this limit; the number is
    // repeated in its expected message.
    options.maxSteps = 1000;
    auto l = load(text, options);
    ASSERT_TRUE(l && l->interp->isReady()) << (l ? l->interp->prepareError() : "");
    InterpOutcome o = l->interp->run("outer", {});
    ASSERT_FALSE(o.ok);
    // The whole report is compared, not a part of it: first the position and the fault, then the
    // statement that failed, then its callers from the inside out.
    EXPECT_EQ(o.error,
              "t.icr:4:44: error: store into read-only data (a string literal)\n"
              "    in subprogram 'inner', label L0, statement 2 (MOVE) at t.icr:4:44\n"
              "    called from subprogram 'outer', label L0, statement 2 (MOVE) at t.icr:7:36\n")
        << o.error;
    // "noreturn" reaches its epilogue without setting t0, so the fault is found on return.
    // "badjump" jumps to the address of a string, and "missing" is a name the unit does not
    // define.
    struct {
        const char* entry;
        const char* message;
    } const others[] = {
        {"spin", "step limit of 1000 reached"},
        {"noreturn", "return value t0 was never set"},
        {"badjump", "computed jump to an address that is no label"},
        {"missing", "the unit has no subprogram 'missing'"},
    };
    // All four runs share one interpreter, which has already stopped with an error. "noreturn" and
    // "badjump" follow "spin", which used up its 1000 steps, so each run must start with a fresh
    // step count to reach its own fault.
    for (const auto& c : others) {
        InterpOutcome r = l->interp->run(c.entry, {});
        EXPECT_FALSE(r.ok) << c.entry;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.entry << "\n" << r.error;
    }
}

// Recursion, stack buffers, alloca, data of every kind, label addresses
// and a computed jump, a call through a function pointer.
TEST(Interpreter, ProgramsWithDataBuffersLabelsAndCalls) {
    // "classify" multiplies its argument by 4 to index the table of label addresses, which fits
    // the 4-byte pointers of the default target. "viaPointer" loads the address of "fib" into a
    // temporary first, so the call goes through a value and not a name.
    const char* text = R"((unit
  (global ng0 CONST_ARRAY_REF (CONST INT_S 10) (CONST INT_S 20) (CONST INT_S 30))
  (global ng1 STATIC_DATA_REF (CONST INT_S 5))
  (SUBPROG "fib" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)
    (LABEL L0 PROLOGUE_LABEL (CJUMP LT t1 (CONST INT_S 2) L2 L3))
    (LABEL L1 EPILOGUE_LABEL)
    (LABEL L2 (MOVE t0 t1) (JUMP L1))
    (LABEL L3 (MOVE t0 (BINOP INT_S PLUS (CALL INT_S "fib" (BINOP INT_S MINUS t1 (CONST INT_S 1)))
                                        (CALL INT_S "fib" (BINOP INT_S MINUS t1 (CONST INT_S 2))))) (JUMP L1)))
  (SUBPROG "data" INT_S (temp t0 INT_S RETURN_TEMP) (buffer t1 12) (temp t2 POINTER)
    (LABEL L0 PROLOGUE_LABEL
      (MOVE (MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 8))) (MEM INT_S (BINOP POINTER PLUS ng0 (CONST INT_S 4))))
      (MOVE t2 (CALL POINTER "alloca" (CONST INT_S 4)))
      (MOVE (MEM INT_S t2) ng1)
      (MOVE ng1 (BINOP INT_S PLUS ng1 (CONST INT_S 1)))
      (MOVE t0 (BINOP INT_S PLUS (MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 8)))
                                 (BINOP INT_S PLUS (MEM INT_S t2) ng1)))
      (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "classify" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)
    (name nl0 CONST_ARRAY_REF (NAME L2) (NAME L3))
    (LABEL L0 PROLOGUE_LABEL (JUMP (MEM POINTER (BINOP POINTER PLUS nl0 (BINOP INT_S MUL t1 (CONST INT_S 4))))))
    (LABEL L1 EPILOGUE_LABEL)
    (LABEL L2 (MOVE t0 (CONST INT_S 100)) (JUMP L1))
    (LABEL L3 (MOVE t0 (CONST INT_S 200)) (JUMP L1)))
  (SUBPROG "viaPointer" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 POINTER)
    (name nl0 SUBPROG_REF "fib")
    (LABEL L0 PROLOGUE_LABEL (MOVE t1 nl0) (MOVE t0 (CALL INT_S t1 (CONST INT_S 10))) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))))";
    auto l = load(text);
    ASSERT_TRUE(l && l->interp->isReady()) << (l ? l->interp->prepareError() : "");
    // Returns a value, so it cannot use the ASSERT macros: a failed run is recorded with its
    // error, and the comparison at the caller is made all the same.
    auto run = [&](const char* entry, std::vector<InterpValue> args) {
        InterpOutcome o = l->interp->run(entry, args);
        EXPECT_TRUE(o.ok) << entry << "\n" << o.error;
        return o.value.i;
    };
    EXPECT_EQ(run("fib", {InterpValue::integer(INT_S, 20)}), 6765);
    // The buffer receives 20, the second element of ng0. The alloca block keeps the old value of
    // ng1, 5, before ng1 is raised to 6, which makes 20 + 5 + 6 = 31. The next run starts from 6
    // and gives 20 + 6 + 7 = 33, so the order of these two calls matters.
    EXPECT_EQ(run("data", {}), 20 + 5 + 6);
    EXPECT_EQ(run("data", {}), 20 + 6 + 7); // the static variable keeps its value
    EXPECT_EQ(run("classify", {InterpValue::integer(INT_S, 0)}), 100);
    EXPECT_EQ(run("classify", {InterpValue::integer(INT_S, 1)}), 200);
    // "viaPointer" passes 10, and the tenth Fibonacci number is 55.
    EXPECT_EQ(run("viaPointer", {}), 55);
    // The entry is called from compiled code like any C function. The cast has to agree with the
    // subprogram's signature, one INT_S argument and an INT_S result, because nothing checks it at
    // the call.
    auto fib = reinterpret_cast<int (*)(int)>(l->interp->nativeEntry("fib"));
    ASSERT_NE(fib, nullptr);
    EXPECT_EQ(fib(15), 610);
}

// C functions through libffi: variadic doubles and floats, memory from
// malloc, and a subprogram handed to qsort as its comparison function.
TEST(Interpreter, CFunctionsAreCalledThroughLibffi) {
    // "format" passes a FLOAT among the variadic arguments; printf functions read a double there,
    // so 0.250 comes out only if the value is promoted. "sorted" copies ng3 into a malloc block
    // before sorting, since qsort works in place and ng3 is constant data. The copy takes 12
    // bytes, three ints of 4, and "cmp" gets pointers to the elements and subtracts the values
    // they point to.
    const char* text = R"((unit
  (declare INT_S "snprintf" POINTER INT_U POINTER variadic)
  (declare INT_S "strcmp" POINTER POINTER)
  (declare POINTER "malloc" INT_U)
  (declare POINTER "memcpy" POINTER POINTER INT_U)
  (declare VOID "qsort" POINTER INT_U INT_U POINTER)
  (declare VOID "free" POINTER)
  (global ng0 STRINGLIT_REF "%.2f %.3f %d %s")
  (global ng1 STRINGLIT_REF "1.50 0.250 -7 xyz")
  (global ng2 STRINGLIT_REF "xyz")
  (global ng3 CONST_ARRAY_REF (CONST INT_S 3) (CONST INT_S 1) (CONST INT_S 2))
  (SUBPROG "format" INT_S (temp t0 INT_S RETURN_TEMP) (buffer t1 64)
    (LABEL L0 PROLOGUE_LABEL
      (EXP (CALL INT_S "snprintf" t1 (CONST INT_U 64) ng0 (CONST DOUBLE 1.5) (CONST FLOAT 0.25) (CONST INT_S -7) ng2))
      (MOVE t0 (CALL INT_S "strcmp" t1 ng1))
      (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "cmp" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 POINTER ARGUMENT_TEMP) (temp t2 POINTER ARGUMENT_TEMP)
    (LABEL L0 PROLOGUE_LABEL (MOVE t0 (BINOP INT_S MINUS (MEM INT_S t1) (MEM INT_S t2))) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "sorted" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 POINTER)
    (name nl0 SUBPROG_REF "cmp")
    (LABEL L0 PROLOGUE_LABEL
      (MOVE t1 (CALL POINTER "malloc" (CONST INT_U 12)))
      (EXP (CALL POINTER "memcpy" t1 ng3 (CONST INT_U 12)))
      (EXP (CALL VOID "qsort" t1 (CONST INT_U 3) (CONST INT_U 4) nl0))
      (MOVE t0 (BINOP INT_S PLUS (BINOP INT_S MUL (MEM INT_S t1) (CONST INT_S 100))
                   (BINOP INT_S PLUS (BINOP INT_S MUL (MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 4))) (CONST INT_S 10))
                                     (MEM INT_S (BINOP POINTER PLUS t1 (CONST INT_S 8))))))
      (EXP (CALL VOID "free" t1))
      (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))))";
    auto l = load(text);
    ASSERT_TRUE(l && l->interp->isReady()) << (l ? l->interp->prepareError() : "");
    InterpOutcome formatted = l->interp->run("format", {});
    ASSERT_TRUE(formatted.ok) << formatted.error;
    // The result is that of strcmp, so 0 means the formatted text equals ng1 exactly.
    EXPECT_EQ(formatted.value.i, 0);
    InterpOutcome sorted = l->interp->run("sorted", {});
    ASSERT_TRUE(sorted.ok) << sorted.error;
    // The elements 3, 1, 2 become 1, 2, 3, and the program packs them as 1 * 100 + 2 * 10 + 3. Any
    // other order gives another number.
    EXPECT_EQ(sorted.value.i, 123);
}

// A declared prototype is followed as C follows it: a fixed argument is
// converted to its parameter's type, and the arguments after a variadic
// prototype's fixed ones get C's promotions (here a function the
// interpreter knows nothing else about).
TEST(Interpreter, CallsFollowTheDeclaredPrototype) {
    // "abs" is declared with a CHAR_S parameter although C's takes an int, so that the conversion
    // of the argument shows in the result. The INT_S arrays serve as wide strings ending in 0,
    // which needs a 4-byte wchar_t as on Linux. swprintf's size counts wide characters: 16 of them
    // fill the 64 bytes of t1.
    const char* text = R"((unit
  (declare INT_S "abs" CHAR_S)
  (declare INT_S "swprintf" POINTER INT_U POINTER variadic)
  (declare INT_S "wcscmp" POINTER POINTER)
  (global ng0 CONST_ARRAY_REF (CONST INT_S 37) (CONST INT_S 46) (CONST INT_S 50) (CONST INT_S 102) (CONST INT_S 0))
  (global ng1 CONST_ARRAY_REF (CONST INT_S 49) (CONST INT_S 46) (CONST INT_S 53) (CONST INT_S 48) (CONST INT_S 0))
  (SUBPROG "narrowed" INT_S (temp t0 INT_S RETURN_TEMP)
    (LABEL L0 PROLOGUE_LABEL (MOVE t0 (CALL INT_S "abs" (CONST INT_S 200))) (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))
  (SUBPROG "promoted" INT_S (temp t0 INT_S RETURN_TEMP) (buffer t1 64)
    (LABEL L0 PROLOGUE_LABEL
      (EXP (CALL INT_S "swprintf" t1 (CONST INT_U 16) ng0 (CONST FLOAT 1.5)))
      (MOVE t0 (CALL INT_S "wcscmp" t1 ng1))
      (JUMP L1))
    (LABEL L1 EPILOGUE_LABEL))))";
    auto l = load(text);
    ASSERT_TRUE(l && l->interp->isReady()) << (l ? l->interp->prepareError() : "");
    InterpOutcome narrowed = l->interp->run("narrowed", {});
    ASSERT_TRUE(narrowed.ok) << narrowed.error;
    // 200 does not fit a signed char and becomes 200 - 256 = -56. Without the conversion to the
    // declared type the call would return 200.
    EXPECT_EQ(narrowed.value.i, 56); // abs((signed char)200)
    InterpOutcome promoted = l->interp->run("promoted", {});
    ASSERT_TRUE(promoted.ok) << promoted.error;
    EXPECT_EQ(promoted.value.i, 0); // swprintf wrote L"1.50"
}

// malloc'ed nodes hold each other's addresses in 4-byte POINTERs.
TEST(Interpreter, MallocBlocksLinkThroughFourBytePointers) {
    // Each node takes 8 bytes, the value at offset 0 and the address of the next node at offset 4.
    // The first loop puts the values 1 to 4 at the front of the list, and a null pointer marks its
    // end. The second loop loads the next address into t2 before it frees the node, because the
    // node's memory must not be read afterwards.
    const char* text = R"((unit
  (declare POINTER "malloc" INT_U)
  (declare VOID "free" POINTER)
  (SUBPROG "list" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 POINTER) (temp t2 POINTER) (temp t3 INT_S)
    (LABEL L0 PROLOGUE_LABEL (MOVE t1 (CONST POINTER 0)) (MOVE t3 (CONST INT_S 1)) (JUMP L2))
    (LABEL L1 EPILOGUE_LABEL)
    (LABEL L2 (CJUMP LE t3 (CONST INT_S 4) L3 L4))
    (LABEL L3 (MOVE t2 (CALL POINTER "malloc" (CONST INT_U 8)))
              (MOVE (MEM INT_S t2) t3)
              (MOVE (MEM POINTER (BINOP POINTER PLUS t2 (CONST INT_S 4))) t1)
              (MOVE t1 t2) (MOVE t3 (BINOP INT_S PLUS t3 (CONST INT_S 1))) (JUMP L2))
    (LABEL L4 (MOVE t0 (CONST INT_S 0)) (JUMP L5))
    (LABEL L5 (CJUMP NE t1 (CONST POINTER 0) L6 L1))
    (LABEL L6 (MOVE t0 (BINOP INT_S PLUS (BINOP INT_S MUL t0 (CONST INT_S 10)) (MEM INT_S t1)))
              (MOVE t2 (MEM POINTER (BINOP POINTER PLUS t1 (CONST INT_S 4))))
              (EXP (CALL VOID "free" t1)) (MOVE t1 t2) (JUMP L5)))))";
    auto l = load(text);
    ASSERT_TRUE(l && l->interp->isReady()) << (l ? l->interp->prepareError() : "");
    InterpOutcome o = l->interp->run("list", {});
    ASSERT_TRUE(o.ok) << o.error;
    // The newest node comes first, so the walk meets 4, 3, 2, 1 and builds 4, 43, 432 and 4321. A
    // damaged link would lose or reorder digits.
    EXPECT_EQ(o.value.i, 4321);
}

// A POINTER takes the target's size in memory: in an array of pointers, in
// a stack buffer and in the malloc'ed list above.
TEST(Interpreter, PointersInMemoryTakeTheTargetsSize) {
    // The flag is appended to "(unit gcc", so the empty one selects the default target with 4-byte
    // pointers.
    struct {
        const char* flag;
        int size;
    } const targets[] = {{"", 4}, {" x86-64", 8}};
    for (const auto& t : targets) {
        // Used as the offset of the second pointer, both in the array and in the buffer. The
        // buffer has 16 bytes, just enough for two pointers of 8.
        std::string size = std::to_string(t.size);
        // The second string of the array, read from the array's second
        // element; then a pointer stored in a buffer and read back through
        // its own copy at the end of the pointer.
        std::string text = "(unit gcc" + std::string(t.flag) +
                           "\n (global ng0 STRINGLIT_REF \"a\") (global ng1 STRINGLIT_REF \"b\")"
                           " (global ng2 CONST_ARRAY_REF ng0 ng1)\n"
                           " (SUBPROG \"f\" INT_S (temp t0 INT_S RETURN_TEMP) (temp t1 POINTER) (buffer t2 16)\n"
                           "  (LABEL L0 PROLOGUE_LABEL (MOVE t1 ng2)\n"
                           "   (MOVE (MEM POINTER t2) (MEM POINTER (BINOP POINTER PLUS t1 (CONST INT_S " + size + "))))\n"
                           "   (MOVE (MEM POINTER (BINOP POINTER PLUS t2 (CONST INT_S " + size + "))) (MEM POINTER t2))\n"
                           "   (MOVE t0 (MEM CHAR_S (MEM POINTER (BINOP POINTER PLUS t2 (CONST INT_S " + size + ")))))\n"
                           "   (JUMP L1))\n (LABEL L1 EPILOGUE_LABEL)))";
        auto l = load(text);
        ASSERT_TRUE(l && l->interp->isReady()) << (l ? l->interp->prepareError() : "") << text;
        EXPECT_EQ(l->unit->pointerSize(), t.size);
        InterpOutcome o = l->interp->run("f", {});
        ASSERT_TRUE(o.ok) << o.error;
        // The character comes from ng1, the second string. An element size other than the target's
        // would make the load at this offset miss the second pointer.
        EXPECT_EQ(o.value.i, 'b') << text;
    }
    // On x86-64 a pointer stored 12 bytes into a 16-byte buffer runs off its end.
    auto l = load("(unit gcc x86-64 (SUBPROG \"f\" VOID (buffer t1 16)\n"
                  " (LABEL L0 PROLOGUE_LABEL (MOVE (MEM POINTER (BINOP POINTER PLUS t1 (CONST INT_S 12))) t1)"
                  " (JUMP L1))\n (LABEL L1 EPILOGUE_LABEL)))");
    ASSERT_TRUE(l && l->interp->isReady());
    InterpOutcome o = l->interp->run("f", {});
    EXPECT_FALSE(o.ok);
    // The store begins at byte 12 and needs 8 bytes, up to byte 20 of 16. A 4-byte pointer would
    // end exactly at 16 and fit, so the case shows that the size follows the target.
    EXPECT_NE(o.error.find("store of 8 bytes outside every buffer"), std::string::npos) << o.error;
}

// C has no product of a pointer, no % on doubles and no ~ on a float. Such a fault lies in the
// types of the nodes and depends on no value, so it can be found without running anything.
TEST(Interpreter, NodesWithoutMeaningInCAreRefusedBeforeTheRun) {
    const char* const refused[] = {
        "(BINOP INT_S MUL (CONST POINTER 0) (CONST INT_S 2))",
        "(BINOP DOUBLE MOD (CONST DOUBLE 1) (CONST DOUBLE 2))",
        "(UNOP INT_S BITWISE_NOT (CONST FLOAT 1))",
    };
    for (const char* expr : refused) {
        auto l = load(returning("INT_S", expr));
        // The text itself must be readable: the refusal has to come from the interpreter's
        // preparation, not from the reader.
        ASSERT_TRUE(l) << expr;
        EXPECT_FALSE(l->interp->isReady()) << expr;
        EXPECT_NE(l->interp->prepareError().find("has no meaning in C"), std::string::npos)
            << l->interp->prepareError();
        // Running an interpreter that is not ready must give a failed outcome, so a caller who
        // skipped isReady() still learns of the error.
        EXPECT_FALSE(l->interp->run("f", {}).ok);
    }
}

} // namespace
} // namespace ICR

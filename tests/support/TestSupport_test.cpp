// The helpers every emitter test leans on: if these are wrong, a broken
// emitter can pass, so they get checked against the real tools themselves.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

using namespace ICR::TestSupport;

// Redirections apply from left to right. In the third case stdout already points at stderr when
// 2>&1 copies it, so nothing reaches the pipe; the brackets in the fourth turn the group's stderr
// into the pipe. In the last case $$ is the shell itself, so the signal ends the process that
// pclose waits for.
TEST(RunCommand, CollectsStdoutAndExitStatus) {
    struct Case { const char* command; int status; const char* output; };
    const Case cases[] = {
        {"printf 'a\\nb'", 0, "a\nb"},
        {"echo out; echo err >&2; exit 3", 3, "out\n"},
        {"echo err >&2 2>&1", 0, ""},
        {"(echo both >&2) 2>&1", 0, "both\n"},
        {"kill -9 $$", 128 + 9, ""},
    };
    for (const Case& c : cases) {
        CommandResult r = runCommand(c.command);
        EXPECT_EQ(r.status, c.status) << c.command;
        EXPECT_EQ(r.output, c.output) << c.command;
    }
}

TEST(RunCommand, ShellQuoteSurvivesTheShell) {
    // Each character here means something to the shell outside single quotes. The final line break
    // shows that runCommand does not trim the output.
    const std::string nasty = "it's $HOME `id` \"q\" \\ * ;\n";
    EXPECT_EQ(runCommand("printf %s " + shellQuote(nasty)).output, nasty);
}

TEST(TempFiles, RoundTripAndFreshPaths) {
    // The length is given because the text holds a NUL byte: without it the string would end after
    // "bin", with 3 of its 12 bytes.
    const std::string contents("bin\0ary\nline", 12);
    std::string path = writeTempFile(contents, ".c");
    EXPECT_EQ(path.substr(path.size() - 2), ".c");
    EXPECT_EQ(readFile(path), contents);
    EXPECT_NE(tempPath(".c"), tempPath(".c"));
    // tempPath creates nothing, so this reads a file that does not exist.
    EXPECT_EQ(readFile(tempPath()), "");
}

TEST(CaptureStdout, CapturesAndRestoresEvenOnThrow) {
    // Comparing buffer pointers shows that the redirection was undone, after a normal return and
    // after a throw.
    std::streambuf* original = std::cout.rdbuf();
    EXPECT_EQ(captureStdout([] { std::cout << "x" << 1 << std::endl; }), "x1\n");
    EXPECT_EQ(std::cout.rdbuf(), original);
    EXPECT_THROW(captureStdout([] {
        std::cout << "lost";
        throw std::runtime_error("boom");
    }), std::runtime_error);
    EXPECT_EQ(std::cout.rdbuf(), original);
}

// gcc -m32, as --32 and a way to run the result are what the C and
// assembly emitter tests are judged by; scripts/deps.sh installs them.
class Run32 : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing toolchain gives
        // this one message.
        ASSERT_TRUE(canRun32Bit()) << "no 32-bit toolchain or runner: run scripts/deps.sh";
    }
    // A build step that must succeed; its messages are shown if it fails.
    static void step(const std::string& command) {
        CommandResult r = runCommand(command + " 2>&1");
        // ASSERT leaves `step` but not its caller, so the tests wrap each call in
        // ASSERT_NO_FATAL_FAILURE to stop there.
        ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
    }
    // Each test gets a new fixture object and with it a path of its own.
    const std::string exe = tempPath(".exe");
};

TEST_F(Run32, RunsACProgramWithArguments) {
    std::string source = writeTempFile("#include <stdio.h>\n"
                                       "int main(int argc, char** argv) {\n"
                                       "    printf(\"%d %s %d\\n\", argc, argv[1], (int)sizeof(void*));\n"
                                       "    return 7;\n"
                                       "}\n", ".c");
    ASSERT_NO_FATAL_FAILURE(step("gcc -m32 -o " + shellQuote(exe) + " " + shellQuote(source)));
    CommandResult r = run32(exe, shellQuote("two words"));
    EXPECT_EQ(r.status, 7);
    // argc is 2 because the quoted blank does not split the argument, and a pointer size of 4
    // proves a 32-bit build.
    EXPECT_EQ(r.output, "2 two words 4\n");
}

TEST_F(Run32, RunsAnIntelSyntaxAssemblyProgram) {
    std::string source = writeTempFile(".intel_syntax noprefix\n"
                                       ".text\n"
                                       ".globl main\n"
                                       "main:\n"
                                       "    mov eax, 40\n"
                                       "    add eax, 2\n"
                                       "    ret\n", ".s");
    std::string object = tempPath(".o");
    ASSERT_NO_FATAL_FAILURE(step("as --32 -o " + shellQuote(object) + " " + shellQuote(source)));
    // Linking through gcc adds the C startup code, which calls main and passes its result in eax,
    // 40 + 2, to exit.
    ASSERT_NO_FATAL_FAILURE(step("gcc -m32 -o " + shellQuote(exe) + " " + shellQuote(object)));
    EXPECT_EQ(run32(exe).status, 42);
}

// icrc's files: a target that is not a regular file stays what it is, a
// replaced file keeps its permissions, the two streams never end in one
// file, a failed write fails the run, and large outputs arrive whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IcrcRun.h"

namespace ICR {
namespace {

namespace fs = std::filesystem;
using TestIcrc::icrc;
using TestSupport::readFile;
using TestSupport::shellQuote;

// A scratch folder with a unit to read.
struct Scratch {
    std::string dir = TestSupport::tempPath("-files");
    std::string unit;
    Scratch() {
        fs::create_directory(dir);
        unit = path("u.icr");
        std::ofstream(unit) << "(unit gcc)";
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string q(const std::string& name) const { return shellQuote(path(name)); }
};

TEST(IcrcFiles, TargetsThatAreNotRegularFilesAreWrittenInPlace) {
    Scratch s;
    // A FIFO is written through, with its reader getting the text (the
    // reader gives up after a while if nobody ever writes to the FIFO).
    auto fifo = TestSupport::runCommand("mkfifo " + s.q("fifo") + " && { timeout 20 cat " + s.q("fifo") + " > " + s.q("got") +
                                        " & } && " + shellQuote(TestIcrc::icrcPath()) + " --emit=ir -o " +
                                        s.q("fifo") + " " + s.q("u.icr") + " && wait");
    EXPECT_EQ(fifo.status, 0);
    EXPECT_TRUE(fs::is_fifo(s.path("fifo")));
    EXPECT_EQ(readFile(s.path("got")), "(unit gcc)\n");
    // A link stays a link; the file it leads to gets the text, even when
    // it did not exist yet.
    std::ofstream(s.path("target")) << "old";
    fs::create_symlink("target", s.path("link"));
    fs::create_symlink("absent", s.path("dangling"));
    for (const char* name : {"link", "dangling"}) {
        auto r = icrc("--emit=ir -o " + s.q(name) + " " + s.q("u.icr"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(s.path(name))) << name;
    }
    EXPECT_EQ(readFile(s.path("target")), "(unit gcc)\n");
    EXPECT_EQ(readFile(s.path("absent")), "(unit gcc)\n");
}

TEST(IcrcFiles, AReplacedFileKeepsItsPermissions) {
    Scratch s;
    std::ofstream(s.path("out.c")) << "old";
    fs::permissions(s.path("out.c"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto r = icrc("--emit=ir -o " + s.q("out.c") + " " + s.q("u.icr"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(s.path("out.c")), "(unit gcc)\n");
    EXPECT_EQ(fs::status(s.path("out.c")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(IcrcFiles, TwoStreamsIntoOneFileAreRefused) {
    Scratch s;
    std::ofstream(s.path("out.c")) << "keep";
    fs::create_symlink("out.c", s.path("link.c"));
    fs::create_hard_link(s.path("out.c"), s.path("hard.c"));
    const std::string cases[] = {
        "-o " + s.q("out.c") + " --protos " + shellQuote(s.dir + "/./out.c"),
        "-o " + s.q("out.c") + " --protos " + s.q("link.c"),
        "-o " + s.q("hard.c") + " --protos " + s.q("out.c"),
        "-o " + s.q("new.c") + " --protos " + shellQuote(s.dir + "/../" + fs::path(s.dir).filename().string() +
                                                         "/new.c"),
        "--protos " + s.q("out.c") + " >>" + s.q("hard.c"), // standard output is that file
    };
    for (const std::string& args : cases) {
        auto r = icrc(args + " " + s.q("u.icr"));
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("the same file"), std::string::npos) << args << "\n" << r.err;
        EXPECT_EQ(readFile(s.path("out.c")), "keep") << args;
        EXPECT_FALSE(fs::exists(s.path("new.c"))) << args;
    }
}

// Code goes to standard output through a scratch file, the IR text straight.
TEST(IcrcFiles, AFailedWriteFailsTheRun) {
    Scratch s;
    for (const char* kind : {"ir", "c"}) {
        auto r = TestSupport::runCommand(shellQuote(TestIcrc::icrcPath()) + " --emit=" + kind + " " + s.q("u.icr") +
                                         " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 1) << kind;
        EXPECT_NE(r.output.find("icrc: error: cannot write to standard output: No space left on device"),
                  std::string::npos)
            << kind << ": " << r.output;
    }
}

// Many times the size of any buffer on the way, through both destinations.
TEST(IcrcFiles, LargeOutputsArriveWhole) {
    Scratch s;
    std::string unit = "(unit gcc\n";
    const int kCount = 3000;
    for (int i = 0; i < kCount; ++i)
        unit += "(SUBPROG \"f" + std::to_string(i) +
                "\" INT_S prototype (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)"
                " (LABEL L0 PROLOGUE_LABEL (MOVE t0 (BINOP INT_S PLUS t1 (CONST INT_S 1))) (JUMP L1))"
                " (LABEL L1 EPILOGUE_LABEL))\n";
    std::ofstream(s.path("big.icr")) << unit << ")";
    for (const char* kind : {"ir", "asm", "c"}) { // C last: its prototypes are checked below
        std::string args = std::string("--emit=") + kind + " " + s.q("big.icr");
        auto viaStdout = icrc(args);
        auto viaFile = icrc(args + " -o " + s.q("big.out") + " --protos " + s.q("big.h"));
        ASSERT_EQ(viaStdout.status, 0) << viaStdout.err;
        ASSERT_EQ(viaFile.status, 0) << viaFile.err;
        EXPECT_GT(viaStdout.out.size(), size_t(1) << 18) << kind;
        EXPECT_EQ(readFile(s.path("big.out")), viaStdout.out) << kind;
        EXPECT_NE(viaStdout.out.find("f" + std::to_string(kCount - 1)), std::string::npos) << kind;
    }
    std::string last = "int f" + std::to_string(kCount - 1) + "(int );";
    EXPECT_NE(readFile(s.path("big.h")).find(last), std::string::npos);
}

// Into a file, code is written as the subprograms are read; one refused at
// the end, after far more text than any buffer holds, leaves the file as
// it was and no trace beside it, with the messages a run to standard
// output gives.
TEST(IcrcFiles, AUnitRefusedInItsLastSubprogramLeavesTheFileAsItWas) {
    Scratch s;
    std::string unit = "(unit gcc\n";
    for (int i = 0; i < 3000; ++i)
        unit += "(SUBPROG \"f" + std::to_string(i) +
                "\" INT_S prototype (temp t0 INT_S RETURN_TEMP) (temp t1 INT_S ARGUMENT_TEMP)"
                " (LABEL L0 PROLOGUE_LABEL (MOVE t0 (BINOP INT_S PLUS t1 (CONST INT_S 1))) (JUMP L1))"
                " (LABEL L1 EPILOGUE_LABEL))\n";
    unit += "(SUBPROG \"g\" VOID (LABEL L0 PROLOGUE_LABEL (MOVE t7 (CONST INT_S 1)) (JUMP L1)) (LABEL L1 EPILOGUE_LABEL)))";
    std::ofstream(s.path("bad.icr")) << unit;
    std::ofstream(s.path("out.s")) << "keep";
    for (const char* kind : {"c", "asm"}) {
        std::string args = std::string("--emit=") + kind + " " + s.q("bad.icr");
        auto viaStdout = icrc(args);
        auto viaFile = icrc(args + " -o " + s.q("out.s"));
        EXPECT_EQ(viaStdout.status, 1) << kind;
        EXPECT_EQ(viaFile.status, 1) << kind;
        EXPECT_NE(viaFile.err.find("t7"), std::string::npos) << viaFile.err;
        EXPECT_EQ(viaFile.err, viaStdout.err) << kind;
        EXPECT_EQ(viaStdout.out, "") << kind;
        EXPECT_EQ(readFile(s.path("out.s")), "keep") << kind;
    }
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(s.dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u); // u.icr, bad.icr, out.s
}

} // namespace
} // namespace ICR

/*
 * Runs one unit text up to three ways and compares what each run printed and its exit status. The
 * interpreter runs as a child process and its result is the reference; the C and assembly texts
 * are each emitted from a fresh read, built with gcc and run. checkProgram makes the scratch
 * directory they all share, collects a PathResult per path, then compares in order and stops at
 * the first that differs. A path that cannot run here is reported and left out of the comparison.
 */
#include "Check.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "Directives.h"
#include "Emit.h"
#include "Output.h"
#include "Run.h"
#include "Shell.h"

namespace icrc {

namespace {

// What one path printed and how it ended; `skipped` says why it did not run.
struct PathResult {
    // Used in the messages and, for a compiled path, as the stem of the executable's file name.
    std::string name;
    std::string skipped;
    // Holds no result while `skipped` is set, so `skipped` must be looked at first.
    CommandResult run;
};

// Ends in a space so that a command can follow directly. Without the timeout program the prefix is
// empty and the run has no time limit.
std::string timeoutPrefix() { return haveProgram("timeout") ? "timeout 120 " : ""; }

// A 32-bit program runs natively where the kernel can, else under qemu.
CommandResult run32(const std::string& exe) {
    CommandResult r = runShell(timeoutPrefix() + shellQuote(exe));
    // 126 and 127 are the statuses for a command that cannot be executed or found, which is how a
    // kernel without 32-bit support shows itself.
    if ((r.status == 126 || r.status == 127) && haveProgram("qemu-i386"))
        r = runShell(timeoutPrefix() + "qemu-i386 " + shellQuote(exe));
    return r;
}

// The unit's text as `kind`, read afresh (emission clears the unit), for
// the target the options or the text name; `target` receives which.
bool emitText(const std::string& source, EmitKind kind, const Options& options, std::string& code, std::string& why,
              ICR::Target& target) {
    ICR::TextReadOptions read;
    read.overrideTarget = options.targetGiven;
    read.target = options.target;
    // Empty for C. For assembly it makes the reader refuse a unit the target cannot hold, so the
    // reason reaches `why` as a diagnostic and the path is skipped.
    read.extraCheck = targetCheck(kind);
    std::vector<ICR::TextDiagnostic> diagnostics;
    ICR::MemMgr::init();
    auto unit = ICR::TextReader::read(source, "unit.icr", diagnostics, read);
    if (!unit) {
        why = diagnostics.empty() ? "the unit cannot be read" : diagnostics.front().message;
        return false;
    }
    target = unit->getTarget();
    // The caller's passes are not carried over, and interpreterPath does not put them on its
    // command line either, so both sides run the unit as it was read. The prelude gives gcc the
    // 64-bit type names; it is not written for assembly.
    Options o;
    o.emit = kind;
    o.prelude = true;
    std::ostringstream codeText;
    icrc::DiscardStream protos;
    if (!runAndEmit(*unit, o, codeText, protos)) {
        why = "the library could not write the unit";
        return false;
    }
    code = codeText.str();
    return true;
}

// This very program, to run the interpreter in a process of its own.
std::string selfPath() {
    std::error_code ignored;
    // With an error code, read_symlink returns an empty path on failure instead of throwing; the
    // plain name is then left for the shell to find.
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    return self.empty() ? "icrc" : self;
}

PathResult interpreterPath(const ScratchDir& dir, const std::string& unitFile, const Options& options) {
    PathResult p{"interpreter", "", {}};
    std::string command = timeoutPrefix() + shellQuote(selfPath()) + " --run";
    for (const std::string& lib : options.libraries) command += " --lib=" + shellQuote(lib);
    if (!options.maxSteps.empty()) command += " --max-steps=" + shellQuote(options.maxSteps);
    if (!options.maxDepth.empty()) command += " --max-depth=" + shellQuote(options.maxDepth);
    // Passed on only when the user gave one, as with overrideTarget in emitText; otherwise the
    // text's own target holds for every path.
    if (options.targetGiven) command += std::string(" --target=") + ICR::targetFacts(options.target).name;
    // Error output goes to a file to stay out of the compared text. checkProgram shows it if the
    // interpreter itself failed.
    p.run = runShell(command + " " + shellQuote(unitFile) + " 2>" + shellQuote(dir.path("interp.err")));
    return p;
}

// Builds the emitted text of `kind` with the driver and runs it. The
// 32-bit assembly is built with -m32; x86-64 text, and C for a unit laid
// out for x86-64, natively.
PathResult compiledPath(const ScratchDir& dir, const std::string& source, const Directives& d, EmitKind kind,
                        const Options& options) {
    bool isAsm = kind == EmitKind::Asm;
    PathResult p{isAsm ? "asm" : "c", "", {}};
    if (!haveProgram("gcc")) {
        p.skipped = "no gcc";
        return p;
    }
    std::string code, why;
    ICR::Target target = ICR::TARGET_I386;
    if (!emitText(source, kind, options, code, why, target)) {
        p.skipped = why;
        return p;
    }
    // Each flag string brings its own leading space: assembly for i386 gives "gcc -w -m32 -o ...".
    // A C text is built as 32-bit only when its CFLAGS directive says so, whatever its target.
    std::string flags = !isAsm ? d.cflags : target == ICR::TARGET_I386 ? " -m32" : "";
    bool is32 = flags.find("-m32") != std::string::npos;
    std::string probe = dir.write("probe.c", "int main(void) { return 0; }\n");
    // Building a trivial program first tells a machine without 32-bit support, which is a skip,
    // from a unit text that gcc rejects, which is a difference.
    if (is32 && runShell("gcc -m32 -o " + shellQuote(dir.path("probe")) + " " + shellQuote(probe) + " 2>&1").status) {
        p.skipped = "gcc cannot build 32-bit programs here";
        return p;
    }
    std::string text = dir.write(isAsm ? "unit.s" : "unit.c", code);
    std::string driver = d.driver.empty() ? "" : " " + shellQuote(dir.write("driver.c", d.driver));
    std::string exe = dir.path(p.name + ".exe");
    CommandResult cc = runShell("gcc -w" + flags + " -o " + shellQuote(exe) + " " + shellQuote(text) + driver + " 2>&1");
    if (cc.status != 0) {
        // No program exits with a negative status, so this marks the output as gcc's messages;
        // checkProgram then prints them in full.
        p.run.status = -1;
        p.run.output = "gcc rejects the " + p.name + " text:\n" + cc.output;
        return p;
    }
    p.run = is32 ? run32(exe) : runShell(timeoutPrefix() + shellQuote(exe));
    return p;
}

// "line N: A printed 'x', B printed 'y'", or the exit statuses.
std::string firstDifference(const PathResult& a, const PathResult& b) {
    std::istringstream x(a.run.output), y(b.run.output);
    std::string lx, ly;
    for (int line = 1;; ++line) {
        bool hx = static_cast<bool>(std::getline(x, lx));
        bool hy = static_cast<bool>(std::getline(y, ly));
        if (!hx && !hy) break;
        if (hx != hy || lx != ly)
            return "line " + std::to_string(line) + ": " + a.name + " printed " + (hx ? "'" + lx + "'" : "nothing") +
                   ", " + b.name + " printed " + (hy ? "'" + ly + "'" : "nothing");
    }
    // getline gives the same line for "5\n" and "5", so a missing last line end only shows when
    // the whole strings are compared. Past this point the outputs are equal and the statuses must
    // differ.
    if (a.run.output != b.run.output) return "the outputs differ in their last line end";
    return a.name + " exited with status " + std::to_string(a.run.status) + ", " + b.name + " with " +
           std::to_string(b.run.status);
}

} // namespace

int checkProgram(const std::string& source, const std::string& fileName, const Options& options) {
    ScratchDir dir;
    // The interpreter's reports name the file the user gave, when there is one.
    std::string unitFile = options.input != "-" ? options.input : dir.ok() ? dir.write("unit.icr", source) : "";
    if (!dir.ok() || unitFile.empty()) {
        std::cerr << "icrc: error: cannot make a scratch directory\n";
        return EXIT_INTERPRETER;
    }
    Directives d = readDirectives(source);
    // A braced list is evaluated left to right, so the paths run one after another and can reuse
    // file names such as probe.c in the scratch directory.
    std::vector<PathResult> paths{interpreterPath(dir, unitFile, options),
                                  compiledPath(dir, source, d, EmitKind::C, options),
                                  compiledPath(dir, source, d, EmitKind::Asm, options)};
    const PathResult& ref = paths.front();
    std::string agreeing = ref.name;
    for (size_t i = 1; i < paths.size(); ++i) {
        const PathResult& p = paths[i];
        // A skip is no failure: with both compiled paths skipped, the check still returns 0 and
        // names the interpreter alone.
        if (!p.skipped.empty()) {
            std::cerr << "icrc: " << p.name << " path skipped: " << p.skipped << "\n";
            continue;
        }
        if (p.run.status == ref.run.status && p.run.output == ref.run.output) {
            agreeing += ", " + p.name;
            continue;
        }
        std::cout << fileName << ": " << ref.name << " and " << p.name << " differ: " << firstDifference(ref, p)
                  << "\n";
        if (p.run.status < 0) std::cout << p.run.output;
        if (ref.run.status == EXIT_INTERPRETER) {
            std::ifstream err(dir.path("interp.err"));
            std::cout << "interpreter: " << err.rdbuf();
        }
        return EXIT_DIFFERENT;
    }
    std::cout << fileName << ": " << agreeing << " agree (exit status " << ref.run.status << ")\n";
    return 0;
}

} // namespace icrc

/*
 * Picks how a unit is started and turns the outcome into an exit status. runProgram checks options
 * and loads libraries first, then builds and loads a driver if one is needed, and only then
 * constructs the interpreter, whose options by that point hold the driver's symbol lookup. A
 * subprogram that was found goes through runEntry; otherwise runDriver patches the driver's entry
 * pointers and calls its main. Failures on each path end in stopped, which reports them and yields
 * EXIT_INTERPRETER.
 */
#include "Run.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "Directives.h"
#include "Shell.h"
#include "interp/Interpreter.h"

namespace icrc {

namespace {

// Flushes C stdout before writing the report, so the program's buffered output comes ahead of it,
// and ends the report with a newline if it lacks one.
int stopped(const std::string& report) {
    std::fflush(stdout);
    std::cerr << report;
    if (!report.empty() && report.back() != '\n') std::cerr << "\n";
    return EXIT_INTERPRETER;
}

// Empty text leaves value untouched, so the caller's default stands. The minus sign needs its own
// test because strtoull accepts "-1" and wraps it to a huge count; "12x" fails because parsing
// stops before the end.
bool parseCount(const std::string& text, uint64_t& value) {
    if (text.empty()) return true;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0' && text[0] != '-';
}

bool interpOptions(const Options& options, ICR::InterpOptions& o, std::string& error) {
    // Kept in 64 bits until the range check has passed: narrowed first, 4294967297 would become a
    // depth of 1 and be accepted.
    uint64_t depth = o.maxDepth;
    if (!parseCount(options.maxSteps, o.maxSteps) || !parseCount(options.maxDepth, depth) || depth == 0 ||
        depth > 1000000) {
        error = "--max-steps and --max-depth take a count (depth 1 to 1000000)";
        return false;
    }
    o.maxDepth = static_cast<unsigned>(depth);
    return true;
}

bool loadLibraries(const Options& options, std::string& error) {
    // RTLD_GLOBAL lets objects loaded later, the driver among them, resolve names against these
    // libraries. The handles are not kept, so the libraries stay loaded until the process ends.
    for (const std::string& lib : options.libraries)
        if (!dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            const char* why = dlerror();
            error = "cannot load '" + lib + "': " + (why ? why : "unknown reason");
            return false;
        }
    return true;
}

const ICR::SUBPROG* findSubprog(const ICR::ICR_file& unit, const std::string& name) {
    for (const ICR::SUBPROG* s : unit.getSubprogs())
        if (s->getName() == name.c_str()) return s;
    return nullptr;
}

// A command-line argument as a value of the parameter's type: a number,
// or for a POINTER the text itself.
ICR::InterpValue argumentValue(const std::string& text, ICR::DataType t) {
    // The pointer refers to the option string itself, which must outlive the run.
    if (t == ICR::POINTER) return ICR::InterpValue::pointer(const_cast<char*>(text.c_str()));
    if (t == ICR::FLOAT || t == ICR::DOUBLE) return ICR::InterpValue::floating(t, std::strtod(text.c_str(), nullptr));
    // Base 0 reads "0x10" as 16 and "010" as 8; "-1" wraps to the largest unsigned value and the
    // cast turns it back into -1.
    return ICR::InterpValue::integer(t, static_cast<int64_t>(std::strtoull(text.c_str(), nullptr, 0)));
}

int runEntry(ICR::Interpreter& interp, const ICR::SUBPROG* s, const Options& options) {
    ICR::InterpOutcome out;
    // Only a main with exactly two parameters gets an argument vector; any other shape takes its
    // arguments one by one, typed by its parameters.
    if (s->getName() == "main" && s->getAllArgTemps().size() == 2) {
        std::vector<std::string> argv{"main"};
        argv.insert(argv.end(), options.programArgs.begin(), options.programArgs.end());
        out = interp.runMain(argv);
    } else {
        std::vector<ICR::InterpValue> args;
        auto arg = options.programArgs.begin();
        for (const ICR::TEMP* t : s->getAllArgTemps()) {
            if (arg == options.programArgs.end()) break;
            args.push_back(argumentValue(*arg++, t->getDataType()));
        }
        // One surplus value is enough to make the count differ: two parameters and four arguments
        // give three values.
        if (arg != options.programArgs.end()) args.push_back(argumentValue(*arg, ICR::INT_S)); // one too many
        out = interp.run(s->getName().c_str(), args);
    }
    std::fflush(stdout);
    if (!out.ok) return stopped(out.error);
    return static_cast<int>(out.value.i);
}

// C text that defines every subprogram of the unit as a call through a
// pointer, which the interpreter fills with the subprogram's native entry.
std::string glueSource(const ICR::ICR_file& unit) {
    // A subprogram add with two parameters yields a pointer icrc_entry_add and a function add(a0,
    // a1) that returns icrc_entry_add(a0, a1); a VOID one calls without return.
    std::ostringstream c;
    c << "typedef long long int64;\ntypedef unsigned long long uint64;\n";
    for (const ICR::SUBPROG* s : unit.getSubprogs()) {
        std::string name = s->getName().c_str();
        std::string params, args, types;
        size_t i = 0;
        for (const ICR::TEMP* t : s->getAllArgTemps()) {
            const char* sep = i ? ", " : "";
            std::string type = ICR::DecompileC::typeName(t->getDataType());
            types += sep + type;
            params += sep + type + " a" + std::to_string(i);
            args += sep + std::string("a") + std::to_string(i);
            ++i;
        }
        std::string ret = ICR::DecompileC::typeName(s->getReturnType());
        c << ret << "(*icrc_entry_" << name << ")(" << (types.empty() ? "void" : types) << ");\n"
          << ret << name << "(" << (params.empty() ? "void" : params) << ") { "
          << (s->getReturnType() == ICR::VOID ? "" : "return ") << "icrc_entry_" << name << "(" << args << "); }\n";
    }
    return c.str();
}

// Builds the driver with the glue as a shared object and loads it before
// the interpreter prepares the unit, so that the unit finds the objects and
// functions the driver defines. Returns null (and why) when it cannot.
void* loadDriver(const ICR::ICR_file& unit, const std::string& driver, std::string& error) {
    // Its destructor deletes the files on return, yet the loaded object stays usable because its
    // mapping outlives the file name.
    ScratchDir dir;
    std::string glue = dir.write("unit.c", glueSource(unit));
    std::string main = dir.write("driver.c", driver);
    std::string object = dir.path("driver.so");
    if (glue.empty() || main.empty()) {
        error = "icrc: error: cannot write the driver's files";
        return nullptr;
    }
    // -fexceptions lets an InterpTrap unwind through the driver's C frames to the catch in
    // runDriver, and -Bsymbolic binds the driver's references to its own definitions ahead of
    // same-named ones elsewhere in the process. 2>&1 is needed because runShell collects only
    // standard output.
    CommandResult cc = runShell("gcc -shared -fPIC -fexceptions -w -Wl,-Bsymbolic -o " + shellQuote(object) + " " +
                                shellQuote(glue) + " " + shellQuote(main) + " 2>&1");
    if (cc.status != 0) {
        error = "icrc: error: gcc cannot build the driver:\n" + cc.output;
        return nullptr;
    }
    void* handle = dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = std::string("icrc: error: cannot load the driver: ") + dlerror();
    return handle;
}

int runDriver(const ICR::ICR_file& unit, ICR::Interpreter& interp, void* handle, const Options& options) {
    for (const ICR::SUBPROG* s : unit.getSubprogs()) {
        std::string name = s->getName().c_str();
        // The pointers start out null, so they must be filled before the driver's main runs.
        if (auto* slot = static_cast<void**>(dlsym(handle, ("icrc_entry_" + name).c_str())))
            *slot = interp.nativeEntry(name);
    }
    auto entry = reinterpret_cast<int (*)(int, char**)>(dlsym(handle, "main"));
    if (!entry) return stopped("icrc: error: the driver has no main");
    std::vector<std::string> argv{"driver"};
    argv.insert(argv.end(), options.programArgs.begin(), options.programArgs.end());
    // Holds pointers into argv's strings, so argv must not grow from here on; the closing null
    // follows the C convention for main.
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    try {
        int status = entry(static_cast<int>(argv.size()), cargv.data());
        std::fflush(stdout);
        return status;
    } catch (const ICR::InterpTrap& t) {
        return stopped(t.report);
    }
}

} // namespace

int runProgram(const ICR::ICR_file& unit, const Positions& positions, const std::string& fileName,
               const std::string& source, const Options& options) {
    ICR::InterpOptions o;
    std::string error;
    if (!interpOptions(options, o, error) || !loadLibraries(options, error)) return stopped("icrc: error: " + error);
    // Captures by reference, so positions and fileName must outlive the interpreter. A node
    // without a recorded position gives an empty string.
    o.where = [&positions, &fileName](const ICR::TreeBase* n) {
        auto it = positions.find(n);
        if (it == positions.end()) return std::string();
        return fileName + ":" + std::to_string(it->second.first) + ":" + std::to_string(it->second.second);
    };
    std::string entry = options.entry.empty() ? "main" : options.entry;
    const ICR::SUBPROG* s = findSubprog(unit, entry);
    // The directives are read only when no --entry was given and the unit has no main; a mistyped
    // --entry is therefore an error and never falls back to the driver.
    std::string driver = s || !options.entry.empty() ? "" : readDirectives(source).driver;
    void* handle = nullptr;
    if (!driver.empty()) {
        if (!(handle = loadDriver(unit, driver, error))) return stopped(error);
        o.findSymbol = [handle](const std::string& name) { return dlsym(handle, name.c_str()); };
    }
    ICR::Interpreter interp(unit, o);
    if (!interp.isReady()) return stopped(interp.prepareError());
    if (s) return runEntry(interp, s, options);
    if (handle) return runDriver(unit, interp, handle, options);
    return stopped("icrc: error: the unit has no subprogram '" + entry + "'" +
                   (options.entry.empty() ? " and no '; DRIVER:' lines" : ""));
}

} // namespace icrc

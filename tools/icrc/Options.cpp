#include "Options.h"

#include <cstdio>
#include <cstring>

namespace icrc {

namespace {

const char* const kEmitNames[] = {"c", "c-asm-blocks", "asm", "ascii", "dot", "ir"};

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool parseEmit(const std::string& value, Options& options, std::string& error) {
    for (int k = 0; k < 6; ++k)
        if (value == kEmitNames[k]) {
            options.emit = static_cast<EmitKind>(k);
            return true;
        }
    error = "unknown --emit kind '" + value + "' (expected c, c-asm-blocks, asm, ascii, dot or ir)";
    return false;
}

void splitPasses(const std::string& list, std::vector<std::string>& passes) {
    size_t from = 0;
    for (;;) {
        size_t comma = list.find(',', from);
        passes.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos) return;
        from = comma + 1;
    }
}

// Takes the value of an option given as "--name=value" or "--name value".
bool optionValue(int argc, char** argv, int& i, const char* name, std::string& value, bool& matched,
                 std::string& error) {
    std::string arg = argv[i];
    std::string eq = std::string(name) + "=";
    matched = arg == name || startsWith(arg, eq.c_str());
    if (!matched) return true;
    if (arg != name) {
        value = arg.substr(eq.size());
    } else if (i + 1 < argc) {
        value = argv[++i];
    } else {
        error = std::string("option ") + name + " needs a value";
        return false;
    }
    if (value.empty()) {
        error = std::string("option ") + name + " needs a non-empty value";
        return false;
    }
    return true;
}

// The options of --run and --check that take a value.
bool runOption(int argc, char** argv, int& i, Options& options, bool& matched, std::string& error) {
    std::string value;
    struct {
        const char* name;
        std::string* single;
        std::vector<std::string>* list;
    } const kinds[] = {{"--entry", &options.entry, nullptr},
                       {"--lib", nullptr, &options.libraries},
                       {"--max-steps", &options.maxSteps, nullptr},
                       {"--max-depth", &options.maxDepth, nullptr}};
    for (const auto& k : kinds) {
        if (!optionValue(argc, argv, i, k.name, value, matched, error)) return false;
        if (!matched) continue;
        if (k.single) *k.single = value;
        else k.list->push_back(value);
        return true;
    }
    return true;
}

} // namespace

const char* emitKindName(EmitKind k) { return kEmitNames[static_cast<int>(k)]; }

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool matched = false;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--prelude") {
            options.prelude = true;
        } else if (arg == "--no-flatten") {
            options.flatten = false;
        } else if (!optionValue(argc, argv, i, "--emit", value, matched, error)) {
            return false;
        } else if (matched) {
            if (!parseEmit(value, options, error)) return false;
        } else if (!optionValue(argc, argv, i, "-o", value, matched, error)) {
            return false;
        } else if (matched) {
            options.output = value;
        } else if (!optionValue(argc, argv, i, "--protos", value, matched, error)) {
            return false;
        } else if (matched) {
            options.protos = value;
        } else if (!optionValue(argc, argv, i, "--pass", value, matched, error)) {
            return false;
        } else if (matched) {
            splitPasses(value, options.passes);
        } else if (arg == "--run" || arg == "--check") {
            options.mode = arg == "--run" ? Mode::Run : Mode::Check;
        } else if (arg == "--") {
            options.programArgs.assign(argv + i + 1, argv + argc);
            break;
        } else if (!runOption(argc, argv, i, options, matched, error)) {
            return false;
        } else if (matched) {
            continue; // stored by runOption
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else if (haveInput) {
            error = "more than one input file ('" + options.input + "' and '" + arg + "')";
            return false;
        } else {
            options.input = arg;
            haveInput = true;
        }
    }
    if (!options.output.empty() && options.output == options.protos) {
        error = "-o and --protos name the same file '" + options.output + "'";
        return false;
    }
    return true;
}

void printHelp() {
    std::fputs(
        "usage: icrc [options] [FILE | -]\n"
        "Reads a compilation unit in IR text (standard input when FILE is - or absent)\n"
        "and writes it in the requested form.\n"
        "\n"
        "  --emit=KIND       c (GNU C, the default), c-asm-blocks (C with inline-assembly\n"
        "                    blocks), asm (32-bit x86, GNU assembler), ascii (tree dump),\n"
        "                    dot (Graphviz), ir (canonical IR text)\n"
        "  -o FILE           write the code stream to FILE (default: standard output)\n"
        "  --protos=FILE     write the prototype stream to FILE\n"
        "  --prelude         put the declarations of int64 and uint64 before the C text\n"
        "  --no-flatten      do not flatten expressions before C or assembly output\n"
        "  --pass=NAME,...   run these passes over every subprogram, in order\n"
        "  --run             run the unit in the interpreter: its main, the subprogram\n"
        "                    named by --entry, or the C driver of its '; DRIVER:' lines\n"
        "  --check           run the unit in the interpreter and along every output this\n"
        "                    machine can build (C, 32-bit assembly) and compare\n"
        "  --entry=NAME      the subprogram --run starts (default main)\n"
        "  --lib=FILE        load this shared library before running (repeatable)\n"
        "  --max-steps=N     stop a run after N statements (default: no limit)\n"
        "  --max-depth=N     stop a run at N nested calls (default 10000)\n"
        "  -- ARGS           the arguments of the program that --run runs\n"
        "  --help            show this text\n"
        "  --version         show the version\n"
        "\n"
        "Output files are replaced only when the whole run succeeds.\n"
        "Exit status: 0 success, 1 bad input, 2 bad usage. With --run: the program's\n"
        "return value, or 125 when the interpreter stopped it (undefined behaviour, a\n"
        "limit); with --check: 0 when all outputs agree, 3 when they differ.\n",
        stdout);
}

} // namespace icrc

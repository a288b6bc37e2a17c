/*
 * Turns the command line into an Options, driven by one table, kOptions, whose rows pair a
 * spelling with the function that checks or stores its value. parseOptions walks argv, findOption
 * picks the row and splits off a value given after '=', and applyOption settles where the value
 * comes from before it calls the row's function. The first failure ends the parse with its text in
 * `error`; what earlier arguments stored stays in `options`. printHelp walks the same table, so a
 * new row is parsed and documented at once.
 */
#include "Options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace icrc {

namespace {

// Indexed by EmitKind: parseEmit casts an index to the kind and emitKindName casts back, so the
// names must keep the enum's order. A new kind also needs the loop bound and the error text in
// parseEmit extended.
const char* const kEmitNames[] = {"c", "c-asm-blocks", "asm", "ascii", "dot", "ir"};

// rfind from position 0 can match only at the start, so a long argument is not searched through.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool parseEmit(const std::string& value, Options& options, std::string& error) {
    for (int k = 0; k < 6; ++k)
        if (value == kEmitNames[k]) {
            options.emit = static_cast<EmitKind>(k);
            return true;
        }
    error = "unknown --emit kind '" + value + "' (expected c, c-asm-blocks, asm, ascii, dot or ir)";
    return false;
}

// Appends, so a repeated --pass adds to the list: "--pass a,b --pass c" gives a, b, c. Names are
// not checked here, and an empty piece is kept: "a,,b" yields three entries, the middle one empty.
bool splitPasses(const std::string& list, Options& options, std::string&) {
    size_t from = 0;
    for (;;) {
        size_t comma = list.find(',', from);
        // At the last piece `comma` is npos; the huge count that results is cut to the end of the
        // string by substr.
        options.passes.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

// A byte count: decimal digits with an optional binary K, M or G suffix.
bool parseMaxInput(const std::string& value, Options& options, std::string& error) {
    static const char kSuffixes[] = "KMG";
    std::uint64_t n = 0;
    size_t i = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        // Stops before n * 10 + 9 could wrap. The digit left unread then keeps `i` short of the
        // end, so the value is refused below instead of being taken modulo 2^64.
        if (n > (UINT64_MAX - 9) / 10) break;
        n = n * 10 + static_cast<unsigned>(value[i] - '0');
    }
    int shift = 0;
    // A suffix counts only as the single last character after at least one digit: "64M" gets here,
    // "M" and "64MB" do not.
    if (i > 0 && i + 1 == value.size()) {
        const char* s = std::strchr(kSuffixes, std::toupper(static_cast<unsigned char>(value[i])));
        // strchr also finds the terminating zero of kSuffixes; the test of *s keeps that from
        // counting as a suffix.
        if (s && *s) {
            // The place in "KMG" gives the shift: for "64M" the index is 1, so the shift is 20 and
            // the result 64 << 20 = 67108864.
            shift = 10 * static_cast<int>(s - kSuffixes + 1);
            ++i;
        }
    }
    // `i` must have reached the end, which refuses signs, blanks and unknown suffixes. The last
    // test refuses a product that would lose high bits in the shift, such as 17179869184G (2^34 <<
    // 30).
    if (i == 0 || i != value.size() || n > (UINT64_MAX >> shift)) {
        error = "--max-input needs a byte count such as 1048576, 512K, 64M or 2G, not '" + value + "'";
        return false;
    }
    options.maxInput = n << shift;
    return true;
}

// Stores an option's value as given; --run and --check judge it later.
template <std::string Options::*field>
bool storeValue(const std::string& value, Options& options, std::string&) {
    options.*field = value;
    return true;
}

// One instance per mode, so that --run and --check fit the table's plain function pointer. Both
// write the same field: the later of the two on the command line wins.
template <Mode mode>
bool setMode(const std::string&, Options& options, std::string&) {
    options.mode = mode;
    return true;
}

bool parseTarget(const std::string& value, Options& options, std::string& error) {
    if (!ICR::targetByName(value.c_str(), options.target)) {
        error = "unknown target '" + value + "' (i386 or x86-64)";
        return false;
    }
    // Kept apart from `target`, whose default is i386 too; without the flag an explicit "--target
    // i386" would look the same as no option at all.
    options.targetGiven = true;
    return true;
}

bool addLibrary(const std::string& value, Options& options, std::string&) {
    options.libraries.push_back(value);
    return true;
}

// One row per option; the parser and the help text both read this table.
// An option with a value name takes it as "--name=value" or "--name value".
struct OptionRow {
    // The full spelling, dashes included; findOption compares it with the argument as it stands,
    // and error messages quote it.
    const char* name;
    const char* alias;     // another spelling, or null
    const char* valueName; // null: the option takes no value
    // Called after applyOption's checks: the value is non-empty when the row has a value name and
    // empty when it has none. Returns false with `error` set to end the parse.
    bool (*apply)(const std::string& value, Options& options, std::string& error);
    const char* help;      // one line per '\n', indented under the first
};

// The lambdas capture nothing, which lets them convert to the function pointer in `apply`. Those
// written as "return o.prelude = true" return the assigned value, which doubles as success.
const OptionRow kOptions[] = {
    {"--emit", nullptr, "KIND", parseEmit,
     "c (GNU C, the default), c-asm-blocks (C with inline-assembly\n"
     "blocks), asm (32-bit x86, GNU assembler), ascii (tree dump),\n"
     "dot (Graphviz), ir (canonical IR text)"},
    {"--target", nullptr, "NAME",
     parseTarget,
     "i386 or x86-64: the machine the unit is built for (the\n"
     "pointer size of its data, the assembly --emit=asm writes);\n"
     "default: the unit text's target, i386 when it names none"},
    {"-o", nullptr, "FILE",
     [](const std::string& v, Options& o, std::string&) {
         o.output = v;
         return true;
     },
     "write the code stream to FILE (default: standard output)"},
    {"--protos", nullptr, "FILE",
     [](const std::string& v, Options& o, std::string&) {
         o.protos = v;
         return true;
     },
     "write the prototype stream to FILE"},
    {"--prelude", nullptr, nullptr, [](const std::string&, Options& o, std::string&) { return o.prelude = true; },
     "put the declarations of int64 and uint64 before the C text"},
    {"--no-flatten", nullptr, nullptr,
     [](const std::string&, Options& o, std::string&) {
         o.flatten = false;
         return true;
     },
     "do not flatten expressions before C output (the assembly\n"
     "output always flattens: it translates only flat trees)"},
    {"--pass", nullptr, "NAME,...", splitPasses, "run these passes over every subprogram, in order"},
    {"--max-input", nullptr, "SIZE", parseMaxInput,
     "refuse an input larger than SIZE bytes (a K, M or G suffix\n"
     "multiplies by 1024, 1024^2 or 1024^3)"},
    {"--run", nullptr, nullptr, setMode<Mode::Run>,
     "run the unit in the interpreter: its main, the subprogram\n"
     "named by --entry, or the C driver of its '; DRIVER:' lines"},
    {"--check", nullptr, nullptr, setMode<Mode::Check>,
     "run the unit in the interpreter and along every output this\n"
     "machine can build (C, 32-bit assembly) and compare"},
    {"--entry", nullptr, "NAME", storeValue<&Options::entry>, "the subprogram --run starts (default main)"},
    {"--lib", nullptr, "FILE", addLibrary, "load this shared library before running (repeatable)"},
    {"--max-steps", nullptr, "N", storeValue<&Options::maxSteps>, "stop a run after N statements (default: no limit)"},
    {"--max-depth", nullptr, "N", storeValue<&Options::maxDepth>, "stop a run at N nested calls (default 10000)"},
    {"--help", "-h", nullptr, [](const std::string&, Options& o, std::string&) { return o.help = true; },
     "show this text"},
    {"--version", nullptr, nullptr, [](const std::string&, Options& o, std::string&) { return o.version = true; },
     "show the version"},
};

// The row `arg` names, with the value it carries after '=' when it does.
const OptionRow* findOption(const std::string& arg, std::string& inlineValue, bool& hasInline) {
    // The '=' is part of the prefix compared, so "--max-input=1K" cannot match a row whose name is
    // merely its beginning. `hasInline` is rewritten for every row tried and therefore describes
    // the row returned. An alias matches only bare: "-h=x" finds no row.
    for (const OptionRow& row : kOptions) {
        hasInline = startsWith(arg, std::string(row.name) + "=");
        // Cuts at the first '=' after the name, so later ones stay in the value: "--protos=a=b"
        // carries "a=b".
        if (hasInline) inlineValue = arg.substr(std::char_traits<char>::length(row.name) + 1);
        if (hasInline || arg == row.name || (row.alias && arg == row.alias)) return &row;
    }
    return nullptr;
}

// `i` is the caller's loop index, moved on when the value is the next argument so that the value
// is not parsed again as an option or input file.
bool applyOption(const OptionRow& row, int argc, char** argv, int& i, std::string value, bool hasValue,
                 Options& options, std::string& error) {
    std::string name = row.name;
    // Tests the presence of '=', not the text after it: "--run=" is refused as well.
    if (!row.valueName && hasValue) {
        error = "option " + name + " takes no value";
        return false;
    }
    if (row.valueName && !hasValue) {
        if (i + 1 >= argc) {
            error = "option " + name + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like: "--entry --check" names a subprogram
        // "--check", and a "--" here does not end the options.
        value = argv[++i];
    }
    if (row.valueName && value.empty()) {
        error = "option " + name + " needs a non-empty value";
        return false;
    }
    return row.apply(value, options, error);
}

} // namespace

const char* emitKindName(EmitKind k) { return kEmitNames[static_cast<int>(k)]; }

// `options` should come in with its defaults, since fields without an argument are left alone. The
// empty argument and "-" are not treated as options but as input names.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (arg == "--") {
            // Everything after "--" goes to the program unread, dashes and all. With "--" last,
            // both ends of the range are argv + argc and the list is empty.
            options.programArgs.assign(argv + i + 1, argv + argc);
            break;
        }
        if (const OptionRow* row = findOption(arg, value, hasValue)) {
            // Passes `i` by reference; see applyOption for when it moves.
            if (!applyOption(*row, argc, argv, i, value, hasValue, options, error)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else if (haveInput) {
            // A separate flag is needed because `input` starts as "-", which a user may also give
            // explicitly.
            error = "more than one input file ('" + options.input + "' and '" + arg + "')";
            return false;
        } else {
            options.input = arg;
            haveInput = true;
        }
    }
    return true;
}

void printHelp() {
    std::fputs("usage: icrc [options] [FILE | -]\n"
               "Reads a compilation unit in IR text (standard input when FILE is - or absent)\n"
               "and writes it in the requested form.\n\n",
               stdout);
    for (const OptionRow& row : kOptions) {
        std::string left = row.alias ? std::string(row.alias) + ", " + row.name : row.name;
        // Long options are shown with '=' and short ones with a blank: "--emit=KIND" but "-o
        // FILE".
        if (row.valueName) left += (startsWith(left, "--") ? "=" : " ") + std::string(row.valueName);
        std::string help = row.help;
        // One round per '\n' in the help text. When no further newline is found, `end` is npos and
        // becomes `from`, which ends the loop after the last line is printed.
        for (size_t from = 0, end; from != std::string::npos; from = end == std::string::npos ? end : end + 1) {
            end = help.find('\n', from);
            std::printf("  %-18s%s\n", left.c_str(), help.substr(from, end - from).c_str());
            // The name stands on the first line only; later ones print 18 blanks in its column,
            // which lines the text up.
            left.clear();
        }
    }
    std::printf("  %-18s%s\n", "-- ARGS", "the arguments of the program that --run runs");
    // The shift turns bytes into the unit of the M suffix: 256 << 20 bytes is shown as 256M.
    std::printf("\n"
                "Inputs larger than %lluM are refused unless --max-input allows them.\n"
                "A regular output file (or a new one) is replaced only when the whole run\n"
                "succeeds; any other target (a device, a FIFO) is written in place.\n"
                "Exit status: 0 success, 1 bad input or failed output, 2 bad usage. With --run:\n"
                "the program's return value, or 125 when the interpreter stopped it (undefined\n"
                "behaviour, a limit); with --check: 0 when all outputs agree, 3 when they differ.\n",
                static_cast<unsigned long long>(kDefaultMaxInput >> 20));
}

} // namespace icrc

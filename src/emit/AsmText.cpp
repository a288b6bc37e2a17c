/*
 * Escapes string data for the assembler and keeps symbol names from being read as registers or
 * operators. A table of lower-case words, built on first use, decides which names are affected;
 * other names pass through unchanged. A definition quotes an affected name, while an operand gets
 * an alias whose .set line waits in pending. The caller must therefore take and write the
 * definitions after the last reference, or an operand is left with an undefined alias.
 */
#include "AsmText.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace ICR {

std::string asmQuotedString(const std::string& text) {
    std::string out = "\"";
    char previous = 0;
    for (char c : text) {
        if (c == '"' && previous != '\\')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
        previous = c;
    }
    return out + "\"";
}

namespace {

const char* const KEYWORDS[] = {
    "byte", "word", "dword", "qword", "tbyte", "oword", "xmmword", "ymmword", "zmmword", "fword", "ptr",
    "offset", "flat", "short", "near", "far", "and", "or", "not", "xor", "mod", "shl", "shr", "eq", "ne",
    "lt", "le", "gt", "ge", "st", "cs", "ds", "es", "fs", "gs", "ss", "rip", "eip", "ip",
};

// The general registers at every width, as x86 names them.
const char* const GENERAL_REGISTERS[] = {
    "al",  "bl",  "cl",  "dl",  "ah",  "bh",  "ch",  "dh",  "spl", "bpl", "sil", "dil", "ax",  "bx",  "cx",
    "dx",  "sp",  "bp",  "si",  "di",  "eax", "ebx", "ecx", "edx", "esp", "ebp", "esi", "edi", "rax", "rbx",
    "rcx", "rdx", "rsp", "rbp", "rsi", "rdi",
};

// Numbered register families and how many each has: r8..r15 (with their
// b, w, d and l views), vector, mask, control and debug registers.
struct NumberedFamily {
    const char* prefix;
    // The numbers run from first up to, but not including, first + count: {"r", 8, 8} gives r8 to
    // r15, so "r7" stays an ordinary symbol.
    int first, count;
};
const NumberedFamily NUMBERED[] = {
    {"r", 8, 8}, {"xmm", 0, 32}, {"ymm", 0, 32}, {"zmm", 0, 32}, {"mm", 0, 8}, {"st", 0, 8},
    {"k", 0, 8}, {"cr", 0, 16},  {"dr", 0, 16},  {"tr", 0, 8},   {"bnd", 0, 4},
};

struct ReservedWords {
    std::unordered_set<std::string> words;
    size_t longest = 0;

    ReservedWords() : words(std::begin(KEYWORDS), std::end(KEYWORDS)) {
        words.insert(std::begin(GENERAL_REGISTERS), std::end(GENERAL_REGISTERS));
        for (const NumberedFamily& f : NUMBERED)
            for (int k = f.first; k < f.first + f.count; ++k) words.insert(f.prefix + std::to_string(k));
        for (int k = 8; k < 16; ++k)
            for (const char* view : {"b", "w", "d", "l"}) words.insert("r" + std::to_string(k) + view);
        // Must follow all the insertions, since isAsmReservedWord rejects longer names without
        // looking them up.
        for (const std::string& w : words) longest = std::max(longest, w.size());
    }
};

const ReservedWords& reservedWords() {
    static const ReservedWords reserved;
    return reserved;
}

} // namespace

bool isAsmReservedWord(std::string_view name) {
    const ReservedWords& reserved = reservedWords();
    if (name.size() > reserved.longest) return false;
    std::string lower(name);
    // The table is in lower case, so "CX" is found as "cx". The unsigned char parameter matters:
    // std::tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return reserved.words.count(lower) != 0;
}

std::string AsmSymbols::defined(const std::string& name) {
    return isAsmReservedWord(name) ? "\"" + name + "\"" : name;
}

std::string AsmSymbols::reference(const std::string& name) {
    if (!isAsmReservedWord(name)) return name;
    auto found = aliases.find(name);
    if (found != aliases.end()) return found->second;
    // The size before the insertion is the alias number: the first reserved name gets .Ls0, the
    // next .Ls1. Entries are never erased, so no number is used twice.
    std::string alias = ".Ls" + std::to_string(aliases.size());
    pending += ".set " + alias + ", " + name + "\n";
    return aliases.emplace(name, alias).first->second;
}

// Clears pending but keeps aliases, so a later reference to the same name reuses its alias without
// a second .set. The text around these lines must be in Intel syntax without prefixes, because
// that is the mode they end in.
std::string AsmSymbols::takeDefinitions() {
    if (pending.empty()) return {};
    std::string lines = ".att_syntax\n" + pending + ".intel_syntax noprefix\n";
    pending.clear();
    return lines;
}

} // namespace ICR

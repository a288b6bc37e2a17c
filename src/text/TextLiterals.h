// Literal forms shared by the IR text printer and reader: quoted strings,
// integer and floating constants, and the printed names of enumerations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ICR {
namespace text {

// Appends `s` in double quotes. Backslash, double quote, newline, tab and
// carriage return get their usual escapes; every other byte outside the
// printable ASCII range is written as \xHH, so any byte string survives.
void appendQuoted(std::string& out, std::string_view s);

// The value of a hexadecimal digit; -1 for another byte.
int hexValue(char c);

// The byte a string's escape letter (after '\\') stands for: \\, \", \n,
// \t or \r; -1 for another letter ('x' begins a hexadecimal escape).
int escapedByte(char c);

// The shortest decimal text that reads back as exactly `v`; "nan", "-nan",
// "inf" and "-inf" for the special values.
void appendDouble(std::string& out, double v);

// A decimal integer with an optional leading '-': any value of the range
// -2^63 .. 2^64-1, stored as its 64-bit pattern. False on anything else.
bool parseInteger(std::string_view s, int64_t& value);

// A decimal floating literal (optional sign, fraction and exponent) or one
// of nan, -nan, inf, -inf. False on anything else.
bool parseDouble(std::string_view s, double& value);

// An unsigned decimal number without sign, below `limit`.
bool parseUnsigned(std::string_view s, uint32_t limit, uint32_t& value);

// The value whose printed name (as `nameOf` gives it) is `s`, searching
// 0 .. count-1; -1 when none has that name.
int lookupName(const char* (*nameOf)(int), int count, std::string_view s);

// The same answer as lookupName, by hashing: a reader looks up a name for
// nearly every element of a large text, and a scan of every name would
// cost a string comparison per candidate.
class NameIndex {
public:
    NameIndex(const char* (*nameOf)(int), int count);
    int find(std::string_view s) const;

private:
    struct Slot {
        std::string_view name;
        int value = -1;
    };
    static uint32_t hash(std::string_view s);
    std::vector<Slot> slots; // a power of two, at most a quarter full
};

// One index per enumeration, built on first use.
template <const char* (*NameOf)(int), int Count>
const NameIndex& nameIndex() {
    static const NameIndex index(NameOf, Count);
    return index;
}

} // namespace text
} // namespace ICR

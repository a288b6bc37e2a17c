// Literal forms shared by the IR text printer and reader: quoted strings,
// integer and floating constants, and the printed names of enumerations.
#pragma once

#include <cstdint>
#include <cstring>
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

// parseInteger for the digits (after any '-') that are none or more than
// 19, which may not fit.
bool parseLongInteger(std::string_view digits, bool negative, int64_t& value);

// A decimal integer with an optional leading '-': any value of the range
// -2^63 .. 2^64-1, stored as its 64-bit pattern. False on anything else.
// Most constants are short, and up to 19 digits cannot overflow: those
// are read here, where the call is made.
inline bool parseInteger(std::string_view s, int64_t& value) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > 19) return parseLongInteger(s, negative, value);
    uint64_t magnitude = 0;
    for (char c : s) {
        unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (negative && magnitude > (uint64_t(1) << 63)) return false;
    value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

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
// cost a string comparison per candidate. A name is known by its length
// and two words of its bytes, which tell apart any two names of up to 16
// bytes; only a longer one compares its middle bytes too.
class NameIndex {
public:
    NameIndex(const char* (*nameOf)(int), int count);
    int find(std::string_view s) const {
        const Key key = keyOf(s);
        for (size_t k = slotOf(key);; k = (k + 1) & mask) {
            const Slot& slot = slots[k];
            // The name is found most often. (An empty slot's key is that of
            // the empty text, which it gives -1 for, as it should.)
            if (slot.key == key && (s.size() <= 16 || slot.name == s)) return slot.value;
            if (slot.value < 0) return -1;
        }
    }

private:
    struct Key {
        uint64_t first = 0, last = 0;
        size_t size = 0;
        bool operator==(const Key& o) const { return first == o.first && last == o.last && size == o.size; }
    };
    struct Slot {
        Key key;
        std::string_view name;
        int value = -1;
    };
    // Up to three bytes: the first, the middle and the last tell them all.
    static uint64_t load(const char* p, size_t n) {
        if (n == 0) return 0;
        auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
        return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
    }
    static uint64_t load8(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static uint32_t load4(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // The first and the last 8 bytes (4 for a name of 4 to 7, all of them
    // below that), which may overlap: never a byte outside the name.
    static Key keyOf(std::string_view s) {
        Key key;
        key.size = s.size();
        const char* p = s.data();
        if (s.size() >= 8) {
            key.first = load8(p);
            key.last = load8(p + s.size() - 8);
        } else if (s.size() >= 4) {
            key.first = load4(p);
            key.last = load4(p + s.size() - 4);
        } else {
            key.first = load(p, s.size());
        }
        return key;
    }
    size_t slotOf(const Key& key) const {
        uint64_t h = (key.first ^ (key.last >> 3) ^ key.size) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 40) & mask;
    }
    std::vector<Slot> slots; // a power of two, at most a quarter full
    size_t mask = 0;
};

// One index per enumeration, built on first use.
template <const char* (*NameOf)(int), int Count>
const NameIndex& nameIndex() {
    static const NameIndex index(NameOf, Count);
    return index;
}

} // namespace text
} // namespace ICR

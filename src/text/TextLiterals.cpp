/*
 * Converts literals between values and text. The append functions add to the end of the caller's
 * string, and the parse functions accept a string only when the whole of it is the literal; the
 * result counts only when they answer true. Printed names are turned back into values by a plain
 * scan or through a hash table that is filled once and then only searched.
 */
#include "TextLiterals.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ICR {
namespace text {

namespace {

// Escape letters for the bytes that have one; 0 for the rest.
char escapeLetter(unsigned char c) {
    switch (c) {
    case '\\': return '\\';
    case '"': return '"';
    case '\n': return 'n';
    case '\t': return 't';
    case '\r': return 'r';
    default: return 0;
    }
}

} // namespace

void appendQuoted(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    // The bytes must be unsigned: a negative char would fall below 0x20 and index outside the
    // digit table. Byte 0xe9 is written as \xe9.
    for (unsigned char c : s) {
        if (char letter = escapeLetter(c)) {
            out.push_back('\\');
            out.push_back(letter);
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of escapeLetter; a letter added to one has to be added to the other.
int escapedByte(char c) {
    switch (c) {
    case '\\': return '\\';
    case '"': return '"';
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    default: return -1;
    }
}

void appendDouble(std::string& out, double v) {
    if (std::isnan(v)) {
        // Comparisons with a NaN are false, so its sign can only be had from the sign bit.
        out += std::signbit(v) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

bool parseLongInteger(std::string_view s, bool negative, int64_t& value) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    uint64_t magnitude = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    if (negative) {
        // A magnitude of exactly 2^63 is allowed, as it is the lowest int64_t. Subtracting in
        // unsigned arithmetic wraps, where negating that value as signed would overflow.
        if (magnitude > (uint64_t(1) << 63)) return false;
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool parseDouble(std::string_view s, double& value) {
    bool negative = !s.empty() && s[0] == '-';
    std::string_view body = negative ? s.substr(1) : s;
    if (body == "nan" || body == "inf") {
        double v = body == "nan" ? std::nan("") : HUGE_VAL;
        value = negative ? -v : v;
        return true;
    }
    // from_chars would also take "infinity" and "nan(...)"; only plain
    // decimal forms are literals here.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.'))
        return false;
    for (char c : body)
        if (!std::strchr("0123456789.eE+-", c) || c == '\0') return false;
    // Parses the text with its sign, so -0 keeps it. The end is checked too: 1.5.2 has only
    // allowed characters, but the conversion stops after 1.5.
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool parseUnsigned(std::string_view s, uint32_t limit, uint32_t& value) {
    if (s.empty()) return false;
    uint64_t v = 0; // below limit before each step, so never overflows
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // With limit 100, the text 100 goes through 1 and 10 and is refused at 100, while 007
        // gives 7.
        if (v >= limit) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

int lookupName(const char* (*nameOf)(int), int count, std::string_view s) {
    for (int i = 0; i < count; ++i)
        if (s == nameOf(i)) return i;
    return -1;
}

NameIndex::NameIndex(const char* (*nameOf)(int), int count) {
    // Twelve names need at least 48 slots, so the size doubles from 8 to 64 and the mask is 63.
    // Free slots always remain, which is what ends a search for an unknown name.
    size_t size = 8;
    while (size < 4 * static_cast<size_t>(count)) size *= 2;
    slots.resize(size);
    mask = size - 1;
    for (int i = 0; i < count; ++i) {
        // Only a view is stored, so the text that nameOf returns must outlive the index.
        std::string_view name = nameOf(i);
        // A name given twice keeps its first value, as a scan would find.
        if (find(name) >= 0) continue;
        Key key = keyOf(name);
        size_t k = slotOf(key);
        while (slots[k].value >= 0) k = (k + 1) & mask;
        slots[k] = {key, name, i};
    }
}

} // namespace text
} // namespace ICR

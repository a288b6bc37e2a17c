// The machine printer's text buffer: an instruction line is many short
// pieces (a mnemonic, register names, a displacement), and each append to
// the sink costs a call; here they are copied into a fixed block in place
// and the sink gets one write per block.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "../emit/TextSink.h"

namespace ICR {

// A short piece of text kept in a fixed, zero-filled array: the printer
// copies the whole array with one fixed-size move (no call of memcpy for
// a register name of three bytes) and advances by its length.
struct PaddedText {
    static constexpr size_t CAPACITY = 16;
    char text[CAPACITY] = {};
    size_t length = 0;

    // False when `s` does not fit; `length` stays 0 then.
    constexpr bool assign(std::string_view s) {
        if (s.size() > CAPACITY) return false;
        for (size_t i = 0; i < s.size(); ++i) text[i] = s[i];
        length = s.size();
        return true;
    }
    constexpr std::string_view view() const { return std::string_view(text, length); }
};

constexpr PaddedText paddedText(std::string_view s) {
    PaddedText p;
    p.assign(s);
    return p;
}

// Pieces written straight into room taken from AsmText::room: each returns
// the end of what it wrote. A padded text needs PaddedText::CAPACITY bytes
// of room whatever its length.
namespace asmtext {

inline char* put(char* p, const PaddedText& text) {
    std::memcpy(p, text.text, PaddedText::CAPACITY);
    return p + text.length;
}

inline char* put(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size()); // an empty view may hold no pointer
    return p + text.size();
}

inline char* put(char* p, char c) {
    *p = c;
    return p + 1;
}

// Room a decimal integer of up to 64 bits may take, with its sign.
constexpr size_t MAX_DECIMAL = 20;

// The digits of 00 .. 99.
inline constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                      "8081828384858687888990919293949596979899";

// A decimal integer: those below a thousand (nearly every displacement and
// immediate) in a step or two, the rest by the library.
inline char* putDecimal(char* p, long long value) {
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    if (magnitude < 10) {
        *p = static_cast<char>('0' + magnitude);
        return p + 1;
    }
    if (magnitude < 100) {
        std::memcpy(p, DIGIT_PAIRS + 2 * magnitude, 2);
        return p + 2;
    }
    if (magnitude < 1000) {
        *p = static_cast<char>('0' + magnitude / 100);
        std::memcpy(p + 1, DIGIT_PAIRS + 2 * (magnitude % 100), 2);
        return p + 3;
    }
    return std::to_chars(p, p + MAX_DECIMAL, magnitude).ptr;
}

} // namespace asmtext

class AsmText {
public:
    explicit AsmText(TextSink& sink) : sink(sink), start(block), at(block), limit(block + CAPACITY) {}
    ~AsmText() { flush(); }
    AsmText(const AsmText&) = delete;
    AsmText& operator=(const AsmText&) = delete;

    AsmText& operator<<(std::string_view text) {
        advance(asmtext::put(room(text.size()), text));
        return *this;
    }
    AsmText& operator<<(char c) {
        advance(asmtext::put(room(1), c));
        return *this;
    }
    AsmText& operator<<(const PaddedText& text) {
        advance(asmtext::put(room(PaddedText::CAPACITY), text));
        return *this;
    }
    // Integers in decimal, straight into the block.
    template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, char> &&
                                                        !std::is_same_v<Int, bool>>>
    AsmText& operator<<(Int value) {
        char* p = room(MAX_DIGITS);
        advance(std::to_chars(p, p + MAX_DIGITS, value).ptr);
        return *this;
    }

    // Room for `length` more bytes, to be filled and handed back to
    // advance with the end of what was written: an instruction line is
    // written into it piece by piece with no check per piece. A text
    // longer than the block (a very long symbol) makes the block grow.
    char* room(size_t length) {
        if (length > static_cast<size_t>(limit - at)) makeRoom(length);
        return at;
    }
    void advance(char* end) { at = end; }

    // Room for `length` bytes before every line from here on: lineRoom
    // then takes one compare, with no length to subtract.
    void reserveLines(size_t length) {
        lineLength = length;
        room(length);
        lineLimit = limit - length;
    }
    char* lineRoom() {
        if (at > lineLimit) makeRoom(lineLength);
        return at;
    }

    // Hands the text so far to the sink.
    void flush() {
        sink.write(start, static_cast<size_t>(at - start));
        at = start;
    }

private:
    void makeRoom(size_t length) {
        flush();
        if (length <= static_cast<size_t>(limit - start)) return;
        grown.resize(2 * length); // so that more than one such text fits
        start = at = grown.data();
        limit = start + grown.size();
        lineLimit = limit - lineLength; // the block only grows: it holds a line's room still
    }

    static constexpr size_t CAPACITY = 4096;
    static constexpr size_t MAX_DIGITS = 24; // a sign and the digits of any integer up to 64 bits
    TextSink& sink;
    char block[CAPACITY];
    std::vector<char> grown; // the block, once a text longer than CAPACITY came
    char* start;             // of the block in use
    char* at;                // the end of the text so far
    char* limit;
    size_t lineLength = 0; // of reserveLines
    char* lineLimit = limit; // the last place a line's room starts
};

} // namespace ICR

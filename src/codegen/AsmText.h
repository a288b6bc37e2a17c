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

#include "../emit/TextSink.h"

namespace ICR {

class AsmText {
public:
    explicit AsmText(TextSink& sink) : sink(sink) {}
    ~AsmText() { flush(); }
    AsmText(const AsmText&) = delete;
    AsmText& operator=(const AsmText&) = delete;

    AsmText& operator<<(std::string_view text) {
        if (size + text.size() > CAPACITY) {
            flush();
            if (text.size() > CAPACITY) {
                sink << text;
                return *this;
            }
        }
        if (!text.empty()) std::memcpy(data + size, text.data(), text.size()); // an empty view may hold no pointer
        size += text.size();
        return *this;
    }
    AsmText& operator<<(char c) {
        if (size == CAPACITY) flush();
        data[size++] = c;
        return *this;
    }
    // Integers in decimal.
    template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, char> &&
                                                        !std::is_same_v<Int, bool>>>
    AsmText& operator<<(Int value) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return *this << std::string_view(digits, static_cast<size_t>(end - digits));
    }

    // Hands the text so far to the sink.
    void flush() {
        sink.write(data, size);
        size = 0;
    }

private:
    static constexpr size_t CAPACITY = 4096;
    TextSink& sink;
    size_t size = 0;
    char data[CAPACITY];
};

} // namespace ICR

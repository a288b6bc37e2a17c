// A quick reader of statements straight from the bytes of a text whose
// syntax is known to be sound (the item scan checked it), with no document
// in between. It knows nothing about what is wrong: at anything it does
// not expect it gives up with a ReadFailure, and the text is read again
// the careful way, which names the place and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ReaderSupport.h"

namespace ICR {
namespace text {

// One element as the quick reader meets it.
struct StreamElem {
    SKind kind = SKind::Symbol;
    bool empty = false;    // a list: "()"
    std::string_view text; // a symbol's bytes, a string's decoded bytes, a list's head symbol
    const char* after = nullptr; // where reading goes on: past an atom, past a list's head
    static constexpr SrcPos pos{}; // never known: failures here are read again
};

class StreamItems;

// The names of enumerations a reading met lately, by a few of their first
// bytes: a body names a few data types and operators over and over, and
// one met before is known by comparing its bytes, with no lookup. A name
// whose bytes are not those remembered is looked up again.
class NameMemo {
public:
    // The value `names` gives the name at `p`, with its size, when it was
    // remembered and a delimiter follows it; -1 when not. Reads 16 bytes
    // from `p`.
    int find(const NameIndex& names, const char* p, size_t& size) const {
        const Entry& e = entries[slotOf(p)];
        if (e.names != &names) return -1;
        uint64_t words[2];
        std::memcpy(words, p, sizeof words);
        if ((words[0] & e.mask[0]) != e.word[0] || (words[1] & e.mask[1]) != e.word[1]) return -1;
        if (!isDelimiter(p[e.size])) return -1;
        size = e.size;
        return e.value;
    }
    // Remembers that the `size` bytes at `p` are a name `names` gives
    // `value` for. Reads 16 bytes from `p`.
    void remember(const NameIndex& names, const char* p, size_t size, int value) {
        if (size > 16) return;
        Entry& e = entries[slotOf(p)];
        e.names = &names;
        e.size = static_cast<uint32_t>(size);
        e.value = value;
        uint8_t bytes[16] = {}, mask[16] = {};
        std::memcpy(bytes, p, size);
        std::memset(mask, 0xff, size);
        std::memcpy(e.word, bytes, sizeof bytes);
        std::memcpy(e.mask, mask, sizeof mask);
    }

private:
    struct Entry {
        uint64_t word[2] = {};
        uint64_t mask[2] = {};
        const NameIndex* names = nullptr;
        uint32_t size = 0;
        int value = -1;
    };
    // By the bytes 0, 1, 3 and 4, which tell apart the names of a kind
    // that are met together most (INT_S and INT_U, PLUS and MINUS).
    static size_t slotOf(const char* p) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return static_cast<size_t>(((word & 0xFFFF00FFFFull) * 0x9E3779B97F4A7C15ull) >> 58);
    }
    Entry entries[64];
};

// The element a failure of the quick reader names: none, as it tells nothing.
inline constexpr StreamElem kNoElement{};

// Bytes that begin the space between two elements, by byte value.
struct BlankOrCommentTable {
    bool is[256] = {};
    constexpr BlankOrCommentTable() {
        for (char c : {' ', '\t', '\n', '\r', ';'}) is[static_cast<unsigned char>(c)] = true;
    }
};
inline constexpr BlankOrCommentTable kBlankOrComment;

// The reading position rests on the next element, or on the ')' that ends
// the current list: blanks and comments are passed over as soon as an
// element is taken, so that the questions a reader asks most (is the list
// over? what comes next?) look at one byte.
//
// The text read is a label's statements, and its end is the ')' closing
// the label: every loop over symbols and blanks stops at that byte, so
// none of them needs to ask whether the end has come as well.
class StreamText {
public:
    using Elem = StreamElem;
    using List = StreamItems;

    // Reads from offset `at` up to the ')' at offset `close`.
    // Names met are remembered in `memo`.
    StreamText(std::string_view source, size_t at, size_t close, NameMemo& memo)
        : p(source.data() + at), end(source.data() + close), memo(memo) {
        if (close >= source.size() || source[close] != ')' || at > close) refuse();
        skipBlanks();
    }

    inline List open(const Elem& list);
    std::string_view text(const Elem& atom) const { return atom.text; }
    std::string_view head(const Elem& n) const { return n.kind == SKind::List ? n.text : std::string_view(); }
    static bool isEmptyList(const Elem& n) { return n.kind == SKind::List && n.empty; }
    [[noreturn]] void unexpected(const Elem&, const std::string&) const { refuse(); }
    [[noreturn]] static void refuse();

    // True at the ')' that ends the current list (the end is one too).
    bool atClose() const { return *p == ')'; }
    bool atSymbol() const { return !isDelimiter(*p); }
    // The element that begins here; call after atClose() answered false.
    // Readers look at most elements more than once before taking them.
    const Elem& peek() {
        if (peekedAt != p) scan();
        return peeked;
    }
    // The symbol that begins here, taken. Scanning it again costs less
    // than asking whether it was looked at already.
    std::string_view symbol() {
        const char* from = p;
        if (isDelimiter(*from)) refuse();
        p = scanSymbol(from);
        std::string_view s(from, static_cast<size_t>(p - from));
        skipBlanks();
        return s;
    }
    // The value `names` gives the symbol that begins here, taken; -1 when
    // it gives none.
    int enumHere(const NameIndex& names) {
        size_t size;
        int v = end - p >= 16 ? memo.find(names, p, size) : -1;
        if (v < 0) return lookUpEnum(names);
        p += size;
        skipBlanks();
        return v;
    }
    // The id of the temporary reference (t5) that begins here, left where
    // it is: false for any other element, and for an id of more than seven
    // digits, which the general reading of a reference takes. `after` is
    // where the reference ends.
    bool tempRefHere(uint32_t& id, const char*& after) const {
        if (*p != 't') return false;
        const char* q = p + 1;
        uint64_t v;
        if (!digitsHere(q, 8, v)) return false;
        id = static_cast<uint32_t>(v);
        after = q;
        return true;
    }
    // The list that begins here, when its head follows the parenthesis,
    // taken as take(peek()) would: `list` is the element peek() gives, and
    // reading goes on past the head. False for anything else, left as it is.
    bool enterListHere(StreamElem& list) {
        if (*p != '(' || isDelimiter(p[1])) return false;
        const char* from = p + 1;
        list.kind = SKind::List;
        list.empty = false;
        list.after = scanSymbol(from);
        list.text = std::string_view(from, static_cast<size_t>(list.after - from));
        take(list);
        return true;
    }
    // The decimal integer that begins here, of up to 19 digits after an
    // optional '-' (18 for a negative one, so that it cannot overflow),
    // taken; false for any other element, and for a longer integer, which
    // the general reading of a literal takes.
    bool smallIntegerHere(int64_t& value) {
        const bool negative = *p == '-';
        const char* q = p + negative;
        uint64_t v;
        if (!digitsHere(q, 19, v)) return false;
        value = static_cast<int64_t>(negative ? 0 - v : v);
        takeUpTo(q);
        return true;
    }
    // Goes on from `after`, the end of an element looked at in place.
    void takeUpTo(const char* after) {
        p = after;
        skipBlanks();
    }
    void take(const Elem& e) {
        p = e.after;
        skipBlanks();
    }
    // A list's ')' is most often followed by a line break and the
    // indentation of the next statement: that run is passed here.
    void close() {
        if (p == end) refuse();
        ++p;
        if (*p == '\n') {
            p = skipSpaceRun(p + 1, end);
            if (!kBlankOrComment.is[static_cast<unsigned char>(*p)]) return;
        }
        skipBlanks();
    }

private:
    // One blank most often separates elements; line breaks, indentation
    // and comments take the longer way.
    void skipBlanks() {
        if (*p == ' ') ++p;
        if (kBlankOrComment.is[static_cast<unsigned char>(*p)]) skipBlanksAndComments();
    }
    void skipBlanksAndComments();
    // The decimal digits at `q`, one at least, ended by a delimiter before
    // `limit` bytes from the reading position: their value, and their end
    // in `q`. False for anything else.
    bool digitsHere(const char*& q, ptrdiff_t limit, uint64_t& value) const {
        unsigned digit = static_cast<unsigned char>(*q) - static_cast<unsigned>('0');
        if (digit > 9) return false;
        uint64_t v = 0;
        do {
            v = v * 10 + digit;
            digit = static_cast<unsigned char>(*++q) - static_cast<unsigned>('0');
        } while (digit <= 9 && q - p < limit);
        if (!isDelimiter(*q)) return false;
        value = v;
        return true;
    }
    // enumHere for a name not remembered: looked up, and remembered.
    int lookUpEnum(const NameIndex& names);
    void scan();
    // Four bytes a step: most symbols are a few bytes long.
    static const char* scanSymbol(const char* from) {
        for (;; from += 4) {
            if (isDelimiter(from[0])) return from;
            if (isDelimiter(from[1])) return from + 1;
            if (isDelimiter(from[2])) return from + 2;
            if (isDelimiter(from[3])) return from + 3;
        }
    }
    void scanListWithoutHead();
    void scanString();

    const char* p;
    const char* end;
    NameMemo& memo;
    std::string decoded; // the last string peeked
    Elem peeked;         // the element at peekedAt
    const char* peekedAt = nullptr;
};

// Walks the elements of one list, as Items does for a document.
class StreamItems {
public:
    explicit StreamItems(StreamText& text) : text(text) {}

    bool atEnd() const { return text.atClose(); }
    // Whether a symbol comes next.
    bool atSymbol() const { return text.atSymbol(); }
    const StreamElem& peek() { return text.peek(); }
    const StreamElem& here() const { return kNoElement; }
    bool peekIsSymbol() { return !atEnd() && peek().kind == SKind::Symbol; }
    bool peekIsSymbol(std::string_view s) { return peekIsSymbol() && peek().text == s; }
    StreamElem take(const char*) {
        if (atEnd()) StreamText::refuse();
        StreamElem e = text.peek();
        text.take(e);
        return e;
    }
    // A symbol is read straight from the bytes, without an element.
    std::string_view symbol(const char*) { return text.symbol(); }
    int enumHere(const NameIndex& names) { return text.enumHere(names); }
    // The temporary reference that comes next, as StreamText::tempRefHere.
    bool tempRefHere(uint32_t& id, const char*& after) const { return text.tempRefHere(id, after); }
    void takeUpTo(const char* after) { text.takeUpTo(after); }
    bool enterListHere(StreamElem& list) { return text.enterListHere(list); }
    std::string string(const char* expected);
    void end(std::string_view) {
        if (!atEnd()) StreamText::refuse();
        text.close();
    }
    [[noreturn]] void unexpected(const StreamElem&, const std::string&) const { StreamText::refuse(); }
    [[noreturn]] void missing(const std::string&) const { StreamText::refuse(); }

private:
    StreamText& text;
};

inline StreamItems StreamText::open(const Elem&) { return StreamItems(*this); }

// The quick reader blames no element when it gives up, so these read the
// symbol without looking at the element first.
inline int expectEnum(StreamItems& items, const NameIndex& names, const char*) {
    int v = items.enumHere(names);
    if (v < 0) StreamText::refuse();
    return v;
}

inline uint32_t expectRef(StreamItems& items, std::string_view prefix, const char* expected) {
    uint32_t id = 0;
    if (!parseRef(items.symbol(expected), prefix, id)) StreamText::refuse();
    return id;
}

} // namespace text
} // namespace ICR

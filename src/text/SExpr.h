// The syntax layer of the IR text: S-expressions made of lists, bare
// symbols and quoted strings, with ';' comments. Parsing builds a flat,
// index-linked tree that keeps the line and column of every element.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../ir/Limits.h"

namespace ICR {
namespace text {

struct SrcPos {
    uint32_t line = 1;
    uint32_t column = 1;
};

enum class SKind : uint8_t { List, Symbol, String };

struct SNode {
    SKind kind;
    SrcPos pos;
    SrcPos end; // lists: where the closing ')' is
    // List: children at kids[begin, begin+size). Symbol: bytes of the
    // source. String: decoded bytes in the string buffer.
    uint32_t begin;
    uint32_t size;
};

// Bytes that end a symbol, by byte value: blanks, parentheses, quotes
// and comments.
struct DelimiterTable {
    bool is[256] = {};
    constexpr DelimiterTable() {
        for (char c : {'(', ')', '"', ';', ' ', '\t', '\n', '\r'}) is[static_cast<unsigned char>(c)] = true;
    }
};
inline constexpr DelimiterTable kDelimiters;

inline bool isDelimiter(char c) { return kDelimiters.is[static_cast<unsigned char>(c)]; }

// Past the run of blanks (' ') that begins at `p`, eight bytes a step
// while eight remain: indentation is most of the space in a text.
inline const char* skipSpaceRun(const char* p, const char* end) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (uint64_t other = word ^ kEightBlanks) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            return p + __builtin_clzll(other) / 8;
#else
            return p + __builtin_ctzll(other) / 8;
#endif
        }
    }
    while (p < end && *p == ' ') ++p;
    return p;
}

// Lists nested deeper than this are refused, so that no recursive walk
// over a parsed text, or over the unit built from it, can run out of stack.
constexpr uint32_t MAX_NESTING = MAX_EXPR_DEPTH;

// How much of an element a parse keeps (every byte is checked either way).
enum class ParseDepth : uint8_t {
    Whole,
    // A list ends before its first element that is a list: enough to read
    // a head and its flags.
    Header,
    // The element and its direct children; lists among those are kept
    // without their contents: enough to read a list's head and length.
    Outline,
    // Whole, except the statements of a subprogram's labels: a (LABEL ...)
    // list among the element's children ends before its first list, and
    // the document tells where that list begins.
    Declarations,
};

// A place in the source text.
struct Cursor {
    size_t at = 0;
    SrcPos pos;
};

// Where the statements of a label lie: from `start` up to the ')' that
// closes the label, at offset `close`.
struct StatementSpan {
    Cursor start;
    size_t close;
};

// One parsed element (usually a list) of a source text. A reader parses a
// large text item by item into one reused document, so that memory stays
// proportional to the largest item, not to the text.
class SDocument {
public:
    // Parses the element that follows blanks and comments at `c` and moves
    // `c` past it, keeping as much of it as `depth` says. On a syntax
    // error returns false and fills `error` and `errorPos`.
    bool parseAt(std::string_view source, Cursor& c, ParseDepth depth, std::string& error, SrcPos& errorPos);
    // skipBlanks from anything but a blank or a line break.
    static void skipOtherBlanks(std::string_view source, Cursor& c);
    // Moves `c` over blanks and comments. Runs of blanks and line breaks,
    // all there is between most words and lists, are passed here; a tab, a
    // carriage return or a comment takes the longer way.
    static void skipBlanks(std::string_view source, Cursor& c) {
        const char* const begin = source.data();
        const char* const end = begin + source.size();
        for (;;) {
            const char* p = begin + c.at;
            if (p < end && *p == ' ') {
                const char* past = skipSpaceRun(p, end);
                c.pos.column += static_cast<uint32_t>(past - p);
                c.at = static_cast<size_t>(past - begin);
                p = past;
            }
            if (p == end) return;
            if (*p != '\n') {
                if (*p == '\t' || *p == '\r' || *p == ';') skipOtherBlanks(source, c);
                return;
            }
            ++c.at;
            ++c.pos.line;
            c.pos.column = 1;
        }
    }
    // Moves `c` past the list that begins at `c` when it is well formed,
    // checking every byte as a parse does but keeping nothing, at a few
    // instructions a byte; false, with `c` unchanged, otherwise (a parse
    // then tells what is wrong and where).
    // With `childEnds`, appends where each list among the list's elements
    // ends (at its ')').
    static bool skipList(std::string_view source, Cursor& c, std::vector<Cursor>* childEnds = nullptr);
    // Moves `c`, inside `depth` open lists, past the ')' closing the
    // outermost of them, as skipList does.
    static bool skipToClose(std::string_view source, Cursor& c, uint32_t depth,
                            std::vector<Cursor>* childEnds = nullptr);
    // Where the lists among the next Declarations parse's elements end, as
    // skipList found them: its labels' statements are then not scanned again.
    void useChildEnds(const Cursor* first, const Cursor* last) {
        nextEnd = first;
        lastEnd = last;
    }
    // The symbol that begins the list at `c`; "" when something else does.
    static std::string_view headSymbol(std::string_view source, Cursor c);

    // The element parsed last.
    const SNode& root() const { return nodes[rootIndex]; }
    // Whether a Header parse stopped before a list (rather than at
    // the closing parenthesis).
    bool stoppedBeforeList() const { return cut; }
    const SNode& node(uint32_t i) const { return nodes[i]; }
    // The index of one of the document's nodes, and how many there are.
    uint32_t indexOf(const SNode& n) const { return static_cast<uint32_t>(&n - nodes.data()); }
    size_t nodeCount() const { return nodes.size(); }
    uint32_t child(const SNode& list, uint32_t k) const { return kids[list.begin + k]; }
    std::string_view text(const SNode& atom) const {
        const char* bytes = atom.kind == SKind::String ? strings.data() : src.data();
        return std::string_view(bytes + atom.begin, atom.size);
    }
    // After a Declarations parse: where the statements of a label's list
    // begin; null for a list with none.
    const StatementSpan* statementsOf(const SNode& label) const;
    // A short description of an element for diagnostics: 'sym', "str", (HEAD ...).
    std::string describe(const SNode& n) const;

private:
    struct Lexer;
    struct OpenList {
        SrcPos start;
        size_t mark; // where its children begin in `pending`
    };
    bool parseElement(Lexer& lx, uint32_t& index);
    bool finish(uint32_t done, uint32_t& index);
    // Whether an element at this depth (the parsed element's children are
    // at 1) is kept.
    bool kept(size_t depth) const { return !outline || depth <= 1; }
    bool openList(Lexer& lx);
    bool inLabel() const;
    bool skipStatements(Lexer& lx);
    uint32_t closeList(Lexer& lx, const OpenList& list);
    bool parseAtom(Lexer& lx, uint32_t& index);
    bool parseString(Lexer& lx, uint32_t& index);

    std::string_view src;
    std::vector<SNode> nodes;
    std::vector<uint32_t> kids;
    uint32_t rootIndex = 0;
    bool header = false;
    bool outline = false;
    bool declarations = false;
    // Labels' statements skipped by a Declarations parse: (list node, span).
    std::vector<std::pair<uint32_t, StatementSpan>> statements;
    mutable size_t nextAsked = 0; // the entry statementsOf looks at first
    const Cursor* nextEnd = nullptr;
    const Cursor* lastEnd = nullptr;
    bool cut = false;
    std::vector<OpenList> open;    // the lists being parsed, innermost last
    std::vector<uint32_t> pending; // children of the lists being parsed
    std::string strings;
    std::string err;
    SrcPos errPos;
};

} // namespace text
} // namespace ICR

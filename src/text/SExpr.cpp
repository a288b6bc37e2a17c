#include "SExpr.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TextLiterals.h"

namespace ICR {
namespace text {

namespace {

// What a scan that only checks a list's shape stops at, by byte value.
enum class Stop : uint8_t { None, Open, Close, Quote, Comment, Newline };
struct StopTable {
    Stop at[256] = {};
    constexpr StopTable() {
        at[static_cast<unsigned char>('(')] = Stop::Open;
        at[static_cast<unsigned char>(')')] = Stop::Close;
        at[static_cast<unsigned char>('"')] = Stop::Quote;
        at[static_cast<unsigned char>(';')] = Stop::Comment;
        at[static_cast<unsigned char>('\n')] = Stop::Newline;
    }
};
constexpr StopTable kStops;

// The first byte at or after `p` that a shape scan stops at, or `end`.
const char* nextStop(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes a step: most of a text is symbols and indentation.
    const __m128i open = _mm_set1_epi8('('), close = _mm_set1_epi8(')'), quote = _mm_set1_epi8('"');
    const __m128i comment = _mm_set1_epi8(';'), newline = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, open), _mm_cmpeq_epi8(b, close)),
                                   _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, comment)),
                                                _mm_cmpeq_epi8(b, newline)));
        if (int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p < end && kStops.at[static_cast<unsigned char>(*p)] == Stop::None) ++p;
    return p;
}

} // namespace

// Walks the source by pointer. The line is counted at each line break and
// a column is worked out only for the places that are kept, so a byte
// costs no bookkeeping of its own.
struct SDocument::Lexer {
    const char* begin;
    const char* end;
    const char* p;
    uint32_t line;
    const char* lineStart; // the first byte of the current line

    Lexer(std::string_view src, const Cursor& c)
        : begin(src.data()), end(src.data() + src.size()), p(begin + c.at), line(c.pos.line),
          lineStart(p - (c.pos.column - 1)) {}

    bool atEnd() const { return p >= end; }
    char peek() const { return *p; }
    SrcPos pos() const { return {line, static_cast<uint32_t>(p - lineStart) + 1}; }
    Cursor cursor() const { return {static_cast<size_t>(p - begin), pos()}; }
    size_t offset() const { return static_cast<size_t>(p - begin); }
    void newLine() {
        ++line;
        lineStart = ++p;
    }
    void advance() {
        if (*p == '\n')
            newLine();
        else
            ++p;
    }
    void skipBlanksAndComments() {
        for (; p < end; ++p) {
            char ch = *p;
            if (ch == ' ') {
                p = skipSpaceRun(p, end) - 1;
                continue;
            }
            if (ch == '\t' || ch == '\r') continue;
            if (ch == '\n') {
                ++line;
                lineStart = p + 1;
            } else if (ch == ';') {
                const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
                p = nl ? static_cast<const char*>(nl) - 1 : end - 1;
            } else {
                return;
            }
        }
    }
};

void SDocument::skipOtherBlanks(std::string_view source, Cursor& c) {
    Lexer lx(source, c);
    lx.skipBlanksAndComments();
    c = lx.cursor();
}

namespace {

bool isHexDigit(char c) { return hexValue(c) >= 0; }

// The end of the string whose opening quote is at `p`, past its closing
// quote; null when it is not closed or holds an unknown escape. Counts
// the line breaks it holds into `lines`, the last one into `lastBreak`.
const char* skipString(const char* p, const char* end, uint32_t& lines, const char*& lastBreak) {
    for (++p; p < end; ++p) {
        if (*p == '"') return p + 1;
        if (*p == '\n') {
            ++lines;
            lastBreak = p;
        } else if (*p == '\\') {
            if (++p == end) return nullptr;
            if (*p == 'x') {
                if (end - p < 3 || !isHexDigit(p[1]) || !isHexDigit(p[2])) return nullptr;
                p += 2;
            } else if (escapedByte(*p) < 0) {
                return nullptr;
            }
        }
    }
    return nullptr;
}

} // namespace

bool SDocument::skipList(std::string_view source, Cursor& c, std::vector<Cursor>* childEnds) {
    if (c.at >= source.size() || source[c.at] != '(') return false;
    Cursor inside{c.at + 1, {c.pos.line, c.pos.column + 1}};
    if (!skipToClose(source, inside, 1, childEnds)) return false;
    c = inside;
    return true;
}

namespace {

#if defined(__SSE2__)
// Where the bytes a shape scan stops at are among 64 bytes, a bit a byte:
// parentheses, line breaks, quotes and comments, in one mask.
uint64_t stopMask(const char* p) {
    const __m128i close = _mm_set1_epi8(')'), quote = _mm_set1_epi8('"');
    const __m128i comment = _mm_set1_epi8(';'), newline = _mm_set1_epi8('\n');
    const __m128i one = _mm_set1_epi8(1); // '(' | 1 is ')'
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        __m128i paren = _mm_cmpeq_epi8(_mm_or_si128(b, one), close);
        __m128i other = _mm_or_si128(_mm_cmpeq_epi8(b, newline),
                                     _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, comment)));
        m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(paren, other)))) << (16 * k);
    }
    return m;
}
#endif

} // namespace

bool SDocument::skipToClose(std::string_view source, Cursor& c, uint32_t depth, std::vector<Cursor>* childEnds) {
    const char* const begin = source.data();
    const char* const end = begin + source.size();
    const char* p = begin + c.at;
    uint32_t lines = 0;
    const char* lastBreak = nullptr;
    auto cursorAt = [&](const char* q) {
        uint32_t column = lastBreak ? static_cast<uint32_t>(q - lastBreak)
                                    : c.pos.column + static_cast<uint32_t>(q - (begin + c.at));
        return Cursor{static_cast<size_t>(q - begin), {c.pos.line + lines, column}};
    };
#if defined(__SSE2__)
    // Sixty-four bytes a step, the bytes it stops at taken one bit at a
    // time: most of a text is symbols, blanks and parentheses. A quote or
    // a comment ends the step, and the byte-wise scan below takes it.
    // (Nesting near the bound is left to the byte-wise scan, so that an
    // opening parenthesis here needs no check.)
    while (end - p >= 64 && depth <= MAX_NESTING - 64) {
        uint64_t stops = stopMask(p);
        for (; stops; stops &= stops - 1) {
            const char* q = p + __builtin_ctzll(stops);
            if (*q == '(') {
                ++depth;
            } else if (*q == ')') {
                if (--depth > 1 || (depth == 1 && !childEnds)) continue;
                if (depth == 0) {
                    c = cursorAt(q + 1);
                    return true;
                }
                childEnds->push_back(cursorAt(q));
            } else if (*q == '\n') {
                ++lines;
                lastBreak = q;
            } else {
                break;
            }
        }
        if (!stops) {
            p += 64;
            continue;
        }
        p += __builtin_ctzll(stops);
        if (*p == '"') {
            p = skipString(p, end, lines, lastBreak);
        } else {
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        }
        if (!p) return false;
    }
#endif
    for (;;) {
        p = nextStop(p, end);
        if (p == end) return false;
        switch (kStops.at[static_cast<unsigned char>(*p)]) {
        case Stop::Open:
            if (++depth > MAX_NESTING) return false;
            ++p;
            break;
        case Stop::Close:
            if (--depth == 1 && childEnds) childEnds->push_back(cursorAt(p));
            ++p;
            if (depth == 0) {
                c = cursorAt(p);
                return true;
            }
            break;
        case Stop::Quote:
            p = skipString(p, end, lines, lastBreak);
            if (!p) return false;
            break;
        case Stop::Comment:
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!p) return false;
            break;
        case Stop::Newline:
            ++lines;
            lastBreak = p++;
            break;
        case Stop::None:
            break;
        }
    }
}

std::string_view SDocument::headSymbol(std::string_view source, Cursor c) {
    if (c.at >= source.size() || source[c.at] != '(') return {};
    ++c.at;
    skipBlanks(source, c);
    size_t from = c.at;
    while (c.at < source.size() && !isDelimiter(source[c.at])) ++c.at;
    return source.substr(from, c.at - from);
}

bool SDocument::parseAt(std::string_view source, Cursor& c, ParseDepth depth, std::string& error,
                        SrcPos& errorPos) {
    src = source;
    header = depth == ParseDepth::Header;
    outline = depth == ParseDepth::Outline;
    declarations = depth == ParseDepth::Declarations;
    statements.clear();
    nextAsked = 0;
    cut = false;
    nodes.clear();
    kids.clear();
    pending.clear();
    strings.clear();
    Lexer lx(source, c);
    lx.skipBlanksAndComments();
    if (lx.atEnd() || lx.peek() == ')') {
        err = lx.atEnd() ? "expected an element, found end of input" : "expected an element, found ')'";
        errPos = lx.pos();
    } else if (parseElement(lx, rootIndex)) {
        c = lx.cursor();
        return true;
    }
    error = err;
    errorPos = errPos;
    return false;
}

// One element, a list with everything nested in it included. Open lists
// wait on an explicit stack, so that nesting costs no call stack; the
// children of every open list wait in `pending`.
bool SDocument::parseElement(Lexer& lx, uint32_t& index) {
    open.clear();
    for (;;) {
        if (lx.peek() == '(') {
            if (declarations && inLabel()) {
                if (!skipStatements(lx)) return false;
            } else if (!openList(lx)) {
                return false;
            }
        } else {
            uint32_t done;
            if (!parseAtom(lx, done)) return false;
            if (finish(done, index)) return true;
        }
        // Close what ends here, up to the next element of an open list.
        for (;;) {
            lx.skipBlanksAndComments();
            if (lx.atEnd()) {
                SrcPos start = open.back().start;
                err = "expected ')' closing the list opened at line " + std::to_string(start.line) + ", column " +
                      std::to_string(start.column) + ", found end of input";
                errPos = lx.pos();
                return false;
            }
            char ch = lx.peek();
            if (ch != ')' && !(header && open.size() == 1 && ch == '(')) break;
            uint32_t done = closeList(lx, open.back());
            open.pop_back();
            if (finish(done, index)) return true;
        }
    }
}

// A finished element: the whole text's root when no list is open, else
// kept in its list or dropped. True when the root is done.
bool SDocument::finish(uint32_t done, uint32_t& index) {
    if (open.empty()) {
        index = done;
        return true;
    }
    if (kept(open.size()))
        pending.push_back(done);
    else
        nodes.pop_back();
    return false;
}

bool SDocument::openList(Lexer& lx) {
    if (open.size() >= MAX_NESTING) {
        err = "expected at most " + std::to_string(MAX_NESTING) + " nested lists, found a deeper nesting";
        errPos = lx.pos();
        return false;
    }
    open.push_back({lx.pos(), pending.size()});
    ++lx.p;
    return true;
}

// Whether the innermost open list is a (LABEL ...) child of the element.
bool SDocument::inLabel() const {
    if (open.size() != 2 || pending.size() == open.back().mark) return false;
    const SNode& head = nodes[pending[open.back().mark]];
    return head.kind == SKind::Symbol && text(head) == "LABEL";
}

// Moves to the ')' that closes the label, remembering where its statements
// begin; the list closes as usual next.
bool SDocument::skipStatements(Lexer& lx) {
    Cursor c = lx.cursor();
    statements.emplace_back(UINT32_MAX, StatementSpan{c, 0});
    while (nextEnd != lastEnd && nextEnd->at < c.at) ++nextEnd;
    if (nextEnd != lastEnd) {
        statements.back().second.close = nextEnd->at;
        lx = Lexer(src, *nextEnd);
        return true;
    }
    if (!skipToClose(src, c, 1)) {
        err = "expected ')' closing a label's statements";
        errPos = lx.pos();
        return false;
    }
    // Back onto the ')': it ends the line it is on, never a line break.
    statements.back().second.close = c.at - 1;
    lx = Lexer(src, {c.at - 1, {c.pos.line, c.pos.column - 1}});
    return true;
}

const StatementSpan* SDocument::statementsOf(const SNode& label) const {
    uint32_t index = indexOf(label);
    // Labels are most often asked about in the order of the text: the entry
    // after the one found last comes first.
    if (nextAsked < statements.size() && statements[nextAsked].first == index)
        return &statements[nextAsked++].second;
    // Labels close in the order of the text, so their indexes ascend.
    auto it = std::lower_bound(statements.begin(), statements.end(), index,
                               [](const auto& s, uint32_t i) { return s.first < i; });
    if (it == statements.end() || it->first != index) return nullptr;
    nextAsked = static_cast<size_t>(it - statements.begin()) + 1;
    return &it->second;
}

// The list's node, its children taken from `pending`; a list that a header
// read stops early is marked cut.
uint32_t SDocument::closeList(Lexer& lx, const OpenList& list) {
    SrcPos close = lx.pos();
    if (lx.peek() == ')')
        ++lx.p;
    else
        cut = true;
    uint32_t index = static_cast<uint32_t>(nodes.size());
    uint32_t count = static_cast<uint32_t>(pending.size() - list.mark);
    // The list that closes first after a label's statements were skipped
    // is that label's.
    if (!statements.empty() && statements.back().first == UINT32_MAX) statements.back().first = index;
    nodes.push_back({SKind::List, list.start, close, static_cast<uint32_t>(kids.size()), count});
    kids.insert(kids.end(), pending.begin() + static_cast<std::ptrdiff_t>(list.mark), pending.end());
    pending.resize(list.mark);
    return index;
}

// A string or a symbol.
bool SDocument::parseAtom(Lexer& lx, uint32_t& index) {
    if (lx.peek() == '"') return parseString(lx, index);
    SrcPos start = lx.pos();
    const char* from = lx.p;
    // A symbol holds no line break: its bytes move the column only.
    const char* p = from;
    while (p < lx.end && !isDelimiter(*p)) ++p;
    lx.p = p;
    index = static_cast<uint32_t>(nodes.size());
    nodes.push_back({SKind::Symbol, start, start, static_cast<uint32_t>(from - lx.begin),
                     static_cast<uint32_t>(p - from)});
    return true;
}

bool SDocument::parseString(Lexer& lx, uint32_t& index) {
    SrcPos start = lx.pos();
    size_t from = strings.size();
    ++lx.p;
    for (;;) {
        if (lx.atEnd()) {
            err = "expected '\"' closing the string, found end of input";
            errPos = lx.pos();
            return false;
        }
        char c = lx.peek();
        if (c == '"') break;
        if (c != '\\') {
            strings.push_back(c);
            lx.advance();
            continue;
        }
        SrcPos escPos = lx.pos();
        size_t escAt = lx.offset();
        ++lx.p;
        int byte = -1;
        if (!lx.atEnd() && lx.peek() == 'x') {
            ++lx.p;
            int hi = lx.atEnd() ? -1 : hexValue(lx.peek());
            if (hi >= 0) ++lx.p;
            int lo = lx.atEnd() || hi < 0 ? -1 : hexValue(lx.peek());
            if (lo >= 0) {
                ++lx.p;
                byte = hi * 16 + lo;
            }
        } else if (!lx.atEnd()) {
            byte = escapedByte(lx.peek());
            if (byte >= 0) ++lx.p;
        }
        if (byte < 0) {
            std::string found;
            appendQuoted(found, src.substr(escAt, std::min<size_t>(lx.offset() + 1, src.size()) - escAt));
            err = "expected an escape \\\\, \\\", \\n, \\t, \\r or \\xHH, found " + found;
            errPos = escPos;
            return false;
        }
        strings.push_back(static_cast<char>(byte));
    }
    ++lx.p;
    index = static_cast<uint32_t>(nodes.size());
    nodes.push_back({SKind::String, start, start, static_cast<uint32_t>(from),
                     static_cast<uint32_t>(strings.size() - from)});
    return true;
}

std::string SDocument::describe(const SNode& n) const {
    std::string out;
    switch (n.kind) {
    case SKind::Symbol:
        // A symbol may hold any byte; quoting keeps the message printable.
        appendQuoted(out, text(n));
        out.front() = out.back() = '\'';
        return out;
    case SKind::String:
        out = "string ";
        appendQuoted(out, text(n).substr(0, 40));
        return out;
    case SKind::List:
        break;
    }
    if (n.size == 0) return "()";
    const SNode& head = node(child(n, 0));
    if (head.kind != SKind::Symbol) return "a list";
    std::string quoted;
    appendQuoted(quoted, text(head).substr(0, 40));
    out = "(" + quoted.substr(1, quoted.size() - 2);
    out += n.size > 1 ? " ...)" : ")";
    return out;
}

} // namespace text
} // namespace ICR

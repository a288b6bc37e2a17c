#include "TextStream.h"

#include <cstring>

#include "TextLiterals.h"

namespace ICR {
namespace text {

void StreamText::refuse() { throw ReadFailure{SrcPos(), std::string()}; }

void StreamText::skipBlanksAndComments() {
    while (p != end) {
        char c = *p;
        if (c == ' ' || c == '\n') { // a line break is most often followed by indentation
            p = skipSpaceRun(p + 1, end);
        } else if (c == '\t' || c == '\r') {
            ++p;
        } else if (c == ';') {
            const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
            p = nl ? static_cast<const char*>(nl) + 1 : end;
        } else {
            return;
        }
    }
}

int StreamText::lookUpEnum(const NameIndex& names) {
    const bool roomy = end - p >= 16;
    const std::string_view name = symbol();
    int v = names.find(name);
    if (v >= 0 && roomy) memo.remember(names, name.data(), name.size(), v);
    return v;
}

// Fills `peeked` with the element at the reading position, which is not
// a ')' (the caller asked atClose() first). A list is known by its head
// symbol: taking it moves into the list, past the head, to the first of
// the elements its reader takes next.
void StreamText::scan() {
    peekedAt = p;
    const char* from = p;
    if (*p == '(') {
        peeked.kind = SKind::List;
        peeked.empty = false;
        ++from; // the head follows the parenthesis, most often
        if (isDelimiter(*from)) return scanListWithoutHead();
    } else if (*p == '"') {
        return scanString();
    } else {
        peeked.kind = SKind::Symbol;
    }
    peeked.after = scanSymbol(from);
    peeked.text = std::string_view(from, static_cast<size_t>(peeked.after - from));
}

// A list whose head is not its first byte: blanks or comments come first,
// or it is empty, or it has no head symbol at all.
void StreamText::scanListWithoutHead() {
    peeked.text = std::string_view();
    const char* inside = p + 1;
    while (inside != end && (*inside == ' ' || kBlankOrComment.is[static_cast<unsigned char>(*inside)])) {
        if (*inside != ';') {
            ++inside;
            continue;
        }
        const void* nl = std::memchr(inside, '\n', static_cast<size_t>(end - inside));
        inside = nl ? static_cast<const char*>(nl) + 1 : end;
    }
    if (inside == end) refuse();
    if (*inside == ')') {
        peeked.empty = true;
        peeked.after = inside + 1;
    } else if (*inside == '(' || *inside == '"') {
        peeked.after = inside; // no head symbol: the list is refused where it is read
    } else {
        peeked.after = scanSymbol(inside);
        peeked.text = std::string_view(inside, static_cast<size_t>(peeked.after - inside));
    }
}

void StreamText::scanString() {
    decoded.clear();
    const char* q = p + 1;
    for (; q < end && *q != '"'; ++q) {
        if (*q != '\\') {
            decoded.push_back(*q);
            continue;
        }
        if (++q == end) refuse();
        int byte = escapedByte(*q);
        if (*q == 'x') {
            int hi = end - q > 2 ? hexValue(q[1]) : -1;
            int lo = hi >= 0 ? hexValue(q[2]) : -1;
            byte = lo < 0 ? -1 : hi * 16 + lo;
            q += 2;
        }
        if (byte < 0) refuse();
        decoded.push_back(static_cast<char>(byte));
    }
    if (q == end) refuse();
    peeked.kind = SKind::String;
    peeked.empty = false;
    peeked.text = decoded;
    peeked.after = q + 1;
}

std::string StreamItems::string(const char* expected) {
    StreamElem e = take(expected);
    if (e.kind != SKind::String || e.text.find('\0') != std::string_view::npos) StreamText::refuse();
    return std::string(e.text);
}

} // namespace text
} // namespace ICR

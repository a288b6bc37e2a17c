/*
 * Reads elements straight from the source bytes through one cursor, shared by the StreamItems of
 * every nesting level. Testing for the close skips blanks and comments, peeking scans without
 * moving the cursor, and taking moves it. Taking a non-empty list passes only its head, so its
 * contents come next, until end() consumes the ')'.
 */
#include "TextStream.h"

#include "TextLiterals.h"

namespace ICR {
namespace text {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

void StreamText::refuse() { throw ReadFailure{SrcPos(), std::string()}; }

StreamItems StreamText::open(const Elem&) { return StreamItems(*this); }

bool StreamText::atCloseAfterBlanks() {
    for (; p < end; ++p) {
        if (isBlank(*p)) continue;
        if (*p != ';') return *p == ')';
        while (p < end && *p != '\n') ++p;
        // The comment ran to the end of the text; the loop's ++p would step past it.
        if (p == end) break;
    }
    return true;
}

const char* StreamText::scanSymbol(const char* from) const {
    while (from < end && !isDelimiter(*from)) ++from;
    return from;
}

StreamElem StreamText::scan() {
    Elem e;
    if (*p == '"') return scanString();
    if (*p != '(') {
        e.after = scanSymbol(p);
        e.text = std::string_view(p, static_cast<size_t>(e.after - p));
        return e;
    }
    e.kind = SKind::List;
    const char* saved = p;
    ++p;
    bool closed = atClose();
    const char* inside = p;
    // peek() records p as the cached element's position after scanning, so p must be back at the
    // '('.
    p = saved;
    if (closed) {
        if (inside == end) refuse();
        e.empty = true;
        e.after = inside + 1;
    } else if (*inside == '(' || *inside == '"') {
        e.after = inside; // no head symbol: the list is refused where it is read
    } else {
        e.after = scanSymbol(inside);
        e.text = std::string_view(inside, static_cast<size_t>(e.after - inside));
    }
    return e;
}

StreamElem StreamText::scanString() {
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
            // For \x41, hi 4 and lo 1 give 65; q stops on the last digit because the loop steps
            // once more.
            q += 2;
        }
        if (byte < 0) refuse();
        decoded.push_back(static_cast<char>(byte));
    }
    if (q == end) refuse();
    Elem e;
    e.kind = SKind::String;
    // This view lasts only until the next string is scanned into decoded, so string() returns a
    // copy.
    e.text = decoded;
    e.after = q + 1;
    return e;
}

std::string StreamItems::string(const char* expected) {
    StreamElem e = take(expected);
    if (e.kind != SKind::String || e.text.find('\0') != std::string_view::npos) StreamText::refuse();
    return std::string(e.text);
}

void StreamItems::end(const char*) {
    if (!atEnd()) StreamText::refuse();
    text.close();
}

} // namespace text
} // namespace ICR

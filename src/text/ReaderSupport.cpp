/*
 * Reads list elements by kind: the typed reads step the cursor through next and then check what
 * they got, and a wrong kind or an ended list ends in fail, which throws, so callers test no error
 * result.
 */
#include "ReaderSupport.h"

#include "TextLiterals.h"

namespace ICR {
namespace text {

void fail(SrcPos pos, std::string message) { throw ReadFailure{pos, std::move(message)}; }

std::unordered_map<const TreeBase*, SrcPos> PositionLog::firstPositions() const {
    std::unordered_map<const TreeBase*, SrcPos> first;
    first.reserve(entries.size());
    for (const auto& entry : entries) first.emplace(entry.first, entry.second);
    return first;
}

std::string_view Items::symbol(const char* expected) {
    const SNode& n = doc.node(next(expected));
    if (n.kind != SKind::Symbol) unexpected(n, expected);
    return doc.text(n);
}

std::string Items::string(const char* expected) {
    const SNode& n = doc.node(next(expected));
    if (n.kind != SKind::String) unexpected(n, expected);
    std::string_view s = doc.text(n);
    if (s.find('\0') != std::string_view::npos)
        unexpected(n, std::string(expected) + " without NUL bytes");
    // Copied because the view points into the document's string buffer, which the next parseAt
    // clears.
    return std::string(s);
}

const SNode& Items::sublist(const char* expected) {
    const SNode& n = doc.node(next(expected));
    if (n.kind != SKind::List) unexpected(n, expected);
    return n;
}

void Items::end(std::string_view context) {
    if (!atEnd()) unexpected(peek(), "')' ending " + std::string(context));
}

void Items::unexpected(const SNode& n, const std::string& expected) const {
    fail(n.pos, "expected " + expected + ", found " + doc.describe(n));
}

void Items::missing(const std::string& expected) const {
    // No element is left to point at, so the list's end gives the position.
    fail(list.end, "expected " + expected + ", found ')'");
}

std::string_view headOf(const SDocument& doc, const SNode& n) {
    if (n.kind != SKind::List || n.size == 0) return {};
    // Needs the size check above: an empty list owns no entry in kids.
    const SNode& head = doc.node(doc.child(n, 0));
    return head.kind == SKind::Symbol ? doc.text(head) : std::string_view();
}

} // namespace text
} // namespace ICR

// Internals shared by the parts of the IR text reader: the failure that
// ends a read, a cursor over the elements of a list, and reference atoms.
// Not installed as part of the interface's meaning; used by src/text only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "../ir/Enums.h"
#include "SExpr.h"
#include "TextLiterals.h"

namespace ICR {

class TreeBase;

namespace text {

// Thrown inside the reader only; TextReader::read turns it into a
// diagnostic and never lets it escape.
struct ReadFailure {
    SrcPos pos;
    std::string message;
};

[[noreturn]] void fail(SrcPos pos, std::string message);

// Where the text made each node. Only diagnostics and callers that ask
// for positions need them, so a log that is off records nothing: a large
// text then costs no memory or time for them.
class PositionLog {
public:
    explicit PositionLog(bool on) : on(on) {}
    bool isOn() const { return on; }
    void record(TreeBase* n, SrcPos pos) {
        if (on) entries.emplace_back(n, pos);
    }
    // Every recorded node with the first place recorded for it.
    std::unordered_map<const TreeBase*, SrcPos> firstPositions() const;

private:
    bool on;
    // In chunks: a large text makes millions of entries.
    std::deque<std::pair<TreeBase*, SrcPos>> entries;
};

// Ids of temporaries, labels and names are below this bound, so that ids
// skipped by a text cost bounded work to reproduce.
constexpr uint32_t MAX_ID = 10000000;

// Walks the elements of one list after its head.
class Items {
public:
    Items(const SDocument& doc, const SNode& list, uint32_t skip = 1)
        : doc(doc), list(list), at(skip) {}

    bool atEnd() const { return at >= list.size; }
    const SNode& peek() const { return doc.node(doc.child(list, at)); }
    // The element a failure at the reading position names.
    const SNode& here() const { return peek(); }
    bool peekIsSymbol() const { return !atEnd() && peek().kind == SKind::Symbol; }
    bool peekIsSymbol(std::string_view s) const { return peekIsSymbol() && doc.text(peek()) == s; }
    // The next element; fails naming `expected` when the list has ended.
    uint32_t next(const char* expected) {
        if (atEnd()) missing(expected);
        return doc.child(list, at++);
    }
    const SNode& take(const char* expected) { return doc.node(next(expected)); }
    std::string_view symbol(const char* expected);
    // A string without NUL bytes (it becomes a C string in the library).
    std::string string(const char* expected);
    const SNode& sublist(const char* expected);
    // Fails unless the list has ended: "expected ')' ..., found X".
    void end(std::string_view context);
    [[noreturn]] void unexpected(const SNode& n, const std::string& expected) const;
    [[noreturn]] void missing(const std::string& expected) const;
    SrcPos listPos() const { return list.pos; }

private:
    const SDocument& doc;
    const SNode& list;
    uint32_t at;
};

// The head symbol of a list, or "" when it has none.
std::string_view headOf(const SDocument& doc, const SNode& n);

// The id written in decimal from `s[at]` on, below MAX_ID (as
// parseUnsigned reads it); false when there is none or anything else.
inline bool parseId(std::string_view s, size_t at, uint32_t& id) {
    if (at >= s.size()) return false;
    uint32_t v = 0; // below MAX_ID before each step, so never overflows
    for (; at < s.size(); ++at) {
        unsigned digit = static_cast<unsigned char>(s[at]) - static_cast<unsigned>('0');
        if (digit > 9) return false;
        v = v * 10 + digit;
        if (v >= MAX_ID) return false;
    }
    id = v;
    return true;
}

// "t5" -> 5 with prefix "t"; false when `s` is not prefix + decimal id.
inline bool parseRef(std::string_view s, std::string_view prefix, uint32_t& id) {
    // Byte by byte: a prefix of one or two letters costs a compare or two
    // once inlined, where comparing views calls memcmp.
    if (s.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (s[k] != prefix[k]) return false;
    return parseId(s, prefix.size(), id);
}

// What a reference atom names, by its prefix: t5, nl2, ng0, L3.
enum class RefKind : uint8_t { None, Temp, Local, Global, Label };

// The kind of reference `s` is and its id, read in one pass: the answer
// parseRef gives for each prefix in turn. None for any other atom.
inline RefKind refKind(std::string_view s, uint32_t& id) {
    if (s.size() < 2) return RefKind::None;
    RefKind kind = s[0] == 't' ? RefKind::Temp : s[0] == 'L' ? RefKind::Label : RefKind::None;
    size_t at = 1;
    if (s[0] == 'n' && (s[1] == 'l' || s[1] == 'g')) {
        kind = s[1] == 'l' ? RefKind::Local : RefKind::Global;
        at = 2;
    }
    return kind != RefKind::None && parseId(s, at, id) ? kind : RefKind::None;
}

// Reads a reference atom of the given prefix, failing with the expectation.
// (`List` walks a list's elements: Items, or a quick reader's.)
template <class List>
uint32_t expectRef(List& items, std::string_view prefix, const char* expected) {
    if (items.atEnd()) items.missing(expected);
    const auto& n = items.peek();
    uint32_t id = 0;
    if (!parseRef(items.symbol(expected), prefix, id)) items.unexpected(n, expected);
    return id;
}

// The enumerations a text names, by printed name.
inline const NameIndex& dataTypes() { return nameIndex<dataTypeName, DATATYPE_COUNT>(); }
inline const NameIndex& binopKinds() { return nameIndex<binopKindName, MAX_BINOP>(); }
inline const NameIndex& unopKinds() { return nameIndex<unopKindName, MAX_UNOP>(); }
inline const NameIndex& nameKinds() { return nameIndex<nameKindName, NAMEKIND_COUNT>(); }
inline const NameIndex& labelKinds() { return nameIndex<labelKindName, 3>(); }
inline const NameIndex& tempKinds() { return nameIndex<tempKindName, 4>(); }
inline const NameIndex& tempStates() { return nameIndex<tempStateName, 3>(); }

// Reads an enumeration value by its printed name.
template <class List>
int expectEnum(List& items, const NameIndex& names, const char* expected) {
    if (items.atEnd()) items.missing(expected);
    const auto& n = items.peek();
    int v = names.find(items.symbol(expected));
    if (v < 0) items.unexpected(n, expected);
    return v;
}

// The elements of a parsed document, as the statement and expression
// reader sees them.
struct DocText {
    using Elem = SNode;
    using List = Items;
    const SDocument& doc;

    List open(const SNode& list) const { return Items(doc, list); }
    std::string_view text(const SNode& atom) const { return doc.text(atom); }
    std::string_view head(const SNode& n) const { return headOf(doc, n); }
    static bool isEmptyList(const SNode& n) { return n.kind == SKind::List && n.size == 0; }
    [[noreturn]] void unexpected(const SNode& n, const std::string& expected) const {
        Items(doc, n, 0).unexpected(n, expected);
    }
};

} // namespace text
} // namespace ICR

// The syntax layer of the IR text: S-expressions made of lists, bare
// symbols and quoted strings, with ';' comments. Parsing builds a flat,
// index-linked tree that keeps the line and column of every element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Lists nested deeper than this are refused, so that no recursive walk
// over a parsed text can run out of stack.
constexpr uint32_t MAX_NESTING = 256;

class SDocument {
public:
    // Parses `source` (which must outlive the document). On a syntax error
    // returns false and fills `error` and `errorPos`.
    bool parse(std::string_view source, std::string& error, SrcPos& errorPos);

    // The top-level elements.
    const std::vector<uint32_t>& topLevel() const { return top; }
    const SNode& node(uint32_t i) const { return nodes[i]; }
    uint32_t child(const SNode& list, uint32_t k) const { return kids[list.begin + k]; }
    std::string_view text(const SNode& atom) const;
    // A short description of an element for diagnostics: 'sym', "str", (HEAD ...).
    std::string describe(const SNode& n) const;

private:
    struct Lexer;
    bool parseElement(Lexer& lx, uint32_t depth, uint32_t& index);
    bool parseString(Lexer& lx, uint32_t& index);

    std::string_view src;
    std::vector<SNode> nodes;
    std::vector<uint32_t> kids;
    std::vector<uint32_t> top;
    std::vector<uint32_t> pending; // children of the lists being parsed
    std::string strings;
    std::string err;
    SrcPos errPos;
};

} // namespace text
} // namespace ICR

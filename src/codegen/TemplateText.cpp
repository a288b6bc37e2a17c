/*
 * Cuts one row of the template table into the pieces the printer copies. compileTemplate scans the
 * indented text for operand places and hands the text between them to addText, which fills the
 * head first, then the parts. The shape flags come last because they depend on the finished parts.
 */
#include "TemplateText.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace ICR {

namespace {

// The order of the tests matters: a row flagged as a return is RETURN even with empty text.
TemplateText::Kind kindOf(uint8_t flags, const char* text) {
    if (flags & FLAG_RETURN) return TemplateText::RETURN;
    if (!*text) return TemplateText::SILENT;
    if (flags & FLAG_MOVE) return TemplateText::MOVE;
    if ((flags & FLAG_JUMP) && !(flags & FLAG_COMPUTED)) return TemplateText::JUMP;
    return TemplateText::PRINTED;
}

// Adds `text`, which follows operand place `operand` (-1: none), in pieces
// of at most a padded text; the head when nothing comes before it.
void addText(TemplateText& t, int operand, std::string_view text) {
    bool first = true;
    // Runs once even for empty text, so in "{0}{1}" operand 0 still gets its part.
    do {
        std::string_view piece = text.substr(0, PaddedText::CAPACITY);
        text.remove_prefix(piece.size());
        if (operand < 0 && first && t.parts == 0) {
            t.head.assign(piece);
        } else {
            if (t.parts == TemplateText::MAX_PARTS) throw std::logic_error("machine printer: template text too long");
            // Later pieces carry -1, or the operand would be written again.
            t.part[t.parts++] = {first ? operand : -1, paddedText(piece)};
            t.room += PaddedText::CAPACITY;
        }
        first = false;
    } while (!text.empty());
}

} // namespace

TemplateText compileTemplate(const InstrTemplate& row) {
    TemplateText t;
    t.kind = kindOf(row.flags, row.text);
    std::string text = std::string("    ") + row.text + "\n";
    size_t start = 0;
    int operand = -1;
    for (size_t at = 0; at + 2 < text.size(); ++at) {
        char digit = text[at + 1];
        if (text[at] != '{' || digit < '0' || digit >= '0' + MAX_OPERANDS || text[at + 2] != '}') continue;
        addText(t, operand, std::string_view(text).substr(start, at - start));
        operand = digit - '0';
        ++t.operands;
        start = at + 3;
        at += 2;
    }
    addText(t, operand, std::string_view(text).substr(start));
    t.simple = t.parts <= 2;
    for (int k = 0; k < t.parts; ++k) t.simple = t.simple && t.part[k].operand >= 0;
    // "mov {1}, {0}" has parts after operands 1 and 0: simple, but not inOrder.
    t.inOrder = t.simple && t.parts == 2 && t.part[0].operand == 0 && t.part[1].operand == 1;
    return t;
}

} // namespace ICR

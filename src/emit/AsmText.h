// Texts that both assembly targets write the same way for GNU as.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace ICR {

// A string literal's text as a GNU as string: backslash sequences already
// in the text pass through; a bare double quote or line break, which would
// end the assembler's string early, is escaped.
std::string asmQuotedString(const std::string& text);

// Whether GNU as reads `name` in Intel syntax as a register of any x86 width
// or an operator keyword ("cx", "rax", "word", "offset", "and") rather than a
// symbol, whatever its case.
bool isAsmReservedWord(std::string_view name);

// The names of symbols outside the emitter's own numbering (functions,
// external data). A reserved word is defined quoted, which GNU as takes as
// a symbol; an operand cannot quote it (as still sees the register), so it
// goes by a local alias, set in AT&T syntax, where it is no register.
class AsmSymbols {
public:
    // `name` as a definition: ".globl", ".type" and the label.
    static std::string defined(const std::string& name);
    // `name` as an operand or a data element.
    std::string reference(const std::string& name);
    // The alias definitions made since the last call, as lines to write
    // anywhere in the text (GNU as resolves them at the end), or nothing.
    std::string takeDefinitions();

private:
    std::unordered_map<std::string, std::string> aliases;
    std::string pending;
};

} // namespace ICR

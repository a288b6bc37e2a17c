// Reads a compilation unit from its IR text (docs/ir-text.md). The text is
// checked completely, the unit's structure included (through the
// Verifier), before a unit is handed out: a text with an error yields no
// unit, only diagnostics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../ir/Export.h"
#include "../ir/ICR_file.h"

namespace ICR {

struct VORNICR_API TextDiagnostic {
    std::string file;
    uint32_t line;
    uint32_t column;
    std::string message;
    // "FILE:LINE:COLUMN: error: MESSAGE"
    std::string text() const;
};

struct TextReadOptions {
    // When set, the unit gets these flags instead of those of the text.
    bool overrideFlags = false;
    bool gcc = true;
    bool asmMode = false;
    // When set, the unit is built for `target` instead of the text's.
    bool overrideTarget = false;
    Target target = TARGET_I386;
    // A further check of a valid unit, such as whether a target can
    // translate it: the first node it returns is reported at its place in
    // the text with the reason it gives, and the unit is refused.
    std::function<TreeBase*(const ICR_file& unit, std::string& reason)> extraCheck;
    // When set, receives the line and column at which each node of the
    // unit was written (filled only when a unit is handed out), so that
    // later reports about a node can point into the text.
    std::unordered_map<const TreeBase*, std::pair<uint32_t, uint32_t>>* positions = nullptr;
};

class VORNICR_API TextReader {
public:
    // The unit the text describes, or null with at least one diagnostic.
    // `fileName` only labels the diagnostics. The unit's nodes live in the
    // arena (MemMgr), as nodes made through the interface do.
    static std::unique_ptr<ICR_file> read(std::string_view source, const std::string& fileName,
                                          std::vector<TextDiagnostic>& diagnostics,
                                          const TextReadOptions& options = TextReadOptions());
};

} // namespace ICR

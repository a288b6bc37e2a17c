// Helpers for comparing dumps of two equal units: node addresses differ
// from run to run, so they are replaced by their order of appearance.
#pragma once

#include <cctype>
#include <map>
#include <string>

namespace ICR {
namespace TestText {

// Node addresses, written as "0x..." (ASCII dump) or as long decimal
// numbers (Graphviz node identifiers), become "@1", "@2", ... in order of
// first appearance; the same address gets the same number throughout.
inline std::string normalizeAddresses(const std::string& text) {
    auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    auto xdigit = [&](size_t i) { return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); };
    std::map<std::string, int> seen;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        if (text.compare(i, 2, "0x") == 0 && xdigit(i + 2)) {
            for (j = i + 2; xdigit(j);) ++j;
        } else if (digit(i) && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            while (digit(j)) ++j;
            if (j - i < 9) j = i; // small numbers are values, not addresses
        }
        if (j == i) {
            out.push_back(text[i++]);
            continue;
        }
        auto it = seen.emplace(text.substr(i, j - i), static_cast<int>(seen.size()) + 1).first;
        out += "@" + std::to_string(it->second);
        i = j;
    }
    return out;
}

} // namespace TestText
} // namespace ICR

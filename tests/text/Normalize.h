// Helpers for comparing dumps of two equal units: node addresses differ
// from run to run, so they are replaced by their order of appearance.
#pragma once

#include <cctype>
#include <map>
#include <string>

namespace ICR {
namespace TestText {

// Every "0x..." hexadecimal address becomes "@1", "@2", ... in order of
// first appearance; the same address gets the same number throughout.
inline std::string normalizeAddresses(const std::string& text) {
    std::map<std::string, int> seen;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "0x") == 0 && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            size_t j = i + 2;
            while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
            auto it = seen.emplace(text.substr(i, j - i), static_cast<int>(seen.size()) + 1).first;
            out += "@" + std::to_string(it->second);
            i = j;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

} // namespace TestText
} // namespace ICR

#include "AsmText.h"

namespace ICR {

std::string asmQuotedString(const std::string& text) {
    std::string out = "\"";
    char previous = 0;
    for (char c : text) {
        if (c == '"' && previous != '\\')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
        previous = c;
    }
    return out + "\"";
}

} // namespace ICR

/*
 * Goes through a unit's text once, trying each key in turn on every line; repeated directives add
 * up in the order of the text.
 */
#include "Directives.h"

#include <sstream>

namespace icrc {

namespace {

// The rest of a comment line that starts with `key`, if it does.
bool directive(const std::string& line, const char* key, std::string& rest) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, std::char_traits<char>::length(key), key) != 0)
        return false;
    rest = line.substr(first + std::char_traits<char>::length(key));
    // Drops one space only, so a driver line keeps the rest of its indentation.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return true;
}

} // namespace

Directives readDirectives(const std::string& source) {
    Directives d;
    std::istringstream in(source);
    std::string line, rest;
    while (std::getline(in, line)) {
        // getline removed the line end, and the C driver needs it back.
        if (directive(line, "; DRIVER:", rest)) d.driver += rest + "\n";
        else if (directive(line, "; CFLAGS:", rest)) d.cflags += " " + rest;
    }
    return d;
}

} // namespace icrc

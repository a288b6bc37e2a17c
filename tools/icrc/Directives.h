// The directives a unit's text carries in its comments for running it:
// "; DRIVER: ..." lines make a C driver program that calls the unit,
// "; CFLAGS: ..." adds options for gcc on the C path.
#pragma once

#include <string>

namespace icrc {

struct Directives {
    std::string driver;
    std::string cflags;
};

Directives readDirectives(const std::string& source);

} // namespace icrc

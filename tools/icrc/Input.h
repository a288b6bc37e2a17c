// Reading icrc's input, with a bound on its size: a source without end
// (a device, an endless pipe) is refused instead of filling memory.
#pragma once

#include <cstdint>
#include <string>

namespace icrc {

// Reads the whole file, or standard input for "-"; refuses more than
// `limit` bytes.
bool readInput(const std::string& path, std::uint64_t limit, std::string& contents, std::string& error);

} // namespace icrc

// Limits of what the library accepts, shared by the Verifier and the text
// reader so that a unit read from text and one built through the interface
// meet the same bound.
#pragma once

#include <cstdint>

namespace ICR {

// The deepest expression tree a unit may hold, counting the expression a
// statement holds as depth 1. The dumps, the emitters and several passes
// walk expressions recursively; this bound keeps every such walk well inside
// a default 8 MiB stack (also in builds that use larger frames, such as
// those with address sanitizing). The text reader applies the same bound to
// the nesting of its lists. SEQ chains are not expressions: their length is
// not bounded and every walker follows them without recursion.
constexpr uint32_t MAX_EXPR_DEPTH = 10000;

// The most bytes the buffers (BUF_TEMP) of one subprogram may take
// together. The frame is addressed with signed 32-bit offsets from the
// frame pointer; this bound leaves the rest of those 2 GiB to the other
// slots, so no offset can wrap.
constexpr uint32_t MAX_BUFFER_BYTES = 1u << 30;

} // namespace ICR

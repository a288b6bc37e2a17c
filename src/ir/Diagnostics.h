// Where the library writes what it has to say beside its outputs (the
// statistics block of the Graphviz dump): standard error unless the caller
// chooses another stream. Never standard output, which may carry the
// caller's own code stream.
#pragma once

#include "Export.h"

#include <ostream>

namespace ICR {

VORNICR_API std::ostream& diagnosticStream();

// The stream stays the caller's and must outlive its use; null restores
// standard error.
VORNICR_API void setDiagnosticStream(std::ostream* stream);

} // namespace ICR

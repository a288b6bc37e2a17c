/*
 * Keeps the chosen stream in one file-local pointer, consulted afresh on each request.
 */
#include "Diagnostics.h"

#include <iostream>

namespace ICR {

namespace {

std::ostream* chosen = nullptr;

} // namespace

std::ostream& diagnosticStream() { return chosen ? *chosen : std::cerr; }

void setDiagnosticStream(std::ostream* stream) { chosen = stream; }

} // namespace ICR

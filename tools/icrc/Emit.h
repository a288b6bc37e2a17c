// Runs the requested passes and output kind over a unit that was read.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "VornICR.h"
#include "Options.h"

namespace icrc {

// The registered passes' names, separated by ", ".
std::string passNameList();
bool knownPass(const std::string& name);

// What the target behind `k` checks before it translates a unit (the reader
// reports the node it returns at its place in the text); empty for kinds
// that take every valid unit.
std::function<ICR::TreeBase*(const ICR::ICR_file&, std::string&)> targetCheck(EmitKind k);

// Passes, flattening, then the output: the code text and the prototypes.
// What the library writes on standard output goes to standard error, as
// do its reasons for refusing the unit. False when the library refused the
// unit or could not write it.
bool runAndEmit(ICR::ICR_file& unit, const Options& options, std::ostream& code, std::ostream& protos);

// The C prelude, when asked for, at the head of both streams.
void writePrelude(const Options& options, std::ostream& code, std::ostream& protos);

// Whether the run can go from the text to code in one library call (see
// ICR::TextTranslation): code output without passes, which would change
// the unit between reading and writing. The translation it needs, apart
// from reading options and destinations, comes from codeTranslation.
bool translatesStraight(const Options& options);
ICR::TextTranslation codeTranslation(const Options& options);

} // namespace icrc

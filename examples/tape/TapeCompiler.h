// A front end for a small byte-tape language of our own, written against
// the installed library only. A program works on a tape of 4096 bytes, all
// zero at the start, and a head on one of them:
//
//   R n   move the head n cells to the right (n is 1 when left out)
//   L n   move the head n cells to the left
//   A n   add n to the byte under the head (modulo 256)
//   S n   subtract n from it
//   P     write the byte under the head to standard output
//   G     read a byte from standard input into it (0 at the end of input)
//   { }   repeat what is between them while the byte under the head is not 0
//   # ... a comment up to the end of the line
//
// Blanks separate nothing and may stand anywhere. Moving the head off the
// tape is the program's mistake and is not checked.
#pragma once

#include <string>

#include <VornICR/VornICR.h>

namespace tape {

// Translates `source` into one function, int main(void), in `unit`. On a
// mistake it returns false and `error` says where it is and what it is.
bool compile(const std::string& source, ICR::ICR_file& unit, std::string& error);

} // namespace tape

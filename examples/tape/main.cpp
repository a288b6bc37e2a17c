// tapec: compiles a byte-tape program (see TapeCompiler.h) into C or into
// 32-bit x86 assembly, through the VornICR library.
//
//   tapec --emit=c|asm PROGRAM OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "TapeCompiler.h"

namespace {

int fail(const std::string& message) {
    std::cerr << "tapec: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "--emit=c" && kind != "--emit=asm") return fail("usage: tapec --emit=c|asm PROGRAM OUTPUT");
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream source;
    if (!(source << in.rdbuf())) return fail(std::string("cannot read ") + argv[2]);

    // The output kind is fixed when the unit is made: C with label
    // addresses (gcc), or the assembly text.
    bool asmMode = kind == "--emit=asm";
    ICR::ICR_file unit(/*gcc=*/!asmMode, asmMode, /*initArena=*/true);
    std::string error;
    if (!tape::compile(source.str(), unit, error)) return fail(std::string(argv[2]) + ": " + error);

    unit.flatten();
    std::ofstream code(argv[3], std::ios::binary);
    std::ostringstream protos;
    if (!unit.decompile(code, protos) || !code.flush()) return fail(std::string("cannot write ") + argv[3]);
    return 0;
}

// The front end of docs/api-guide.md, complete. It builds one unit by hand:
//
//   int square(int n) { return n * n; }
//   int main(void) {
//       for (int i = 1; i <= 5; i++) printf("%d squared is %d\n", i, square(i));
//       char word[5]; ... fills it with "done" ...; puts(word);
//       return 0;
//   }
//
// and writes it both as C text and as 32-bit assembly:
//
//   example_guide DIR     writes DIR/guide.c and DIR/guide.s
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <VornICR/VornICR.h>

using namespace ICR;

namespace {

void buildSquare(ICR_file& unit) {
    // prototype = true: "int square(int );" comes before every body.
    SUBPROG* square = unit.createSubprog(INT_S, "square", true);
    TEMP* n = square->getArgTemp(INT_S);
    LABEL* body = square->getStartLabel();
    body->addStmt(new MOVE(square->getReturnTemp(), new BINOP(INT_S, MUL, n, n)));
    body->addStmt(new JUMP(square->getReturnLabel()));
}

// Stores the bytes of `text` and its terminating zero at `buffer`.
void spell(LABEL* at, TEMP* buffer, const std::string& text) {
    for (unsigned k = 0; k <= text.size(); ++k) {
        MEM* byte = new MEM(CHAR_U, new BINOP(POINTER, PLUS, buffer, new CONST(INT_S, k)));
        at->addStmt(new MOVE(byte, new CONST(CHAR_U, k < text.size() ? text[k] : 0)));
    }
}

void buildMain(ICR_file& unit) {
    // The C library's functions: C includes <stdio.h> for them.
    unit.declareFunction(INT_S, "printf", {POINTER}, /*variadic=*/true, "stdio.h");
    unit.declareFunction(INT_S, "puts", {POINTER}, /*variadic=*/false, "stdio.h");
    // A literal's text is written as it stands, so its escapes are C's.
    NAME* format = unit.getName(STRINGLIT_REF, "%d squared is %d\\n");

    SUBPROG* main = unit.createSubprog(INT_S, "main", true);
    TEMP* i = main->getTemp(INT_S, 0, PERMANENT_TEMP);
    TEMP* word = main->getTemp(POINTER, 5, PERMANENT_TEMP); // 5 bytes, not cleared
    LABEL* test = main->createNewLabel(REGULAR_LABEL);
    LABEL* body = main->createNewLabel(REGULAR_LABEL);
    LABEL* done = main->createNewLabel(REGULAR_LABEL);

    // Every label ends with a jump; nodes are not shared except TEMPs and NAMEs.
    LABEL* start = main->getStartLabel();
    start->addStmt(new MOVE(i, new CONST(INT_S, 1)));
    start->addStmt(new JUMP(test));

    test->addStmt(new CJUMP(LE, i, new CONST(INT_S, 5), body, done));

    body->addStmt(new EXP(new CALL(INT_S, "printf", {format, i, new CALL(INT_S, "square", {i})})));
    body->addStmt(new MOVE(i, new BINOP(INT_S, PLUS, i, new CONST(INT_S, 1))));
    body->addStmt(new JUMP(test));

    spell(done, word, "done");
    done->addStmt(new EXP(new CALL(INT_S, "puts", {word})));
    done->addStmt(new MOVE(main->getReturnTemp(), new CONST(INT_S, 0)));
    done->addStmt(new JUMP(main->getReturnLabel()));
}

// Writes the unit's code to `path`; the prototypes (for a header) are not
// needed here.
bool write(ICR_file& unit, const std::string& path) {
    std::ofstream code(path, std::ios::binary);
    std::ostringstream protos;
    return unit.decompile(code, protos) && code.flush();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: example_guide DIR\n";
        return 2;
    }
    const std::string dir = argv[1];

    // The output kind is fixed when a unit is made: this one is GNU C.
    ICR_file unit(/*gcc=*/true, /*asmMode=*/false, /*initArena=*/true);
    buildSquare(unit);
    buildMain(unit);

    // A copy of the built unit for the assembly output. Copy before the
    // first decompile, which empties the unit it writes.
    std::unique_ptr<ICR_file> asmUnit = unit.copyFor(/*gcc=*/true, /*asmMode=*/true);
    if (!asmUnit) return 1; // the reasons are on standard error

    // No flatten() needed: the assembly output flattens what it needs.
    if (!write(unit, dir + "/guide.c") || !write(*asmUnit, dir + "/guide.s")) return 1;
    std::cout << "wrote " << dir << "/guide.c and " << dir << "/guide.s\n";
    return 0;
}

// A tiny front end: builds a unit of two functions through the library's
// public interface and prints it.
//
//   int inc(int x)        { return x + 1; }
//   int sum_table(int n)  { sum the first n entries of a constant table,
//                           announce the result through the external
//                           function puts, return the sum }
#include <VornICR/VornICR.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <list>

using namespace ICR;

namespace {

// inc: t0 := t1 + 1, then jump to the return label.
void buildInc(ICR_file& unit) {
    SUBPROG* inc = unit.createSubprog(INT_S, "inc", true);
    TEMP* x = inc->getArgTemp(INT_S);
    LABEL* start = inc->getStartLabel();
    start->addStmt(new MOVE(inc->getReturnTemp(), new BINOP(INT_S, PLUS, x, new CONST(1))));
    start->addStmt(new JUMP(inc->getReturnLabel()));
}

void buildSumTable(ICR_file& unit) {
    SUBPROG* f = unit.createSubprog(INT_S, "sum_table", true);
    TEMP* n = f->getArgTemp(INT_S);
    TEMP* i = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* sum = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* base = f->getTemp(POINTER, 0, IN_USE_TEMP);
    std::list<ExprBase*> digits;
    for (int d : {3, 1, 4, 1, 5, 9, 2, 6}) digits.push_back(new CONST(d));
    NAME* table = unit.getName(digits);
    NAME* message = unit.getName(STRINGLIT_REF, "summing the table");

    LABEL* test = f->createNewLabel(REGULAR_LABEL);
    LABEL* body = f->createNewLabel(REGULAR_LABEL);
    LABEL* done = f->createNewLabel(REGULAR_LABEL);

    LABEL* start = f->getStartLabel();
    // Address arithmetic is done on a POINTER temporary, which counts in
    // bytes in every output; an array name itself has its element type in C.
    start->addStmt(new MOVE(base, table));
    start->addStmt(new MOVE(i, new CONST(0)));
    start->addStmt(new MOVE(sum, new CONST(0)));
    start->addStmt(new JUMP(test));

    test->addStmt(new CJUMP(LT, i, n, body, done));

    ExprBase* offset = new BINOP(INT_S, MUL, i, new CONST(4));
    ExprBase* element = new MEM(INT_S, new BINOP(POINTER, PLUS, base, offset));
    body->addStmt(new MOVE(sum, new BINOP(INT_S, PLUS, sum, element)));
    body->addStmt(new MOVE(i, new BINOP(INT_S, PLUS, i, new CONST(1))));
    body->addStmt(new JUMP(test));

    // The C library declares puts: its header is included, not re-declared.
    unit.declareFunction(INT_S, "puts", {POINTER}, false, "stdio.h");
    CALL* announce = new CALL(INT_S, "puts", {message});
    done->addStmt(new EXP(announce));
    done->addStmt(new MOVE(f->getReturnTemp(), sum));
    done->addStmt(new JUMP(f->getReturnLabel()));
}

} // namespace

// Prints the unit's ASCII dump, then writes its Graphviz graph to
// OUTDIR/demo.dot and its C text to OUTDIR/demo.c and standard output.
int main(int argc, char** argv) {
    std::string outDir = argc > 1 ? argv[1] : ".";
    ICR_file unit(/*gcc=*/true, /*asmMode=*/false, /*initArena=*/true);
    buildInc(unit);
    buildSumTable(unit);

    std::cout << "==== ASCII dump of the unit ====\n";
    unit.dumpAscii(std::cout);

    unit.flatten();
    std::ofstream dot(outDir + "/demo.dot");
    std::cout << "==== Graphviz statistics ====\n";
    unit.dumpDot(dot);

    std::ostringstream code, protos;
    unit.decompile(code, protos);
    std::ofstream(outDir + "/demo.c") << code.str();
    std::cout << "==== C text ====\n" << code.str();
    return dot && code ? 0 : 1;
}

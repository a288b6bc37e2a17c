// Proves that the installed headers compile from outside the source tree
// and that the installed library links and runs: the client builds a unit
// the way a front end does and uses the exported interface on it (the
// nodes, a pass, the Verifier, the dumps, the IR text and the emitters).
#include <VornICR/VornICR.h>

#include <iostream>
#include <sstream>

namespace {

// int inc(int a) { return a + 1; }
ICR::SUBPROG* buildInc(ICR::ICR_file& unit) {
    ICR::SUBPROG* s = unit.createSubprog(ICR::INT_S, "inc", true);
    ICR::TEMP* a = s->getArgTemp(ICR::INT_S);
    ICR::LABEL* start = s->getStartLabel();
    ICR::ExprBase* sum = new ICR::BINOP(ICR::INT_S, ICR::PLUS, a, new ICR::CONST(ICR::INT_S, 1));
    start->addStmt(new ICR::MOVE(s->getReturnTemp(), sum));
    start->addStmt(new ICR::JUMP(s->getReturnLabel()));
    return s;
}

bool usesTheInterface() {
    ICR::ICR_file unit(true, false, false);
    ICR::SUBPROG* s = buildInc(unit);
    if (!ICR::Verifier(unit).isValid()) return false;
    ICR::LivenessAnalysis liveness(s);
    std::ostringstream tree, text, code, protos;
    ICR::DumpTree dump(s, tree, true);
    ICR::TextPrinter::print(unit, text);
    if (!unit.flatten() || !unit.decompile(code, protos)) return false;
    return code.str().find("int inc(int ") != std::string::npos && !tree.str().empty() &&
           text.str().find("inc") != std::string::npos;
}

} // namespace

int main() {
    ICR::MemMgr::init();
    unsigned total = ICR::MemMgr::getTotalMemoryUsage();
    std::cout << "arena blocks hold " << total << " bytes" << std::endl;
    return total != 0 && usesTheInterface() ? 0 : 1;
}

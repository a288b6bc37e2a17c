// A unit with one subprogram and a C emitter whose state the tests can set,
// shared by the C emitter's text tests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "emit/c/DecompileC.h"
#include "ir/ICR_file.h"

namespace ICR {

// Opens the emitter state that a visit of SUBPROG would otherwise set.
class OpenDecompileC : public DecompileC {
public:
    using DecompileC::DecompileC;
    using DecompileC::indentLevel;
    using DecompileC::curLabel;
    using DecompileC::curSubprog;
};

class CEmit : public ::testing::Test {
protected:
    ICR_file unit{true, false, true};
    SUBPROG* s = unit.createSubprog(INT_S, "f", false);

    TEMP* temp(DataType t = INT_S) { return s->getTemp(t, 0, IN_USE_TEMP); }

    // What visiting `node` writes at indentation `level`.
    std::string text(TreeBase* node, unsigned level = 0, bool gcc = true, LABEL* current = nullptr) {
        std::ostringstream out;
        OpenDecompileC e(out, gcc);
        e.indentLevel = level;
        e.curSubprog = s;
        e.curLabel = current;
        node->accept(&e);
        e.flushText();
        return out.str();
    }

    // What `emitData` writes for `n` at indentation `level`.
    std::string data(NAME* n, unsigned level = 0, bool gcc = true) {
        std::ostringstream out;
        OpenDecompileC e(out, gcc);
        e.indentLevel = level;
        e.emitData(n);
        e.flushText();
        return out.str();
    }

    // A whole subprogram, as decompile writes it.
    std::string function(SUBPROG* sub, bool gcc = true) {
        std::ostringstream out;
        DecompileC(out, gcc).decompileSubprog(sub);
        return out.str();
    }
};

} // namespace ICR

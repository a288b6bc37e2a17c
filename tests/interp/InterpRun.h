// Running IR text in the interpreter from tests: the text is read, the
// positions of its nodes kept for the reports, and one subprogram run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "interp/Interpreter.h"
#include "text/TextReader.h"

namespace ICR {
namespace TestInterp {

struct Loaded {
    std::unique_ptr<ICR_file> unit;
    std::unordered_map<const TreeBase*, std::pair<uint32_t, uint32_t>> positions;
    std::unique_ptr<Interpreter> interp;
};

inline std::unique_ptr<Loaded> load(const std::string& text, InterpOptions options = InterpOptions()) {
    auto l = std::make_unique<Loaded>();
    std::vector<TextDiagnostic> diagnostics;
    TextReadOptions read;
    read.positions = &l->positions;
    MemMgr::init();
    l->unit = TextReader::read(text, "t.icr", diagnostics, read);
    EXPECT_TRUE(l->unit) << (diagnostics.empty() ? "" : diagnostics.front().text()) << "\n" << text;
    if (!l->unit) return nullptr;
    Loaded* raw = l.get();
    options.where = [raw](const TreeBase* n) {
        auto it = raw->positions.find(n);
        return it == raw->positions.end() ? std::string()
                                          : "t.icr:" + std::to_string(it->second.first) + ":" +
                                                std::to_string(it->second.second);
    };
    l->interp = std::make_unique<Interpreter>(*l->unit, options);
    return l;
}

// A unit with one subprogram "f" of return type `type` that returns `expr`;
// `decls` declare its temporaries, `unitDecls` the unit's prototypes and
// names (all on the first line).
inline std::string returning(const std::string& type, const std::string& expr, const std::string& decls = "",
                             const std::string& unitDecls = "") {
    return "(unit " + unitDecls + " (SUBPROG \"f\" " + type + " (temp t0 " + type + " RETURN_TEMP)" + decls +
           "\n (LABEL L0 PROLOGUE_LABEL\n  (MOVE t0 " + expr + ")\n  (JUMP L1))\n (LABEL L1 EPILOGUE_LABEL)))";
}

} // namespace TestInterp
} // namespace ICR

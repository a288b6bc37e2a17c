// Writes a unit's code text in its three parts: the data and the
// prototypes, each subprogram, and what closes the text. decompile writes a
// whole unit through it at once; a translation from the text writes each
// subprogram as soon as it is read (the unit then holds only the outline
// of the subprograms still to come).
#pragma once

#include <memory>
#include <ostream>

#include "../ir/ICR_file.h"
#include "../ir/Verifier.h"
#include "../emit/DecompileBase.h"

namespace ICR {

class UnitWriter {
public:
    UnitWriter(const ICR_file& unit, std::ostream& code, std::ostream& protos, const OutputOptions& options);
    ~UnitWriter();
    UnitWriter(const UnitWriter&) = delete;
    UnitWriter& operator=(const UnitWriter&) = delete;

    // The data and prototypes. `statementsKnown`: every subprogram holds
    // its statements already; otherwise each gets them before it is
    // written, and keepsMadeUpNames must pass for it.
    void begin(bool statementsKnown);
    // Whether the functions that the statements of `s` call by name leave
    // the made-up names as begin chose them without those statements.
    bool keepsMadeUpNames(SUBPROG* s) const;
    // `uses`, when given: what the statements of `s` use, as the check that
    // has just walked them found it (see DecompileBase::knowUsesOfNext).
    void write(SUBPROG* s, const StatementUses* uses = nullptr) {
        coder->knowUsesOfNext(uses);
        coder->decompileSubprog(s);
    }
    // What closes the text; then the text goes to the streams.
    void end();

    // Whether the assembly emitter for the unit's target can translate `s`.
    static bool translatable(const ICR_file& unit, SUBPROG* s);
    // The same for the subprogram `checked` has just found valid: what the
    // Verifier saw of its expressions settles most subprograms without the
    // emitter's own walk.
    static bool translatable(const ICR_file& unit, SUBPROG* s, const Verifier& checked);

private:
    void writePrototypes();

    const ICR_file& unit;
    std::ostream& code;
    std::ostream& protos;
    std::unique_ptr<DecompileBase> coder;
    std::unique_ptr<DecompileBase> declarer;
};

} // namespace ICR

// Common base of the code emitters: the output stream, the indentation, the
// subprogram and label being written, and the order in which a subprogram's
// labels are written so that jumps can fall through to the next label.
#pragma once

#include <map>
#include <ostream>
#include <vector>

#include "../ir/Export.h"
#include "../ir/FunctionPrototype.h"
#include "../ir/OutputOptions.h"
#include "../ir/Visitor.h"
#include "GeneratedNames.h"
#include "TextSink.h"

namespace ICR {

class StatementUses;

class ICR_file;

class VORNICR_API DecompileBase : public VisitorBase {
public:
    // Marks a label that already has its place in the layout.
    class LABELAnnotation final : public TreeAnnotation {
    public:
        ~LABELAnnotation() override = default;
        bool placed = true;
    };

    // Put on a jump whose fall-through target the layout placed directly
    // after `fromLabel`; while that label is written the jump is left out.
    class TraceAnnotation final : public TreeAnnotation {
    public:
        explicit TraceAnnotation(LABEL* from) : fromLabel(from) {}
        ~TraceAnnotation() override = default;
        LABEL* fromLabel;
    };

    DecompileBase(std::ostream& out, bool gcc);
    // The C flavour and the target as `options` choose them.
    DecompileBase(std::ostream& out, const OutputOptions& options);
    ~DecompileBase() override;
    DecompileBase(const DecompileBase&) = delete;
    DecompileBase& operator=(const DecompileBase&) = delete;

    void hook1(TreeBase*) override {}
    void hook2(TreeBase*) override {}
    void hook3(TreeBase*) override {}

    // The unit-level operations. Each writes at the stream's current
    // position, leaves indentLevel as it found it and needs no current
    // subprogram.
    virtual void emitData(NAME* n) = 0;
    virtual void emitNamePrototype(NAME* n) = 0;
    virtual void emitSubprogPrototype(SUBPROG* s) = 0;
    virtual void emitCallPrototype(CALL* c) = 0;
    // A prototype the front end declared; the assembly needs no declaration.
    virtual void emitDeclaredPrototype(const std::string& /*name*/, const FunctionPrototype&) {}

    using DeclarationMap = std::map<std::string, FunctionPrototype>;
    // The declared prototypes that calls follow (the unit's; none unless set).
    void useDeclarations(const DeclarationMap& d) { declarations = &d; }
    // The declared prototype of the function `c` calls by name, or null.
    const FunctionPrototype* declarationOf(CALL* c) const;

    // Called on the code emitter before the unit's first text and after its
    // last. beginUnit chooses prefixes for made-up names that no name of the
    // unit collides with; endUnit writes what closes the text. Without
    // `statementsKnown` the subprograms get their statements only before
    // each is written, and the names that those call by name have not been
    // seen: keepsMadeUpNames tells whether the prefixes still hold for one.
    virtual void beginUnit(const ICR_file& unit, bool statementsKnown);
    virtual void endUnit() {}
    // For a subprogram the Verifier has passed.
    bool keepsMadeUpNames(SUBPROG* s) const;

    // Writes n steps of four blanks; every piece of text goes through here,
    // mostly with none or one (a statement's), so those cases are inline.
    TextSink& indent(unsigned n) {
        if (n == 1) out->write("    ", 4);
        else if (n) writeIndent(n);
        return *out;
    }

    // The text reaches the stream given at construction in large chunks,
    // and the rest when the emitter is destroyed or this is called.
    void flushText() { out->drain(); }
    // Writes into `other`'s text instead, so that two emitters on one
    // stream keep their texts in the order they were written.
    void shareSinkOf(DecompileBase& other) { out = other.out; }

    // Writes one whole subprogram through the emitter's visit of SUBPROG.
    bool decompileSubprog(SUBPROG* s);
    // What a check that has just walked the next subprogram found that its
    // statements use, kept by the caller until that subprogram is written:
    // an emitter that needs to know needs no walk of its own then. Null (as
    // after every subprogram): it walks the statements itself.
    void knowUsesOfNext(const StatementUses* uses) { knownUses = uses; }

protected:
    const StatementUses* knownUses = nullptr;
    // Lays out the labels of curSubprog into labelOrder (see traceStmt).
    void orderLabels();
    // Follows unconditional jumps and false branches from `s`, placing each
    // unplaced target right after `current` and moving `current` on to it.
    void traceStmt(StmtBase* s, LABEL*& current);
    // The statement that holds a label's jump, if it has one: its last.
    static StmtBase* lastStmtOf(const LABEL* l);
    // Whether the jump to the fall-through target of `jump` (a JUMP to a
    // label or the false branch of a CJUMP) may be left out because that
    // target is written directly after curLabel.
    bool fallsThrough(StmtBase* jump) const;

    bool gcc;
    OutputOptions output;
    unsigned indentLevel = 0;
    // A vector, kept from one subprogram to the next: a list would take an
    // allocation (and on a large body a cache miss) for every label.
    std::vector<LABEL*> labelOrder;
    SUBPROG* curSubprog = nullptr;
    LABEL* curLabel = nullptr;
    // Declared before `out`, which starts out pointing at it.
    TextSink ownSink;
    TextSink* out;
    GeneratedNames names;
    const DeclarationMap* declarations = nullptr;
    // Whether a subprogram written after beginUnit without its statements
    // can call a function whose name collides with a made-up one.
    bool callsMayCollide = true;

private:
    void writeIndent(unsigned n);
    bool place(LABEL* l);

    // traceStmt's work stack, kept to spare an allocation per statement.
    std::vector<StmtBase*> tracePending;
};

} // namespace ICR

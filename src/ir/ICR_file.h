// One compilation unit: its subprograms, its global names and the functions
// that need a prototype. The unit's own containers live on the heap; the
// nodes they point to live in the arena.
//
// Lifetime of nodes: every node lives in the process-wide arena until it is
// rewound. A unit rewinds it when it has been emitted (decompile), and when
// it is constructed with initArena, but only while no other unit is alive:
// with two units alive at once, neither pulls the memory from under the
// other, and the arena grows until a unit is emitted while it is the only
// one alive. After its own decompile a unit is empty, and every node it
// held (and every node the front end kept from it) belongs to the past
// unit: using such a node in the next unit is the front end's error, which
// may silently edit memory that a later node occupies.
//
// Operations over a unit (flatten, the dumps, decompile) run the Verifier
// first and refuse a unit it finds invalid: they return false, write
// nothing to the caller's streams and change nothing, and the Verifier's
// messages go to the unit's diagnostics stream (standard error unless the
// caller sets another). Details at the operations below.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>

#include "Export.h"
#include "FunctionPrototype.h"
#include "Diagnostics.h"
#include "NameIndex.h"
#include "OutputOptions.h"
#include "SUBPROG.h"
#include "Target.h"

namespace ICR {

class TextTranslation;

class VORNICR_API ICR_file {
public:
    using SubprogList = std::list<SUBPROG*>;
    using NameList = std::list<NAME*>;
    // Ordered by the names' bytes as unsigned characters.
    using CallMap = std::map<std::string, CALL*>;
    using SubprogMap = std::map<std::string, SUBPROG*>;
    using NameMap = std::map<std::string, NAME*>;
    using DeclarationMap = std::map<std::string, FunctionPrototype>;

    // A unit for one output, fixed for its life: `asmMode` picks 32-bit
    // assembly over C text; with `gcc` the C text writes label addresses
    // and computed jumps in GNU C (&&label, goto *), without it as inline
    // assembly. `initArena` rewinds the arena first (only when no other
    // unit is alive); front ends normally pass true.
    ICR_file(bool gcc, bool asmMode, bool initArena);
    // The same, for the machine `target` (see Target.h): the unit lays out
    // its data for it, and in assembly mode decompile writes that machine's
    // assembly. The constructor above builds for TARGET_I386.
    ICR_file(bool gcc, bool asmMode, bool initArena, Target target);
    ~ICR_file();
    ICR_file(const ICR_file&) = delete;
    ICR_file& operator=(const ICR_file&) = delete;

    // The flags the unit was made with.
    bool IsGcc() const { return gcc; }
    bool IsAsmMode() const { return asmMode; }
    Target getTarget() const { return target; }
    // The output those flags choose, as decompile(code, protos) writes it.
    OutputOptions outputOptions() const;
    // Bytes of a POINTER in memory on the unit's target: what a front end
    // steps by through an array of pointers or a record holding one.
    int pointerSize() const { return targetFacts(target).pointerSize; }

    // A new function `name` returning `returnType` (VOID for none), with its
    // start label, return label and return temporary made; its parameters
    // are its getArgTemp temporaries. `prototype` writes its declaration
    // ahead of every function body (and to the prototype stream), so that
    // it can be called before its definition and from other units.
    SUBPROG* createSubprog(DataType returnType, const char* name, bool prototype);

    // Global names, seen by every subprogram; equal requests share one node
    // except for labels. getName(l): the address of label `l` (GNU C only),
    // new on every call. getName(c): static data initialised with constant
    // `c`, of its type. getName(elems): a read-only array (CONST_ARRAY_REF)
    // of the constants `elems`, which share one data type. getName(k, s):
    // the name of kind `k` with text `s` (see NameKind); a SUBPROG_REF also
    // gets a prototype unless the unit defines `s`.
    NAME* getName(LABEL* l);
    NAME* getName(CONST* c);
    NAME* getName(const std::list<ExprBase*>& elems);
    NAME* getName(NameKind k, const char* s);

    // Records that the called function needs a prototype, unless the unit
    // defines it.
    void addFunctionPrototype(CALL* c);

    // Declares the prototype of an external function `name`: its return
    // type, its fixed parameter types and whether more arguments may follow
    // (`variadic`). With a `header` the C text includes <header> instead of
    // declaring the function. Calls of `name` follow this prototype, and it
    // replaces any prototype derived from a call or a SUBPROG_REF name;
    // declaring a name again replaces the earlier declaration. False, and
    // nothing declared, when the header's name cannot stand in an #include
    // line (it holds '>' or a line break).
    bool declareFunction(DataType returnType, const char* name, const std::vector<DataType>& params,
                         bool variadic = false, const char* header = nullptr);
    // The declared prototype of `name`, or null.
    const FunctionPrototype* getDeclaredPrototype(const std::string& name) const;
    // Whether the unit defines a subprogram called `name`.
    bool definesSubprog(const std::string& name) const { return subprogNames.count(name) != 0; }

    // Does nothing and returns true; the passes are run one by one (see
    // PassRegistry).
    bool optimize();
    // Forgets every subprogram, name and prototype; the nodes stay in the
    // arena. Returns true.
    bool clear();

    // Unit operations. Each returns false, and reports why on the
    // diagnostics stream, for a unit the Verifier rejects; in assembly mode
    // decompile also refuses a unit with values of more than 32 bits or
    // floating values, which that output cannot translate. The dumps and
    // decompile also return false for an output stream that has failed:
    // one that failed before writing is refused, and a refused unit is left
    // as it was. A failure while writing (a full disk) is known only
    // afterwards: it is reported, and decompile has then emitted the unit
    // and cleared it as it does after success, so the front end must build
    // the unit again to write it elsewhere.
    //
    // flatten hoists every operator and call that stands as an operand into
    // a temporary of its own. decompile in assembly mode flattens the unit
    // itself, so a front end need not call flatten first; the C text of an
    // unflattened unit nests the expressions as the tree does, and a
    // flattened unit gives the same output as before.
    bool flatten();
    bool dumpDot(std::ostream& stream);
    bool dumpAscii(std::ostream& stream);
    bool decompile(std::ostream& code, std::ostream& protos);
    // The same for the output `options` choose instead of the unit's flags,
    // with the reasons for a refusal on options.diagnostics when it is set.
    // A target other than the unit's own is refused: the unit's data is
    // laid out for its own machine.
    bool decompile(std::ostream& code, std::ostream& protos, const OutputOptions& options);
    // flatten, then decompile, running the Verifier once: the same result,
    // messages and text as the two calls in turn.
    bool flattenAndDecompile(std::ostream& code, std::ostream& protos);
    bool flattenAndDecompile(std::ostream& code, std::ostream& protos, const OutputOptions& options);

    // The first node that decompile in assembly mode would refuse for the
    // unit's target (a value that target cannot hold, say), in subprogram,
    // label and statement order; null when the unit can be translated.
    // `reason`, when given, receives what is wrong with the node.
    TreeBase* firstUntranslatableNode(std::string* reason = nullptr) const;

    // A second unit with the same subprograms, names and prototypes, made
    // for another output (`gcc`, `asmMode` as at construction), so that one
    // built unit can be emitted as C and as assembly: decompile each unit
    // once. The copy goes through the IR text (TextPrinter, TextReader) and
    // shares this unit's diagnostics stream. Null, with the Verifier's
    // messages on the diagnostics stream, for a unit the Verifier rejects.
    // Both units' nodes live in the arena, which is rewound only when a unit
    // is emitted while it is the only one alive (see the rule above).
    // The copy is for this unit's target.
    std::unique_ptr<ICR_file> copyFor(bool gcc, bool asmMode) const;

    // Where the library's messages about this unit go (the reasons an
    // operation refused it, the Graphviz dump's statistics); by default the
    // library's stream (setDiagnosticStream, standard error unless set).
    // The stream must outlive the unit or be replaced before it goes.
    void setDiagnostics(std::ostream& stream) { diagnostics = &stream; }
    std::ostream& getDiagnostics() const { return diagnostics ? *diagnostics : diagnosticStream(); }

    // Runs the Verifier over the whole unit. When it finds problems, writes
    // each as one line "`operation`: message" to the diagnostics stream and
    // returns false. For components that run over a whole unit.
    bool verifyFor(const char* operation) const;

    // Bytes of the arena in use now, and in use since the process began.
    unsigned getMemoryUsage() const { return MemMgr::getMemoryUsage(); }
    unsigned getTotalMemoryUsage() const { return MemMgr::getTotalMemoryUsage(); }

    // What the unit holds, in creation order (the maps by name).
    const SubprogList& getSubprogs() const { return subprogs; }
    const NameList& getGlobalNames() const { return globalNames; }
    const CallMap& getCallPrototypes() const { return callPrototypes; }
    const SubprogMap& getSubprogPrototypes() const { return subprogPrototypes; }
    const NameMap& getNamePrototypes() const { return namePrototypes; }
    const DeclarationMap& getDeclaredPrototypes() const { return declaredPrototypes; }

private:
    void addFunctionPrototype(SUBPROG* s);
    void addFunctionPrototype(NAME* n);
    bool needsPrototype(const std::string& name) const;
    NAME* addGlobalName(NAME* n);

    bool translatableAsAsm();
    void flattenSubprogs();
    // Checks the unit has passed with nothing able to change it since: only
    // a translation straight from the text, which never hands the unit out,
    // may say so. `verified`: the Verifier; `translatable`: the target's
    // check of what assembly output can translate.
    struct PriorChecks {
        bool verified;
        bool translatable;
    };
    friend class TextTranslation;
    bool decompileWith(std::ostream& code, std::ostream& protos, const OutputOptions& options, bool flat,
                       PriorChecks passed = {false, false});
    bool decompileFor(std::ostream& code, std::ostream& protos, const OutputOptions& options, bool flat,
                      PriorChecks passed);
    void writeUnit(std::ostream& code, std::ostream& protos, const OutputOptions& options);

    // Units constructed and not yet destroyed, in the whole process: the
    // arena is rewound only when the rewinding unit is the only one.
    static unsigned liveUnits;

    bool gcc;
    bool asmMode;
    Target target;
    std::ostream* diagnostics;
    SubprogList subprogs;
    NameList globalNames;
    CallMap callPrototypes;
    SubprogMap subprogPrototypes;
    NameMap namePrototypes;
    DeclarationMap declaredPrototypes;
    // Indexes that give the answers of scanning the lists above.
    NameIndex<std::allocator<char>> nameIndex;
    std::unordered_multiset<std::string> subprogNames;
};

} // namespace ICR

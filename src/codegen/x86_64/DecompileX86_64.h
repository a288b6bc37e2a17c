// The x86-64 assembly emitter: writes a unit as Intel-syntax text for GNU
// as that links with plain gcc into a position-independent program. Each
// subprogram is lowered into machine IR (X86Lowering), allocated and laid
// out by the shared middle (src/codegen), and printed from the template
// table; data goes to its sections with the unit's generated names.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "../../emit/AsmText.h"
#include "../../emit/DecompileBase.h"
#include "X86Lowering.h"
#include "X86Target.h"

namespace ICR {

class DecompileX86_64 : public DecompileBase, private X86LoweringHost {
public:
    DecompileX86_64(std::ostream& out, bool gcc);
    ~DecompileX86_64() override = default;

    ICR_OVERRIDE_ALL_VISITS

    void beginUnit(const ICR_file& unit, bool statementsKnown) override;
    void emitData(NAME* n) override;
    void emitNamePrototype(NAME*) override {}
    void emitSubprogPrototype(SUBPROG*) override {}
    void emitCallPrototype(CALL*) override {}
    void endUnit() override;

    // The first node of `unit` this emitter cannot translate, in subprogram,
    // label and statement order; null when it can translate the whole unit.
    // `reason`, when given, receives what is wrong with it.
    static TreeBase* firstUntranslatableNode(const ICR_file& unit, std::string* reason = nullptr);
    // The same for one subprogram.
    static TreeBase* firstUntranslatableNode(SUBPROG* s, std::string* reason = nullptr);


private:
    // X86LoweringHost
    std::string labelSymbol(LABEL* l) override;
    std::string nameSymbol(NAME* n) override;
    std::string functionSymbol(const std::string& name) override { return symbols.reference(name); }
    bool isLocalFunction(const std::string& name) override { return staticFunctions.count(name) != 0; }
    std::string poolConstant(unsigned long long bits, unsigned bytes) override;
    const FunctionPrototype* prototypeOf(CALL* c) override;

    std::string numbered(GeneratedNames::Kind k, unsigned id) const;
    // The aliases `symbols` made for reserved names, written before the
    // text that uses them.
    void writeAliases();
    void writeAliasesAndText(const std::string& text);

    // Data (X86Data.cpp)
    void writeDataName(NAME* n);
    void writeElement(ExprBase* e, DataType t);
    void writePool();

    X86Target target;
    std::unordered_set<std::string> staticFunctions;
    std::unordered_map<std::string, FunctionPrototype> definedPrototypes;
    std::map<std::pair<unsigned long long, unsigned>, std::string> pool;
    // Functions and external data whose names Intel syntax reserves.
    AsmSymbols symbols;
    unsigned subprogCount = 0;
    unsigned subprogIndex = 0;
};

} // namespace ICR

// Writes a compilation unit as C text: GNU C with label addresses and
// computed gotos when the gcc flag is set, otherwise C that does those two
// things in inline-assembly blocks. Temporaries are "t<id>", labels
// "LAB<id>" (written only where a jump or a label address refers to them),
// data names "nl<id>" (local) or "ng<id>" (global), each prefix lengthened
// when the unit's own names would collide (GeneratedNames). The text uses
// the type names "int64" and "uint64" without declaring them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "../DecompileBase.h"
#include "../../ir/Export.h"
#include "../../ir/PointerSet.h"

namespace ICR {

// Only the public operations are exported from the shared library; the
// emitter's helpers stay inside it.
class DecompileC : public DecompileBase {
public:
    VORNICR_API DecompileC(std::ostream& out, bool gcc);
    // The flavour as `options` choose it.
    VORNICR_API DecompileC(std::ostream& out, const OutputOptions& options);
    VORNICR_API ~DecompileC() override;

    ICR_OVERRIDE_ALL_VISITS

    VORNICR_API void emitData(NAME* n) override;
    VORNICR_API void emitNamePrototype(NAME* n) override;
    VORNICR_API void emitSubprogPrototype(SUBPROG* s) override;
    VORNICR_API void emitCallPrototype(CALL* c) override;
    VORNICR_API void emitDeclaredPrototype(const std::string& name, const FunctionPrototype& p) override;
    // Chooses the made-up names' prefixes; for a unit the Verifier has
    // passed, the statements are walked for called names only when a
    // declared function could collide with a made-up name.
    VORNICR_API void beginUnit(const ICR_file& unit, bool statementsKnown) override;

    // The C text of a type, ending in a blank except "char *"; "" for a
    // value outside DataType.
    VORNICR_API static const char* typeName(int t);
    // The operator of a BINOP or the relation of a CJUMP; "" outside BinopKind.
    VORNICR_API static const char* binopText(int op);
    // The text written before the operand of a UNOP; "" where none is.
    VORNICR_API static const char* unopText(int op);

private:
    // Expressions (DecompileCExpr.cpp).
    void nested(ExprBase* e) { nested(e, e->getNodeType()); }
    void nested(ExprBase* e, NodeType type);
    void wrapped(ExprBase* e) { wrapped(e, e->getNodeType()); }
    void wrapped(ExprBase* e, NodeType type);
    void arithmeticOperand(ExprBase* e);
    std::string wrappedText(ExprBase* e);
    static const ShortText& typeText(int t);
    static const ShortText& binopPiece(int op);
    void tempRef(TEMP* t);
    void cachePrefixes();
    ShortText madeUpText(GeneratedNames::Kind k, unsigned id) const;
    void madeUpName(GeneratedNames::Kind k, unsigned id);
    void tempName(TEMP* t);
    [[gnu::noinline]] void newTempName(TEMP* t);
    void forgetTempNamesOf(SUBPROG* n);
    void labelName(unsigned id) { madeUpName(GeneratedNames::C_LABEL, id); }
    void dataName(NAME* n);
    void staticDataVariable(NAME* n);
    template <class Seq>
    void typeList(const Seq& exprs);
    template <class Seq>
    void exprList(const Seq& exprs);

    // Statements and functions (DecompileC.cpp).
    void lineEnd();
    void labelAddressStore(MOVE* n);
    void computedJump(ExprBase* target);
    void jumpTo(unsigned level, const LABEL* target);
    void declareTemp(TEMP* t);
    void declareLocals(SUBPROG* s, const PointerSet<TEMP>& used);
    void labelHead(LABEL* n, bool named);
    // Whether a label's unnamed head is empty (else it is a line break).
    bool headIsEmpty(const LABEL* n) const {
        return !n->containsStmts() && n != curSubprog->getReturnLabel();
    }
    void writeBody();
    void nameInBody(NAME* n) {
        if (usedInBody) usesInName(n, usedInBody);
    }
    void usesIn(ExprBase* e, PointerSet<TEMP>* used);
    [[gnu::noinline]] void usesInCall(CALL* c, PointerSet<TEMP>* used);
    [[gnu::noinline]] void usesInName(NAME* n, PointerSet<TEMP>* used);

    // Data (DecompileCData.cpp).
    void arrayData(NAME* n);
    void asmLabelTable(NAME* n);
    void stringLiteralData(NAME* n);
    void staticData(NAME* n);
    void externData(NAME* n);
    void externObject(NAME* n);
    void element(ExprBase* e);
    void quoted(const ArenaString& text);

    // The headers already included in this stream.
    std::set<std::string> includedHeaders;
    // While the body of a whole subprogram is written: the temporaries its
    // text has named so far, and where each label's head goes.
    PointerSet<TEMP>* usedInBody = nullptr;
    struct LabelHead {
        size_t at; // in the body's text
        LABEL* label;
    };
    std::vector<LabelHead> labelHeads;
    // Where the body goes first; kept from one subprogram to the next, so
    // that a small body reuses the room of the one before.
    TextSink bodyText{TextSink::Held{}};
    // The labels of the subprogram being written that something refers to;
    // only those are named. The jumps written while jumpsRefer count.
    PointerSet<LABEL> referencedLabels;
    bool jumpsRefer = false;
    // Each made-up prefix as one piece, when it leaves room for an id.
    struct PrefixText {
        ShortText text;
        bool fits = false;
    };
    PrefixText prefixTexts[GeneratedNames::KIND_COUNT];
    // The names of temporaries by id, each with the temporary it was last
    // written for within a body (null: none yet). A temporary found here
    // was marked as used when its name was made, so that it is not marked
    // again on every later reference.
    struct TempNameText {
        ShortText text;
        const TEMP* temp = nullptr;
    };
    std::vector<TempNameText> tempNames;
    // tempNames.size(), kept apart: taken from the vector, it costs a
    // division on every temporary written.
    unsigned tempNameIds = 0;
};

template <class Seq>
void DecompileC::typeList(const Seq& exprs) {
    const char* sep = "";
    for (const auto* e : exprs) {
        indent(0) << sep << typeText(e->getDataType());
        sep = ", ";
    }
}

template <class Seq>
void DecompileC::exprList(const Seq& exprs) {
    const char* sep = "";
    for (ExprBase* e : exprs) {
        indent(0) << sep;
        nested(e);
        sep = ", ";
    }
}

} // namespace ICR

// The x86 assembly emitter: writes each subprogram of a unit as 32-bit
// Intel-syntax text for the GNU assembler. Every value lives in a stack slot
// of its frame; registers hold values only while a statement needs them, and
// temporaries stay cached in them across the statements of one label while
// the cached copy is still valid. A computed value that waits while its
// sibling operand is evaluated may be spilled to the frame when the sibling
// needs its register, and comes back before the two are combined.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../DecompileBase.h"
#include "../../ir/Export.h"

namespace ICR {

class ICR_file;
class AsmSymbols;

// Only the public operations are exported from the shared library; the
// emitter's helpers stay inside it.
class DecompileASM : public DecompileBase {
public:
    // The register model (register codes, width classes) and what the
    // emitter records on each expression node are internal (AsmModel.h).
    enum RegCode : unsigned;
    enum WidthClass : unsigned;
    class ExprAnnotation;
    class Operand;
    struct LabelText;
    static constexpr unsigned REG_CODES = 64;
    static constexpr unsigned HOLDER_SLOTS = 20;

    VORNICR_API DecompileASM(std::ostream& out, bool gcc);
    // For the options' target, which must be TARGET_I386 (see
    // firstUntranslatableNode for what else the unit must meet).
    VORNICR_API DecompileASM(std::ostream& out, const OutputOptions& options);
    VORNICR_API ~DecompileASM() override;

    ICR_OVERRIDE_ALL_VISITS

    VORNICR_API void emitData(NAME* n) override;
    void emitNamePrototype(NAME*) override {}
    void emitSubprogPrototype(SUBPROG*) override {}
    void emitCallPrototype(CALL*) override {}
    VORNICR_API void endUnit() override;

    // The first node of `unit` that this emitter cannot translate (a value
    // of a 64-bit or floating data type, which 32-bit integer code has no
    // registers for), in subprogram, label and statement order; null when
    // the whole unit can be emitted. `reason`, when given, receives a short
    // description of the problem.
    VORNICR_API static TreeBase* firstUntranslatableNode(const ICR_file& unit, std::string* reason = nullptr);
    // The same for one subprogram.
    VORNICR_API static TreeBase* firstUntranslatableNode(const ICR_file& unit, SUBPROG* s,
                                                         std::string* reason = nullptr);
    // False when `s` certainly holds nothing the above would name, judged
    // without a walk from the data types of its expressions and those of the
    // declared prototypes its calls follow (bit 1 << type).
    static bool mayRefuse(SUBPROG* s, uint64_t exprTypes, uint64_t declaredPrototypeTypes);

    // The cast a conversion operator stands for.
    enum Conversion { NOT_A_CONVERSION, KEEP, TO_UCHAR, TO_SCHAR, TO_INT, TO_UINT };
    static Conversion conversionOf(UnopKind op);
    // An 8-bit value in storage, read as a byte (an operator's result never is).
    static bool isNarrow(ExprBase* e);
    // Whether C computes with the value as unsigned (after promotion).
    static bool holdsUnsigned(ExprBase* e);

    // Register model, for the emitter's own tests (AsmModel.h).
    static inline std::string_view regName(unsigned r, bool indirect);
    static inline unsigned regOfWidth(unsigned r, WidthClass w);
    static inline bool inClass(unsigned r, WidthClass w);
    static std::string_view ptrPrefix(ExprBase* e);
    static unsigned slotSize(ExprBase* e);
    static std::string dataDirective(DataType t);
    bool isRegBusy(unsigned r) const { return r < REG_CODES && (regBusy >> r & 1); }
    ExprBase* holderAt(unsigned slot) const { return holders[slot]; }
    // Asked for every operand: defined inline beside ExprAnnotation.
    static ExprAnnotation* annotationOf(TreeBase* n);

private:
    // ---- registers (AsmRegisters.cpp)
    inline void setRegBusy(unsigned r, bool busy);
    bool busy(unsigned r) const { return regBusy >> r & 1; }
    void evictSlot(unsigned slot);
    inline void evictOverlapping(unsigned r);
    inline void freeRegister(unsigned r);
    inline unsigned claimRegister(unsigned r);
    void resetRegisters();
    unsigned allocFrom(unsigned first, unsigned last, WidthClass w);
    unsigned allocByteRegister();
    unsigned allocDwordRegister();
    unsigned allocQwordRegister();
    unsigned allocRegisterFor(ExprBase* e);
    unsigned stealRegister(WidthClass w);
    unsigned heldFamilies() const;
    inline void bindRegister(ExprBase* e, unsigned r, bool indirect);
    inline void bindRegister(ExprBase* e, ExprAnnotation* a, unsigned r, bool indirect);
    void bindToSlot(ExprBase* e, ExprAnnotation* a, unsigned r, bool indirect);
    inline void placeHolder(unsigned slot, ExprBase* e, ExprAnnotation* a);
    void forget(ExprBase* e);
    inline void releaseAfterStatement(StmtBase* s);
    void releaseAnnotated(TreeAnnotation* facts);
    void releaseScratch(unsigned r);

    // ---- spilling (AsmSpill.cpp)
    // Keeps a computed value parked while the guard lives: meanwhile its
    // register may be spilled, and it is back in a register afterwards.
    class WaitingValue {
    public:
        // Defined beside the waiting values' bookkeeping (AsmModel.h).
        inline WaitingValue(DecompileASM& emitter, ExprBase* value);
        inline ~WaitingValue();
        WaitingValue(const WaitingValue&) = delete;
        WaitingValue& operator=(const WaitingValue&) = delete;

    private:
        DecompileASM& emitter;
        ExprBase* value;
        ExprAnnotation* annotation;
    };
    inline void acceptWhileWaiting(ExprBase* next, ExprBase* waiting);
    inline ExprAnnotation* acceptWhileWaiting(ExprBase* next, ExprBase* waiting, ExprAnnotation* waitingAnnotation);
    ExprAnnotation* acceptParked(ExprBase* next, ExprBase* waiting);
    inline ExprAnnotation* park(ExprBase* e);
    inline void unpark(ExprBase* e, ExprAnnotation* a);
    bool spillParked(WidthClass w);
    bool spillable(unsigned family) const;
    static bool isWaiting(ExprAnnotation* a);
    void spillHolder(unsigned slot);
    void reload(ExprBase* e);
    inline void releaseOperand(ExprBase* e, unsigned keep);
    inline void releaseOperand(ExprBase* e, ExprAnnotation* a, unsigned keep);
    void releaseHeld(ExprBase* e, ExprAnnotation* a, unsigned keep);

    // ---- operands (AsmOperands.cpp)
    inline ExprAnnotation* ensureAnnotation(ExprBase* e);
    inline ExprAnnotation* ensureAnnotation(ExprBase* e, NodeType kind);
    static inline ExprAnnotation* annotationUnlessConst(ExprBase* e);
    static ExprAnnotation* newAnnotation(ExprBase* e);
    static ExprAnnotation* newAnnotation(ExprBase* e, NodeType kind);
    inline void visitOperand(ExprBase* e);
    inline ExprAnnotation* visitedOperand(ExprBase* e);
    const ArenaString& constText(CONST* c, ExprAnnotation* a);
    Operand operandText(ExprBase* e, bool useReg);
    Operand operandText(ExprBase* e, ExprAnnotation* a, bool useReg);
    Operand byteOperandText(ExprBase* e);
    Operand immediate(CONST* c, WidthClass w);
    unsigned loadToRegister(ExprBase* e, bool claim);
    unsigned loadToRegister(ExprBase* e, ExprAnnotation* a);
    unsigned bufferAddress(BUF_TEMP* b);
    unsigned valueRegister(ExprBase* e);
    unsigned ownedValueRegister(ExprBase* e);
    bool sharedWithOtherValues(unsigned r, ExprBase* self, ExprBase* other = nullptr) const;
    Operand sourceText(ExprBase* s, WidthClass w, bool memoryAllowed);
    Operand rightOperand32(ExprBase* right, bool immediateAllowed);
    std::string extendMnemonic(ExprBase* e);
    inline void writeNodeComment(TreeBase* n);
    // One instruction line at the current indentation, its parts written
    // one after the other: no text is built to be copied again (AsmModel.h).
    template <class... Parts>
    void line(const Parts&... parts);

    // ---- frame, labels, calls (AsmFrame.cpp)
    void writeSlotDefinition(TEMP* t);
    std::string tempSymbol(TEMP* t) const;
    unsigned layoutSlots(SUBPROG* s);
    template <class Uses>
    unsigned layoutSlots(SUBPROG* s, Uses uses);
    void writePrologue(unsigned localBytes);
    void writeEpilogue();
    LabelText labelText(LABEL* l) const;
    std::string labelSymbol(unsigned id, unsigned subprogIndex) const;
    void emitAlloca(CALL* c);
    const std::string& calleeSymbol(std::string_view name);
    void emitArgument(ExprBase* a, DataType param, unsigned staging, unsigned& off);
    void endCall(CALL* c);

    // ---- expressions (AsmExpressions.cpp, AsmBinops.cpp)
    unsigned emitBinop(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitAddLike(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitMul(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitDivMod(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitShift(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitLogical(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitRelational(BinopKind op, ExprBase* left, ExprBase* right);
    unsigned emitUnary(UNOP* u);
    void overwritten(unsigned r);
    void truthValue(unsigned r, const char* condition);
    static bool heldInFamily(ExprBase* e, unsigned r);
    static const char* conditionCode(BinopKind rel, bool isUnsigned);
    static bool isUnsignedComparison(ExprBase* l, ExprBase* r);
    struct IndexedAddress;
    static bool isIndexed(ExprBase* e);
    bool prepareIndexedOperands(MEM* m, IndexedAddress& a);
    unsigned loadIndexed(MEM* m);
    void storeIndexed(MEM* m, const std::string& source, bool sourceIsRegister);
    static std::string narrowKeyword(ExprBase* e);
    unsigned loadIndexedFresh(MEM* m);
    void visitMemOperand(MEM* m);
    void releaseIndexedParts(MEM* m, const IndexedAddress& a, unsigned keep);
    std::string loadMnemonic(ExprBase* e, unsigned target);

    // ---- statements (AsmStatements.cpp)
    void moveTempFromTemp(TEMP* d, TEMP* s);
    void moveTempFromMem(TEMP* d, MEM* s);
    void moveMemFromTemp(MEM* d, TEMP* s);
    void moveMemFromMem(MEM* d, MEM* s);
    void moveGeneral(ExprBase* d, ExprBase* s);
    void prepareJumpOperands(CJUMP* c);
    bool compareOperands(CJUMP* c);

    // ---- data (AsmData.cpp)
    void nameTexts(NAME* n, unsigned subprogIndex);
    std::string nameSymbol(NAME* n);
    void writeElement(ExprBase* e, DataType t);
    void emitLocalData(SUBPROG* s);

    unsigned maxArgBytes = 0;
    ExprBase* holders[HOLDER_SLOTS] = {};
    ExprAnnotation* holderAnn[HOLDER_SLOTS] = {}; // the holders' annotations, without a type check per look
    // Bit i: slot i holds a node. The walks over the holders, one or more
    // per step of a statement, visit just these, lowest first.
    uint32_t takenSlots = 0;
    static constexpr uint32_t ALL_SLOTS = (uint32_t(1) << HOLDER_SLOTS) - 1;

    uint64_t regBusy = 0; // bit r: register code r is reserved for the statement
    // Values computed and waiting for a sibling operand, innermost last; the
    // one at depth k spills to the k-th spill slot below the locals.
    std::vector<ExprBase*> parked;
    size_t spillCursor = 0; // the waiting values below it hold no register
    unsigned spillBase = 0;  // bytes below ebp that the locals take
    unsigned spillSlots = 0; // spill slots the current subprogram needs
    // A subprogram's body, written aside before its prologue (whose frame
    // size depends on the spill slots the body turns out to need); kept
    // from one subprogram to the next so that its room is reused.
    TextSink body{TextSink::Held()};
    // Which subprogram of the unit is being written: the first keeps the
    // plain label and local data names, later ones add this number so that
    // symbols stay unique within the unit.
    unsigned subprogCount = 0;
    unsigned subprogIndex = 0;
    std::string labelSuffix; // what labelSymbol adds for subprogIndex
    // Functions and external data whose names Intel syntax reserves.
    std::unique_ptr<AsmSymbols> symbols;
    // The operand text of every function called by name so far.
    std::unordered_map<std::string, std::string> calleeSymbols;
};

} // namespace ICR

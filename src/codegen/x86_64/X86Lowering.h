// Instruction selection for x86-64: turns one flattened subprogram into a
// machine function over virtual registers. Every value is computed as the
// C text computes it (8-bit values promoted to int, the usual arithmetic
// conversions, wrapping signed arithmetic, pointers as byte addresses);
// a MOVE converts to its destination's type as C's assignment does.
//
// Values in registers: an 8-bit value is kept zero- or sign-extended to 32
// bits as its type says, a 32-bit value in the low half, a 64-bit value or
// pointer in the whole register, FLOAT and DOUBLE in the low lanes of an
// xmm register.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "../../ir/FunctionPrototype.h"
#include "../../ir/SUBPROG.h"
#include "../../ir/TypeFacts.h"
#include "../MachineIR.h"
#include "X86Target.h"

namespace ICR {

// What the lowering asks of the emitter that writes the unit: symbols of
// labels and data, constants in the read-only pool, the prototype a call
// follows.
class X86LoweringHost {
public:
    virtual ~X86LoweringHost() = default;
    virtual std::string labelSymbol(LABEL* l) = 0;
    // The symbol of a data name, of a function, of an external object.
    virtual std::string nameSymbol(NAME* n) = 0;
    // The symbol a call of the function `name` uses.
    virtual std::string functionSymbol(const std::string& name) = 0;
    // Whether a function name is defined by this unit as a static function.
    virtual bool isLocalFunction(const std::string& name) = 0;
    // A pool entry holding `bits` (`bytes` of them, 4 or 8; 16 repeats an
    // 8-byte mask with zeros, aligned for a packed operand).
    virtual std::string poolConstant(unsigned long long bits, unsigned bytes) = 0;
    // The prototype of the function `c` calls by name: declared, or that of
    // a subprogram of the unit; null when neither.
    virtual const FunctionPrototype* prototypeOf(CALL* c) = 0;
};

// The width a value of the type has in a register: 8-bit values compute as
// int; a pointer is eight bytes. A table: nearly every operand asks.
inline unsigned registerWidth(DataType t) {
    static constexpr uint8_t WIDTHS[DATATYPE_COUNT] = {4, 4, 8, 4, 4, 8, 4, 8, 8, 4};
    return static_cast<unsigned>(t) < DATATYPE_COUNT ? WIDTHS[t] : 4;
}

class X86Lowering {
public:
    X86Lowering(MachineFunction& f, X86LoweringHost& host, unsigned subprogIndex);
    void lowerSubprog(SUBPROG* s, const std::vector<LABEL*>& order);

    // A value: a virtual register or an immediate, of the C type it has.
    // Sixteen bytes, so that it is passed and returned in registers; its
    // operand is made where an instruction takes it (operand()).
    struct Val {
        long long value; // the immediate, or the register
        DataType type;
        bool imm;
    };
    // How a comparison's outcome is read from the flags: one condition, or
    // (floating equality) a condition that must hold with parity clear, or
    // (floating inequality) one that holds or parity set.
    struct Test {
        X86Cond cc;
        enum Shape { SINGLE, AND_NOT_PARITY, OR_PARITY } shape;
    };

private:
    // ---- blocks and instructions (X86Lowering.cpp)
    int newBlock(std::string label);
    int internalBlock();
    void startBlock(int b);
    void finishBlock();
    const MachineInstr* lastInstr() const;
    // Inline: at each call the operands are known (their count too), and
    // the instruction is written in place with no loop over them. The
    // braced list keeps its operands' code in the order written.
    template <size_t N>
    MachineInstr& emit(int op, const MachineOperand (&ops)[N]) {
        static_assert(N <= MAX_OPERANDS, "more operands than an instruction holds");
        // Written in its place, each field once (the operands were made
        // before, with any instructions they needed).
        MachineInstr& m = pending.add();
        m.op = static_cast<uint16_t>(op);
        m.count = static_cast<uint8_t>(N);
        m.implicit = -1;
        m.ops[0] = ops[0];
        if constexpr (N > 1) m.ops[1] = ops[1];
        else m.ops[1] = MachineOperand();
        return m;
    }
    MachineInstr& emit(int op) {
        MachineInstr& m = pending.add();
        m = MachineInstr();
        m.op = static_cast<uint16_t>(op);
        return m;
    }
    void jumpToLabel(int op, LABEL* l);
    void jumpToBlock(int op, int block);
    void patchLabelJumps();
    // In line: nearly every instruction made writes a fresh register.
    int newReg(DataType t) { return f.newVreg(t == FLOAT || t == DOUBLE ? FPR_CLASS : GPR_CLASS); }
    MachineOperand reg(int r, DataType t) const { return MachineOperand::regOp(r, registerWidth(t)); }
    static Val regVal(int r, DataType t) { return {r, t, false}; }
    static Val immVal(long long v, DataType t) { return {v, t, true}; }
    // The operand a value stands as: its register at its type's width, or
    // the immediate.
    MachineOperand operand(const Val& v) const {
        return v.imm ? MachineOperand::imm(v.value) : reg(static_cast<int>(v.value), v.type);
    }

    // ---- statements (X86LowerStmt.cpp)
    void lowerEntry(SUBPROG* s);
    void lowerLabel(LABEL* l, size_t position);
    void lowerStmt(StmtBase* s);
    [[gnu::noinline]] void lowerSeq(StmtBase* s);
    void lowerMove(ExprBase* dst, ExprBase* src);
    // In line for a value in a register of an integer destination, what
    // most MOVEs assign.
    void assign(int r, DataType t, const Val& v) {
        if (!v.imm && t != FLOAT && t != DOUBLE) {
            emit(X_MOV, {reg(r, t), operand(v).withWidth(registerWidth(t))});
            return;
        }
        assignOther(r, t, v);
    }
    void assignOther(int r, DataType t, const Val& v);
    bool updateInPlace(TEMP* dst, BINOP* src);
    void lowerJump(JUMP* j);
    void lowerCJump(CJUMP* c);
    void lowerReturn(SUBPROG* s);
    void branch(const Test& t, LABEL* ifTrue, LABEL* ifFalse);
    void store(const MachineOperand& mem, const Val& v);

    // ---- values (X86LowerExpr.cpp)
    Val valueOf(ExprBase* e) { return valueOf(e, e->getNodeType()); }
    Val valueOf(ExprBase* e, NodeType n);
    // In line for a temporary, the operand most statements have; a
    // constant, the next most, goes straight to its value.
    Val operandOf(ExprBase* e) {
        NodeType n = e->getNodeType();
        if (n == NODE_TEMP) return regVal(tempReg(static_cast<TEMP*>(e)), e->getDataType());
        if (n == NODE_CONST) return constant(static_cast<CONST*>(e));
        return operandOf(e, n);
    }
    Val operandOf(ExprBase* e, NodeType n);
    // In line for an integer constant, the kind nearly every one is.
    Val constant(CONST* c) {
        DataType t = c->getDataType();
        if (t == FLOAT || t == DOUBLE || t == POINTER) return otherConstant(c);
        return immVal(integerInType(c->getIValue(), t), t);
    }
    Val otherConstant(CONST* c);
    Val load(const MachineOperand& mem, DataType t);
    // `into`: the temporary a MOVE assigns when the operator is its whole
    // source (only that operator is offered it, so no operand's own
    // operator computes into it): an integer operation of the temporary's
    // type computes there instead of into a fresh register copied over
    // after. Its type VOID: none.
    Val lowerBinop(BINOP* b, const Val& into = {0, VOID, false});
    Val lowerUnop(UNOP* u);
    Val arithmetic(BinopKind op, Val l, Val r, DataType t, const Val& into);
    static int integerOperation(BinopKind op);
    Val floatArithmetic(BinopKind op, Val l, Val r, DataType t);
    Val divide(BinopKind op, Val l, Val r, DataType t);
    Val shift(BinopKind op, Val l, Val r);
    Val pointerArithmetic(BinopKind op, Val l, Val r);
    Val logical(BinopKind op, Val l, ExprBase* right);
    Val relation(BinopKind op, Val l, Val r);
    Val truthValue(const Test& t);
    Test compare(BinopKind op, Val l, Val r);
    Test truthTest(const Val& v);
    Val negate(Val v);
    Val absolute(Val v);
    // In line, as the copies after it: nearly every value is in a register already,
    // of the type wanted.
    int inReg(const Val& v) { return v.imm ? copyOf(v) : static_cast<int>(v.value); }
    // A fresh register holding the value, for an operation that overwrites
    // its first operand.
    int copyOf(const Val& v) {
        int r = newReg(v.type == VOID ? INT_S : v.type);
        copyInto(r, v);
        return r;
    }
    // In line for a value in an integer register, what nearly every
    // operation copies first.
    void copyInto(int r, const Val& v) {
        if (!v.imm && v.type != VOID && v.type != FLOAT && v.type != DOUBLE) {
            emit(X_MOV, {reg(r, v.type), reg(static_cast<int>(v.value), v.type)});
            return;
        }
        copyOtherInto(r, v);
    }
    void copyOtherInto(int r, const Val& v);
    MachineOperand source(const Val& v) { return v.imm ? immediateSource(v) : operand(v); }
    MachineOperand immediateSource(const Val& v);
    int floatZero(DataType t);

    // ---- conversions (X86Convert.cpp)
    Val convert(Val v, DataType to) { return v.type == to ? v : convertType(v, to); }
    Val convertType(Val v, DataType to);
    Val toInteger(Val v, DataType to);
    Val toFloating(Val v, DataType to);
    Val floatToUint64(Val v);
    Val uint64ToFloat(Val v, DataType to);

    // ---- addresses and names (X86Address.cpp)
    MachineOperand address(ExprBase* a, DataType t);
    bool foldAddress(ExprBase* a, MachineOperand& m);
    MachineOperand symbolMem(const std::string& text, DataType t);
    MachineOperand nameLocation(NAME* n, DataType t);
    Val nameValue(NAME* n);
    Val gotEntry(const std::string& symbol);

    // ---- calls (X86LowerCall.cpp)
    Val lowerCall(CALL* c);
    // A function called by name: its prototype (null when none) and the
    // entry of its symbol (-1 until a call needs it).
    struct Callee {
        bool known = false;
        std::string name;
        const FunctionPrototype* proto = nullptr;
        int symbol = -1;
    };
    Callee& calleeOf(CALL* c);
    int calleeSymbol(const char* name);
    Val lowerAlloca(CALL* c);

    MachineFunction& f;
    X86LoweringHost& host;
    unsigned subprogIndex;
    SUBPROG* subprog = nullptr;
    int cur = 0;
    // The instructions of block `cur` so far, written in place past its
    // list (room taken from the function's store, doubled when full) and
    // joined to it when another block starts: each instruction is written
    // once, where it stays.
    class PendingInstrs {
    public:
        explicit PendingInstrs(MachineFunction& f) : f(f) {}
        // Starts on block `b`, closing the one before.
        void open(size_t b) {
            close();
            block = b;
        }
        void close() {
            if (limit != first) f.keep(block, size(), static_cast<size_t>(limit - first));
            first = next = limit = nullptr;
        }
        // Kept as pointers, the next place and the end of the room: an
        // instruction's place is then one step on, with no multiplication
        // by its size.
        MachineInstr& add() {
            if (next == limit) grow();
            return *next++;
        }
        void push_back(const MachineInstr& m) { add() = m; }
        size_t size() const { return static_cast<size_t>(next - first); }
        bool empty() const { return next == first; }
        MachineInstr& operator[](size_t k) { return first[k]; }
        const MachineInstr& back() const { return next[-1]; }

    private:
        void grow() {
            size_t used = size(), capacity = static_cast<size_t>(limit - first);
            size_t more = capacity > MIN_ROOM ? capacity : MIN_ROOM;
            first = f.widen(block, capacity, more);
            next = first + used;
            limit = first + capacity + more;
        }
        static constexpr size_t MIN_ROOM = 64;
        MachineFunction& f;
        size_t block = 0;
        MachineInstr* first = nullptr;
        MachineInstr* next = nullptr;  // where the next instruction goes
        MachineInstr* limit = nullptr; // the end of the room taken
    };
    PendingInstrs pending;
    unsigned internalCount = 0;
    std::unordered_map<TEMP*, int> tempRegs;
    // The registers of TEMPs looked up lately, by their address: nearly
    // every lookup of a statement's operands ends here, sparing the map.
    struct TempCacheEntry {
        TEMP* temp = nullptr;
        int reg = -1;
    };
    static constexpr size_t TEMP_CACHE_SIZE = 256;
    TempCacheEntry tempCache[TEMP_CACHE_SIZE];
    std::unordered_map<TEMP*, int> bufferSlots;
    // The block of each label laid out: open addressing in a table of at
    // least twice as many entries as labels, made once per function, where
    // a map of nodes would allocate one per label.
    class LabelBlocks {
    public:
        void reserve(size_t labels);
        void set(LABEL* l, int block) {
            if (2 * (count + 1) > slots.size()) grow();
            Slot& s = slots[slotOf(l)];
            if (!s.label) ++count;
            s = {l, block};
        }
        // -1 when `l` is not laid out.
        int find(LABEL* l) const {
            if (slots.empty()) return -1;
            const Slot& s = slots[slotOf(l)];
            return s.label ? s.block : -1;
        }

    private:
        struct Slot {
            LABEL* label = nullptr;
            int block = -1;
        };
        size_t slotOf(const LABEL* l) const {
            size_t mask = slots.size() - 1;
            size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(l) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
            while (slots[i].label && slots[i].label != l) i = (i + 1) & mask;
            return i;
        }
        void grow();
        std::vector<Slot> slots;
        size_t count = 0;
    };
    LabelBlocks labelBlocks;
    std::unordered_map<std::string, int> calleeSymbols;
    static constexpr size_t RECENT_CALLEES = 4;
    Callee recentCallees[RECENT_CALLEES];
    size_t nextCallee = 0; // the entry the next new callee replaces
    // An argument of a call being lowered: its value and where it goes (an
    // argument register, or -1 and its slot among the stack arguments).
    struct CallArgument {
        Val value;
        int reg;
        int stack;
    };
    std::vector<CallArgument> callArguments;
    // Jumps and label addresses whose block was not known when written.
    struct LabelFixup {
        int block;
        size_t instr;
        LABEL* label;
    };
    std::vector<LabelFixup> fixups;
    std::vector<LABEL*> layout;
    std::vector<int> layoutBlocks; // the block made for each label laid out
    size_t layoutIndex = 0;

    // In line: nearly every operand of every statement asks, and the cache
    // answers most.
    int tempReg(TEMP* t) {
        TempCacheEntry& cached = tempCache[(reinterpret_cast<uintptr_t>(t) >> 4) % TEMP_CACHE_SIZE];
        if (cached.temp == t) return cached.reg;
        return tempRegMissed(t, cached);
    }
    int tempRegMissed(TEMP* t, TempCacheEntry& cached);
};

} // namespace ICR

// The machine IR every target lowers into and the shared middle works on: per
// subprogram, a list of blocks (one per IR label, plus the blocks a lowering
// makes for a branch inside one node), each a list of instructions over
// virtual registers. An instruction names a row of its target's template
// table; the row says which operands it reads and writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ReusedStorage.h"

namespace ICR {

// A register holds integers and addresses, or floating values.
enum RegClass : uint8_t { GPR_CLASS = 0, FPR_CLASS = 1 };
constexpr int REG_CLASS_COUNT = 2;

// Register numbers below FIRST_VIRTUAL are the target's physical registers
// (so a mask of 64 bits describes any set of them); the rest are virtual.
constexpr int FIRST_VIRTUAL = 64;
using RegMask = uint64_t;
inline RegMask regBit(int r) { return RegMask(1) << r; }

// Where a MEM operand's address is relative to, besides its registers.
enum FrameBase : int8_t {
    NO_FRAME_BASE = 0,
    FRAME_SLOT,    // `slot`: a frame slot below the saved registers
    ALLOCA_AREA,   // the bottom of the alloca'd area, above the outgoing arguments
};

// 24 bytes: a subprogram holds several instructions per statement, and
// every step of the middle walks them all.
struct MachineOperand {
    enum Kind : uint8_t { NONE, REG, IMM, MEM, SYMBOL, BLOCK };
    Kind kind = NONE;
    uint8_t width = 0;  // bytes the instruction reads or writes through it (REG, MEM)
    uint8_t scale = 1;  // MEM: factor of the index register
    FrameBase frame = NO_FRAME_BASE;
    int reg = -1;       // REG: the register; MEM: the base register or -1
    int index = -1;     // MEM: the index register or -1
    // MEM, SYMBOL: entry of the function's symbol table or -1; BLOCK: the
    // block; a MEM with FRAME_SLOT has no symbol, and this is its slot
    // (through setSlot and slot()).
    int symbol = -1;
    long long value = 0; // IMM: the value; MEM: the displacement

    static MachineOperand regOp(int r, unsigned width) {
        MachineOperand o;
        o.kind = REG;
        o.reg = r;
        o.width = static_cast<uint8_t>(width);
        return o;
    }
    static MachineOperand imm(long long v) {
        MachineOperand o;
        o.kind = IMM;
        o.value = v;
        return o;
    }
    static MachineOperand block(int b) {
        MachineOperand o;
        o.kind = BLOCK;
        o.symbol = b;
        return o;
    }
    static MachineOperand symbolOp(int s) {
        MachineOperand o;
        o.kind = SYMBOL;
        o.symbol = s;
        return o;
    }
    bool isReg() const { return kind == REG; }
    bool isVirtual() const { return kind == REG && reg >= FIRST_VIRTUAL; }
    // A MEM operand relative to frame slot `s`.
    void setSlot(int s) {
        frame = FRAME_SLOT;
        symbol = s;
    }
    int slot() const { return frame == FRAME_SLOT ? symbol : -1; }
    bool hasSymbol() const { return frame != FRAME_SLOT && symbol >= 0; }
    MachineOperand withWidth(unsigned w) const {
        MachineOperand o = *this;
        o.width = static_cast<uint8_t>(w);
        return o;
    }
};

// Two operands are all that a two-address machine's instructions take
// (x86-64's own three-operand forms are not used); each more would cost
// every instruction of every function 24 bytes.
constexpr int MAX_OPERANDS = 2;

// 56 bytes. The physical registers that only a few instructions read or
// write besides their operands and template (a call's argument and
// clobbered registers, the entry's parameters) live in a table of the
// function.
struct MachineInstr {
    uint16_t op = 0; // row of the target's template table
    uint8_t count = 0;
    int implicit = -1; // entry of MachineFunction::implicitRegs, or -1
    MachineOperand ops[MAX_OPERANDS];
};

static_assert(std::is_trivially_copyable_v<MachineInstr> && std::is_trivially_destructible_v<MachineInstr>,
              "instructions are kept as plain data (InstrStore)");

// Physical registers an instruction reads or writes besides its operands.
struct ImplicitRegs {
    RegMask uses = 0;
    RegMask defs = 0;
};

// A block's instructions: a run in its function's InstrStore.
class InstrList {
public:
    MachineInstr* begin() { return first; }
    MachineInstr* end() { return first + count; }
    const MachineInstr* begin() const { return first; }
    const MachineInstr* end() const { return first + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    MachineInstr& operator[](size_t k) { return first[k]; }
    const MachineInstr& operator[](size_t k) const { return first[k]; }
    const MachineInstr& back() const { return first[count - 1]; }

private:
    friend class MachineFunction;
    MachineInstr* first = nullptr;
    size_t count = 0;
};

struct MachineBlock {
    std::string label;        // its symbol in the output
    InstrList instrs;         // through MachineFunction::append and setInstrs
};

// Where the instructions of a function's blocks live: runs in chunks that
// are kept from one function to the next (ReusedStorage.h) and rewound,
// so a block costs no allocation of its own and a later function writes
// into warm pages. Chunks past KEEP_BYTES are freed when it is rewound.
class InstrStore {
public:
    InstrStore() = default;
    InstrStore(const InstrStore&) = delete;
    InstrStore& operator=(const InstrStore&) = delete;
    ~InstrStore();

    // A run of `count + more` instructions whose first `count` are those
    // at `run`: the same run when it can grow in place, else a copy.
    MachineInstr* grow(MachineInstr* run, size_t count, size_t more);
    // The `count` instructions at `run` are not needed: when they are the
    // last taken, the next run may take their room.
    void giveBack(MachineInstr* run, size_t count);
    size_t heldBytes() const;
    void clear();

private:
    struct Chunk {
        MachineInstr* data;
        size_t capacity;
    };
    static constexpr size_t CHUNK_INSTRS = size_t(1) << 14;
    std::vector<Chunk> chunks;
    size_t current = 0; // the chunk runs are taken from
    size_t used = 0;    // instructions of it taken
};

// How an operand is read or written by its template (USE_DEF: both).
enum OperandRole : uint8_t { ROLE_USE = 1, ROLE_DEF = 2, ROLE_USE_DEF = 3 };

// Flags of a template row that the middle needs to know.
enum InstrFlags : uint8_t {
    FLAG_NONE = 0,
    FLAG_JUMP = 1,      // unconditional: no fall-through
    FLAG_BRANCH = 2,    // conditional: its BLOCK operand or the next block
    FLAG_COMPUTED = 4,  // jumps to a computed address: any block whose address was taken
    FLAG_RETURN = 8,    // leaves the function: the target writes its epilogue
    FLAG_MOVE = 16,     // a plain copy of its second operand into its first
};

struct InstrTemplate {
    const char* text;    // "add {0}, {1}": {k} is operand k
    uint8_t roles[MAX_OPERANDS];
    uint8_t flags;
    RegMask implicitUses;
    RegMask implicitDefs;
    // Bit k: register operand k may be a memory operand of the same width
    // instead (one per instruction), so spill code can read or write a
    // spilled value in place rather than through a scratch register.
    uint8_t memory = 0;
};

// One frame slot: a stack buffer, a spilled value, a staging place.
struct FrameSlot {
    unsigned size;
    unsigned align;
};

class MachineFunction {
public:
    MachineFunction() = default;
    MachineFunction(const MachineFunction&) = delete;
    MachineFunction& operator=(const MachineFunction&) = delete;

    std::string name;
    std::vector<MachineBlock> blocks;
    std::vector<RegClass> vregClass;   // indexed by register - FIRST_VIRTUAL
    std::vector<std::string> symbols;  // texts of SYMBOL and symbolic MEM operands
    std::vector<FrameSlot> slots;
    std::vector<int> addressTaken;     // blocks a computed jump may reach
    std::vector<ImplicitRegs> implicitRegs;
    unsigned outgoingBytes = 0;        // stack arguments of the largest call
    bool hasCalls = false;
    unsigned classesUsed = 0;          // bit c: some virtual register has class c

    int newVreg(RegClass c) {
        vregClass.push_back(c);
        classesUsed |= 1u << c;
        return FIRST_VIRTUAL + static_cast<int>(vregClass.size()) - 1;
    }
    void setImplicit(MachineInstr& m, RegMask uses, RegMask defs) {
        if (m.implicit < 0) {
            m.implicit = static_cast<int>(implicitRegs.size());
            implicitRegs.push_back({});
        }
        implicitRegs[m.implicit] = {uses, defs};
    }
    ImplicitRegs implicitOf(const MachineInstr& m) const {
        return m.implicit < 0 ? ImplicitRegs() : implicitRegs[m.implicit];
    }
    // Appends `count` instructions to block `b`'s list and returns the
    // first of them in their place.
    MachineInstr* append(size_t b, const MachineInstr* instrs, size_t count) {
        InstrList& list = blocks[b].instrs;
        list.first = store->grow(list.first, list.count, count);
        MachineInstr* placed = list.first + list.count;
        // Plain data (see the assertion above): one copy of the bytes, where
        // the element-wise copy would take the steps of a constructor.
        if (count > 0) std::memcpy(static_cast<void*>(placed), instrs, count * sizeof(MachineInstr));
        list.count += count;
        return placed;
    }
    MachineInstr& append(size_t b, const MachineInstr& m) { return *append(b, &m, 1); }
    // For a lowering that writes a block's instructions in place: room for
    // `more` of them past block `b`'s list and the `room` taken there
    // before, which moves with the list when it cannot grow where it is.
    // The start of the room.
    MachineInstr* widen(size_t b, size_t room, size_t more) {
        InstrList& list = blocks[b].instrs;
        list.first = store->grow(list.first, list.count + room, more);
        return list.first + list.count;
    }
    // The first `used` of the `room` taken past block `b`'s list join it;
    // the rest goes back to the store.
    void keep(size_t b, size_t used, size_t room) {
        InstrList& list = blocks[b].instrs;
        if (room > used) store->giveBack(list.first + list.count + used, room - used);
        list.count += used;
    }
    // Replaces block `b`'s list.
    void setInstrs(size_t b, const MachineInstr* instrs, size_t count) {
        blocks[b].instrs = InstrList();
        append(b, instrs, count);
    }
    int vregCount() const { return static_cast<int>(vregClass.size()); }
    RegClass classOf(int vreg) const { return vregClass[vreg - FIRST_VIRTUAL]; }
    int newSlot(unsigned size, unsigned align) {
        slots.push_back({size, align});
        return static_cast<int>(slots.size()) - 1;
    }
    // The entry for `text`; a text used again gets its first entry.
    int symbol(const std::string& text) {
        auto found = symbolIndex.find(text);
        if (found != symbolIndex.end()) return found->second;
        symbols.push_back(text);
        int index = static_cast<int>(symbols.size()) - 1;
        symbolIndex.emplace(text, index);
        return index;
    }

private:
    std::unordered_map<std::string, int> symbolIndex;
    Reused<InstrStore> store;
};

} // namespace ICR

/*
 * Executes a subprogram's tree directly and reports its result and the final bytes of pointer
 * argument memory, or an error text. One Machine serves one run: it binds the arguments, then
 * follows labels from the start label, with exec carrying out statements and returning jump
 * targets while eval computes values as 32-bit patterns. Temporaries live in a map and memory in
 * regions that remember which bytes were set. Undefined or unsupported behaviour throws Undefined,
 * which the run catches, so ok is set only after everything has succeeded.
 */
#include "IrInterpreter.h"

#include <map>
#include <stdexcept>

#include "ir/Stmt.h"
#include "ir/SUBPROG.h"

namespace ICR {
namespace IrInterpreter {

namespace {

// Thrown for any run whose meaning is undefined; carries the reason.
struct Undefined : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Byte width of each value type the interpreter knows; 0: not supported.
const unsigned typeWidth[DATATYPE_COUNT] = {1, 4, 0, 1, 4, 0, 0, 0, 4, 0};
// Whether a type takes part in C arithmetic as unsigned 32-bit (characters
// are promoted to int, so only the 32-bit unsigned kinds count).
const bool typeUnsigned32[DATATYPE_COUNT] = {false, true, false, false, false,
                                             false, false, false, true, false};

unsigned widthOf(DataType t) {
    unsigned w = (t >= 0 && t < DATATYPE_COUNT) ? typeWidth[t] : 0;
    if (w == 0)
        throw Undefined(std::string("unsupported data type ") + dataTypeName(t));
    return w;
}

// A value of type t as C holds it after promotion: 8-bit values sign- or
// zero-extended to 32 bits, everything else as its 32 bits.
uint32_t normalize(DataType t, uint64_t bits) {
    // Only the low 32 bits count. For 0xFF, CHAR_S gives 0xFFFFFFFF (-1) and CHAR_U gives 255.
    uint32_t v = static_cast<uint32_t>(bits);
    if (t == CHAR_S)
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
    if (t == CHAR_U)
        return v & 0xFFu;
    // Called for its exception alone: a type of width 0 must not pass through as a 32-bit value.
    widthOf(t);
    return v;
}

// A block of memory starting at address base. bytes and set have equal length; set[i] tells
// whether byte i may be read.
struct Region {
    uint32_t base;
    std::vector<uint8_t> bytes;
    std::vector<bool> set;
};

class Machine {
public:
    Machine(SUBPROG* s, const Layout& layout) : subprog(s), layout(layout) {}

    Outcome run(const std::vector<uint32_t>& args, unsigned pointerArgBytes, unsigned long maxSteps);

private:
    uint32_t eval(ExprBase* e);
    uint32_t evalBinop(BINOP* b);
    uint32_t evalUnop(UNOP* u);
    uint32_t evalTemp(TEMP* t);
    uint32_t bufferAddress(BUF_TEMP* b);
    Region& regionFor(uint32_t address, unsigned size);
    uint32_t load(DataType t, uint32_t address);
    void store(DataType t, uint32_t address, uint32_t value);
    // Executes one statement; returns the label a jump leads to, else null.
    LABEL* exec(StmtBase* s);
    void assign(ExprBase* dst, uint32_t value);

    SUBPROG* subprog;
    Layout layout;
    // A temporary missing from this map has not been assigned yet.
    std::map<TEMP*, uint32_t> temps;
    std::map<BUF_TEMP*, uint32_t> buffers;
    // Grows when a buffer is first used, which can invalidate references from regionFor; evaluate
    // addresses before calling it.
    std::vector<Region> regions;
    unsigned long steps = 0;
};

// Finds the region that holds the whole access; one that runs past a region's end fails. The
// 64-bit sums keep high addresses from wrapping: 4 bytes at 0xFFFFFFFE end at 0x100000002, not at
// 2.
Region& Machine::regionFor(uint32_t address, unsigned size) {
    for (Region& r : regions)
        if (address >= r.base && uint64_t(address) + size <= uint64_t(r.base) + r.bytes.size())
            return r;
    throw Undefined("access of " + std::to_string(size) + " bytes at " + std::to_string(address) +
                    " outside every buffer");
}

uint32_t Machine::load(DataType t, uint32_t address) {
    unsigned w = widthOf(t);
    Region& r = regionFor(address, w);
    uint32_t v = 0;
    // Little-endian: bytes 1, 2, 0, 0 give 0x0201, or 513. Each byte is checked, so a partly
    // written word cannot be read.
    for (unsigned i = 0; i < w; ++i) {
        if (!r.set[address - r.base + i])
            throw Undefined("read of unset memory");
        v |= uint32_t(r.bytes[address - r.base + i]) << (8 * i);
    }
    return normalize(t, v);
}

void Machine::store(DataType t, uint32_t address, uint32_t value) {
    unsigned w = widthOf(t);
    Region& r = regionFor(address, w);
    // Writes just the type's width: storing 0x1FF as CHAR_U writes 0xFF and leaves the
    // neighbouring bytes alone.
    for (unsigned i = 0; i < w; ++i) {
        r.bytes[address - r.base + i] = static_cast<uint8_t>(value >> (8 * i));
        r.set[address - r.base + i] = true;
    }
}

uint32_t Machine::bufferAddress(BUF_TEMP* b) {
    auto it = buffers.find(b);
    if (it != buffers.end())
        return it->second;
    // The address is assigned on first use and derived from the number of buffers so far, so it
    // must be computed before the insertion below. The first buffer gets bufferBase, the second
    // bufferBase + 0x10000; buffers of up to 0x10000 bytes stay apart.
    uint32_t base = layout.bufferBase + 0x10000u * static_cast<uint32_t>(buffers.size());
    regions.push_back(Region{base, std::vector<uint8_t>(b->getArraySize()),
                             std::vector<bool>(b->getArraySize(), false)});
    buffers[b] = base;
    return base;
}

uint32_t Machine::evalTemp(TEMP* t) {
    auto it = temps.find(t);
    if (it == temps.end())
        throw Undefined("read of unset temporary t" + std::to_string(t->getId()));
    return it->second;
}

// Follows C's usual conversions: one unsigned 32-bit operand makes the operation unsigned, while
// CHAR_U with INT_S stays signed because CHAR_U is promoted to int.
bool isSignedClass(ExprBase* l, ExprBase* r) {
    return !typeUnsigned32[l->getDataType()] && !typeUnsigned32[r->getDataType()];
}

// The same bits divide differently by signedness: 0xFFFFFFF8 / 2 is -4 when signed and 0x7FFFFFFC
// when unsigned.
uint32_t divide(BinopKind op, bool isSigned, uint32_t l, uint32_t r) {
    if (r == 0)
        throw Undefined("division by zero");
    if (!isSigned)
        return op == DIV ? l / r : l % r;
    int32_t sl = static_cast<int32_t>(l), sr = static_cast<int32_t>(r);
    // The quotient 2^31 does not fit in int32_t, and the C++ remainder is undefined for this pair
    // as well.
    if (sl == INT32_MIN && sr == -1)
        throw Undefined("INT_MIN / -1");
    return static_cast<uint32_t>(op == DIV ? sl / sr : sl % sr);
}

uint32_t shift(BinopKind op, DataType leftType, uint32_t l, uint32_t count) {
    // Counts up to 31 are defined on the promoted value, but the test keeps
    // them inside the operand's own width so the meaning is width-exact.
    if (count >= 8 * widthOf(leftType))
        throw Undefined("shift count " + std::to_string(int32_t(count)) + " out of range");
    if (op == LSHIFT)
        return l << count;
    if (typeUnsigned32[leftType])
        return l >> count;
    // Shifting the signed value copies the sign bit: 0xFFFFFFF8 >> 1 gives 0xFFFFFFFC, so -8
    // becomes -4.
    return static_cast<uint32_t>(static_cast<int32_t>(l) >> count);
}

bool relation(BinopKind op, bool isSigned, uint32_t l, uint32_t r) {
    // Widening to 64 bits lets one set of comparisons serve both cases: 0xFFFFFFFF becomes -1 or
    // 4294967295, so it is below 1 only when signed.
    int64_t a = isSigned ? int64_t(int32_t(l)) : int64_t(l);
    int64_t b = isSigned ? int64_t(int32_t(r)) : int64_t(r);
    switch (op) {
    case EQ: return a == b;
    case NE: return a != b;
    case LT: return a < b;
    case LE: return a <= b;
    case GT: return a > b;
    // Any operator not listed is treated as GE, so callers must pass a relational one.
    default: return a >= b;
    }
}

uint32_t Machine::evalBinop(BINOP* b) {
    // Both operands are evaluated first, even for AND and OR: an undefined right operand ends the
    // run although the left one is 0.
    uint32_t l = eval(b->getLeft());
    uint32_t r = eval(b->getRight());
    bool isSigned = isSignedClass(b->getLeft(), b->getRight());
    uint32_t v = 0;
    switch (b->getOp()) {
    // Unsigned arithmetic makes sums, differences and products wrap modulo 2^32 instead of
    // overflowing.
    case PLUS: v = l + r; break;
    case MINUS: v = l - r; break;
    case MUL: v = l * r; break;
    case DIV:
    case MOD: v = divide(b->getOp(), isSigned, l, r); break;
    case AND: v = (l != 0 && r != 0); break;
    case OR: v = (l != 0 || r != 0); break;
    case EQ: case NE: case LT: case LE: case GT: case GE:
        v = relation(b->getOp(), isSigned, l, r);
        break;
    case LSHIFT:
    case RSHIFT: v = shift(b->getOp(), b->getLeft()->getDataType(), l, r); break;
    case BITWISE_AND: v = l & r; break;
    case BITWISE_OR: v = l | r; break;
    case XOR: v = l ^ r; break;
    default: throw Undefined(std::string("unsupported operator ") + binopKindName(b->getOp()));
    }
    // Narrows to the node's own type: 100 + 100 in a CHAR_S node gives 200, which becomes -56.
    return normalize(b->getDataType(), v);
}

uint32_t Machine::evalUnop(UNOP* u) {
    uint32_t v = eval(u->getExpr());
    // Signedness comes from the operand, as the node's own type may differ after a cast.
    bool isSigned = !typeUnsigned32[u->getExpr()->getDataType()];
    switch (u->getOp()) {
    // Subtracting from 0u avoids signed overflow; INT_MIN maps to itself.
    case ABS: v = (isSigned && int32_t(v) < 0) ? 0u - v : v; break;
    case NEG: v = 0u - v; break;
    case NOT: v = (v == 0); break;
    case BITWISE_NOT: v = ~v; break;
    case CONV13_FLOAT: case CONV14_DOUBLE: case CONV25_INT64: case CONV28_UINT64:
        throw Undefined(std::string("unsupported conversion ") + unopKindName(u->getOp()));
    default: break; // a cast: the value converted to the node's own type
    }
    return normalize(u->getDataType(), v);
}

// A buffer temporary yields its address, a plain one its stored value. Calls and names are not
// handled and end the run.
uint32_t Machine::eval(ExprBase* e) {
    switch (e->getNodeType()) {
    case NODE_CONST: return normalize(e->getDataType(), static_cast<CONST*>(e)->getIValue());
    case NODE_TEMP: return evalTemp(static_cast<TEMP*>(e));
    case NODE_BUF_TEMP: return bufferAddress(static_cast<BUF_TEMP*>(e));
    case NODE_MEM: return load(e->getDataType(), eval(static_cast<MEM*>(e)->getExpr()));
    case NODE_BINOP: return evalBinop(static_cast<BINOP*>(e));
    case NODE_UNOP: return evalUnop(static_cast<UNOP*>(e));
    default: throw Undefined(std::string("unsupported expression ") + nodeTypeName(e->getNodeType()));
    }
}

void Machine::assign(ExprBase* dst, uint32_t value) {
    // Converting on assignment lets evalTemp return the stored value as it is.
    if (dst->getNodeType() == NODE_TEMP)
        temps[static_cast<TEMP*>(dst)] = normalize(dst->getDataType(), value);
    else if (dst->getNodeType() == NODE_MEM)
        store(dst->getDataType(), eval(static_cast<MEM*>(dst)->getExpr()), value);
    else
        throw Undefined(std::string("assignment to ") + nodeTypeName(dst->getNodeType()));
}

LABEL* Machine::exec(StmtBase* s) {
    // Nested statements count too: a SEQ with two parts takes three steps.
    if (++steps == 0)
        throw Undefined("step counter overflow");
    switch (s->getNodeType()) {
    case NODE_MOVE: {
        MOVE* m = static_cast<MOVE*>(s);
        // The source is evaluated before the destination's address.
        assign(m->getDst(), eval(m->getSrc()));
        return nullptr;
    }
    case NODE_EXP: eval(static_cast<EXP*>(s)->getExpr()); return nullptr;
    case NODE_NOP: return nullptr;
    case NODE_SEQ: {
        SEQ* q = static_cast<SEQ*>(s);
        LABEL* to = q->getLeft() ? exec(q->getLeft()) : nullptr;
        // A jump here would skip the right part, so only the last statement of a chain may jump.
        if (to)
            throw Undefined("jump in the left part of a SEQ");
        return q->getRight() ? exec(q->getRight()) : nullptr;
    }
    case NODE_JUMP: {
        JUMP* j = static_cast<JUMP*>(s);
        if (j->getKind() != DIRECT_LABEL)
            throw Undefined("computed jump");
        return j->getTarget();
    }
    case NODE_CJUMP: {
        CJUMP* c = static_cast<CJUMP*>(s);
        uint32_t l = eval(c->getLeft()), r = eval(c->getRight());
        return relation(c->getRelOp(), isSignedClass(c->getLeft(), c->getRight()), l, r) ? c->getIfTrue()
                                                                                          : c->getIfFalse();
    }
    default: throw Undefined(std::string("unsupported statement ") + nodeTypeName(s->getNodeType()));
    }
}

Outcome Machine::run(const std::vector<uint32_t>& args, unsigned pointerArgBytes, unsigned long maxSteps) {
    Outcome outcome;
    try {
        const auto& argTemps = subprog->getAllArgTemps();
        // A pointer argument needs an entry in args as well, though its value is ignored.
        if (args.size() != argTemps.size())
            throw Undefined("wrong number of arguments");
        size_t i = 0;
        for (TEMP* t : argTemps) {
            if (t->getDataType() == POINTER) {
                // This memory starts as zeros marked as set, so it can be read before any write.
                // Every pointer argument gets the same base, and lookups find the first region
                // there.
                regions.push_back(Region{layout.pointerArgBase, std::vector<uint8_t>(pointerArgBytes),
                                         std::vector<bool>(pointerArgBytes, true)});
                temps[t] = layout.pointerArgBase;
            } else {
                temps[t] = normalize(t->getDataType(), args[i]);
            }
            ++i;
        }
        for (LABEL* label = subprog->getStartLabel(); label;) {
            LABEL* next = nullptr;
            for (StmtBase* s : label->getStmts()) {
                // Checked between list entries, not inside a SEQ, so a long chain can pass the
                // limit before the run stops. A loop has to execute a jump on each round, so it
                // always reaches this check with a higher count.
                if (steps > maxSteps)
                    throw Undefined("step limit reached");
                if ((next = exec(s)))
                    break;
            }
            // The return label's own statements have run by now. This test comes before the next
            // one because this label may end without a jump.
            if (label == subprog->getReturnLabel())
                break;
            if (!next)
                throw Undefined("label " + std::to_string(label->getId()) + " ends without a jump");
            label = next;
        }
        // A return temporary that was never assigned throws here, so the run fails; without one,
        // result keeps its default.
        if (subprog->getReturnTemp())
            outcome.result = evalTemp(subprog->getReturnTemp());
        // Arguments are bound before any buffer gets a region, so pointer memory is in front if
        // there is any. The base check rules out a buffer in that place.
        if (!regions.empty() && regions.front().base == layout.pointerArgBase)
            outcome.out = regions.front().bytes;
        outcome.ok = true;
    } catch (const Undefined& e) {
        outcome.error = e.what();
    }
    return outcome;
}

} // namespace

Outcome run(SUBPROG* s, const std::vector<uint32_t>& args, unsigned pointerArgBytes, const Layout& layout,
            unsigned long maxSteps) {
    // A new Machine for each call keeps temporaries, memory and the step count from carrying over.
    return Machine(s, layout).run(args, pointerArgBytes, maxSteps);
}

} // namespace IrInterpreter
} // namespace ICR

// The assembly emitter's register model and what it records on each
// expression node. Internal to the emitter (and its tests): the installed
// DecompileASM.h declares these types without defining them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "DecompileASM.h"

namespace ICR {

// Register codes: eight byte registers (high and low byte of the a, b, c
// and d families), the 16-bit registers (busy flags only), the 32-bit and
// the 64-bit registers, each group in family order a, b, c, d, di, si, bp,
// sp.
enum DecompileASM::RegCode : unsigned {
    AH = 0, AL, BH, BL, CH, CL, DH, DL,
    AX16 = 16, BX16, CX16, DX16, DI16, SI16, BP16, SP16,
    EAX = 32, EBX, ECX, EDX, EDI, ESI, EBP, ESP,
    RAX = 48, RBX, RCX, RDX, RDI, RSI, RBP, RSP,
    NO_REGISTER = 64
};
static_assert(DecompileASM::NO_REGISTER == DecompileASM::REG_CODES, "one busy flag per register code");

// Width classes of a register view.
enum DecompileASM::WidthClass : unsigned { BYTE_CLASS = 0, HIGH_BYTE_CLASS, DWORD_CLASS, QWORD_CLASS, WIDTH_CLASSES };

// The register model as tables, for the questions the register
// bookkeeping asks on every step: each code's view in every width class,
// the set of its views, the busy flags that a reservation of the code sets,
// and its printed names. Filled once from the rules in AsmRegisters.cpp.
struct RegisterViewTable {
    unsigned char view[DecompileASM::REG_CODES + 1][DecompileASM::WIDTH_CLASSES];
    uint64_t views[DecompileASM::REG_CODES]; // bit v: v is a view of the code
    uint64_t busy[DecompileASM::REG_CODES + 1]; // bit b: reserving the code reserves b
    std::string_view name[2][DecompileASM::REG_CODES + 2]; // plain, as a memory operand; last: unknown
};
extern const RegisterViewTable REGISTER_VIEWS;

inline unsigned DecompileASM::regOfWidth(unsigned r, WidthClass w) {
    return r <= NO_REGISTER ? REGISTER_VIEWS.view[r][w] : unsigned(NO_REGISTER);
}
inline std::string_view DecompileASM::regName(unsigned r, bool indirect) {
    return REGISTER_VIEWS.name[indirect][r <= NO_REGISTER ? r : REG_CODES + 1];
}
// Code ranges of the classes (first code, one past the last); the
// high-byte class has no range of its own.
inline bool DecompileASM::inClass(unsigned r, WidthClass w) {
    constexpr unsigned range[WIDTH_CLASSES][2] = {{AH, DL + 1}, {0, 0}, {EAX, ESP + 1}, {RAX, RSP + 1}};
    return w < WIDTH_CLASSES && r >= range[w][0] && r < range[w][1];
}
inline void DecompileASM::setRegBusy(unsigned r, bool busy) {
    uint64_t bits = REGISTER_VIEWS.busy[r <= NO_REGISTER ? r : unsigned(NO_REGISTER)];
    regBusy = busy ? (regBusy | bits) : (regBusy & ~bits);
}

inline void DecompileASM::freeRegister(unsigned r) {
    if (r == NO_REGISTER) return;
    evictOverlapping(r);
    setRegBusy(r, false);
}

inline unsigned DecompileASM::claimRegister(unsigned r) {
    freeRegister(r);
    setRegBusy(r, true);
    return r;
}

// regOfWidth(r, DWORD_CLASS).
inline unsigned dwordView(unsigned r) { return DecompileASM::regOfWidth(r, DecompileASM::DWORD_CLASS); }
// Calls f with the number of every set bit of `slots`, lowest first; the
// set is taken as it is when the walk starts.
template <class F>
[[gnu::always_inline]] inline void forEachSlot(uint32_t slots, F&& f) {
    for (; slots != 0; slots &= slots - 1) f(static_cast<unsigned>(__builtin_ctz(slots)));
}
// Whether r is regOfWidth(x, w) for some width class w: the two share storage.
inline bool isViewOf(unsigned r, unsigned x) {
    return r < DecompileASM::REG_CODES && x < DecompileASM::REG_CODES && (REGISTER_VIEWS.views[x] >> r & 1);
}

// What the emitter knows about one expression node: its stack slot, the
// register that holds it (its address when `indirect`) and its operand
// text when it is not in a register. The facts of the node that every step
// asks (its kind, the width of its type) are taken once, when the
// annotation is made.
class DecompileASM::ExprAnnotation final : public TreeAnnotation {
public:
    ExprAnnotation(ExprBase* e, int offset) : ExprAnnotation(e, e->getNodeType(), offset) {}
    ExprAnnotation(ExprBase* e, NodeType kind, int offset);
    ~ExprAnnotation() override = default;

    NodeType kind;
    // Its data type is 8 bits wide; `narrow` when the value is also read as
    // a byte (it is not an operator's result, see isNarrow).
    bool byte;
    bool narrow;
    WidthClass width; // the register width that holds a value of its type
    std::string_view sizeKeyword; // ptrPrefix
    int offset;
    RegCode reg = NO_REGISTER;
    bool indirect = false;
    bool live = false;
    bool addressBase = false;
    bool pinned = false;
    // The node is a TEMP; set when it takes a holder slot.
    bool temp = false;
    // Where a spilled value waits: its ebp offset (0: not spilled), the
    // register it came from and whether that held its address.
    int spillOffset = 0;
    RegCode spilledFrom = NO_REGISTER;
    bool spilledIndirect = false;
    // 1 + its depth among the waiting values; 0: not waiting.
    unsigned parkedAt = 0;
    // A constant's text is formed when an operand first needs it (most
    // constants are immediates, written from their value, and get no
    // annotation at all).
    ArenaString text;
};

// Ends every holding whose register shares storage with r: r is about to be
// overwritten, or handed to someone else. Asked at nearly every step, so
// the walk is written where it is asked.
inline void DecompileASM::evictOverlapping(unsigned r) {
    if (r == NO_REGISTER) return;
    forEachSlot(takenSlots, [&](unsigned i) {
        if (isViewOf(r, holderAnn[i]->reg)) evictSlot(i);
    });
}

// An operand's text without a string of its own: a size keyword and a
// register name or the text a node keeps (both outlive the operand), or a
// number's digits held inside. The body always views the text, so that
// writing it asks nothing; a copy of a number views its own digits.
class DecompileASM::Operand {
public:
    Operand(std::string_view body = {}) : body(body) {}
    Operand(std::string_view prefix, std::string_view body) : prefix(prefix), body(body) {}
    Operand(std::string_view prefix, const ArenaString& kept) : prefix(prefix), body(kept.data(), kept.size()) {}
    explicit Operand(const ArenaString& kept) : body(kept.data(), kept.size()) {}
    Operand(const Operand& other) { *this = other; }
    Operand& operator=(const Operand& other) {
        if (this == &other) return *this;
        prefix = other.prefix;
        body = other.body;
        if (other.ownsDigits()) {
            char* at = digits + (other.body.data() - other.digits);
            std::memcpy(at, other.body.data(), other.body.size());
            body = std::string_view(at, other.body.size());
        }
        return *this;
    }
    // `prefix` followed by the digits of v.
    static Operand number(long long v, std::string_view prefix = {}) {
        Operand o(prefix, std::string_view());
        unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        char* p = o.digits + sizeof o.digits;
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (v < 0) *--p = '-';
        o.body = std::string_view(p, static_cast<size_t>(o.digits + sizeof o.digits - p));
        return o;
    }

    std::string_view first() const { return prefix; }
    std::string_view last() const { return body; }
    operator std::string() const {
        std::string text(prefix);
        return text.append(body);
    }
    friend TextSink& operator<<(TextSink& o, const Operand& x) { return o << x.prefix << x.body; }

private:
    bool ownsDigits() const {
        return std::less_equal<const char*>()(digits, body.data()) &&
               std::less<const char*>()(body.data(), digits + sizeof digits);
    }

    std::string_view prefix;
    std::string_view body;
    char digits[24];
};

// A label's symbol: the label prefix and its number, and the subprogram's
// suffix (see labelSymbol).
struct DecompileASM::LabelText {
    Operand numbered;
    std::string_view suffix;
    friend TextSink& operator<<(TextSink& o, const LabelText& l) { return o << l.numbered << l.suffix; }
};

// Copies a short piece with a few moves of fixed width that stay inside
// the piece; a longer one goes to memcpy.
[[gnu::always_inline]] inline void copyPiece(char* to, const char* from, size_t n) {
    if (n >= 4) {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else if (n >= 8) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        }
    } else if (n > 0) {
        // Most pieces this short are register names.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// The parts of a line: literals (their length known where they are
// written), views, strings, and operands (two views each).
template <size_t M>
[[gnu::always_inline]] inline size_t partLength(const char (&)[M]) { return M - 1; }
[[gnu::always_inline]] inline size_t partLength(std::string_view s) { return s.size(); }
// A pointer to text of unknown length (a table entry, a choice of two
// literals): not a literal, whose length is known.
template <class T>
using IfTextPointer = std::enable_if_t<std::is_same_v<T, const char*> || std::is_same_v<T, char*>, int>;
template <class T, IfTextPointer<T> = 0>
[[gnu::always_inline]] inline size_t partLength(const T& s) { return std::strlen(s); }
[[gnu::always_inline]] inline size_t partLength(const std::string& s) { return s.size(); }
[[gnu::always_inline]] inline size_t partLength(const DecompileASM::Operand& o) {
    return o.first().size() + o.last().size();
}
[[gnu::always_inline]] inline size_t partLength(const DecompileASM::LabelText& l) {
    return partLength(l.numbered) + l.suffix.size();
}

template <size_t M>
[[gnu::always_inline]] inline void putPart(char*& to, const char (&s)[M]) {
    std::memcpy(to, s, M - 1);
    to += M - 1;
}
[[gnu::always_inline]] inline void putPart(char*& to, std::string_view s) {
    copyPiece(to, s.data(), s.size());
    to += s.size();
}
[[gnu::always_inline]] inline void putPart(char*& to, const std::string& s) { putPart(to, std::string_view(s)); }
template <class T, IfTextPointer<T> = 0>
[[gnu::always_inline]] inline void putPart(char*& to, const T& s) { putPart(to, std::string_view(s)); }
[[gnu::always_inline]] inline void putPart(char*& to, const DecompileASM::Operand& o) {
    putPart(to, o.first());
    putPart(to, o.last());
}
[[gnu::always_inline]] inline void putPart(char*& to, const DecompileASM::LabelText& l) {
    putPart(to, l.numbered);
    putPart(to, l.suffix);
}

// The whole line (indentation, parts, end) goes into room the text has,
// with one check of that room and no loop over its parts.
template <class... Parts>
[[gnu::always_inline]] inline void DecompileASM::line(const Parts&... parts) {
    size_t length = 4 * size_t(indentLevel) + 1 + (partLength(parts) + ...);
    char* to = out->room(length);
    if (!to) {
        // Longer than the room a text offers at once: piece by piece.
        TextSink& o = indent(indentLevel);
        (o << ... << parts) << '\n';
        return;
    }
    if (indentLevel == 1) {
        std::memcpy(to, "    ", 4);
        to += 4;
    } else {
        for (unsigned i = 0; i < indentLevel; ++i, to += 4) std::memcpy(to, "    ", 4);
    }
    (putPart(to, parts), ...);
    *to = '\n';
    out->advance(length);
}

// Comments are never kept by the nodes, so this writes nothing in practice
// (and, inline, costs nothing).
inline void DecompileASM::writeNodeComment(TreeBase* n) {
    const char* comment = n->getComment();
    if (comment && *comment) line("# CONST: ", comment);
}

// ExprAnnotation is final, so comparing the exact type answers what a
// dynamic_cast would, without its walk of the class tree.
inline DecompileASM::ExprAnnotation* DecompileASM::annotationOf(TreeBase* n) {
    TreeAnnotation* a = n->getAnnotation();
    return a && typeid(*a) == typeid(ExprAnnotation) ? static_cast<ExprAnnotation*>(a) : nullptr;
}

inline bool DecompileASM::isWaiting(ExprAnnotation* a) { return a->parkedAt != 0; }

// A node that appears twice in one tree may wait at two depths at once; it
// keeps the deeper one until that ends.
inline DecompileASM::ExprAnnotation* DecompileASM::park(ExprBase* e) {
    parked.push_back(e);
    ExprAnnotation* a = ensureAnnotation(e);
    if (a->parkedAt == 0) a->parkedAt = static_cast<unsigned>(parked.size());
    return a;
}

inline void DecompileASM::unpark(ExprBase* e, ExprAnnotation* a) {
    if (a->parkedAt == parked.size()) a->parkedAt = 0;
    parked.pop_back();
    if (spillCursor > parked.size()) spillCursor = parked.size();
    if (a->spillOffset != 0) reload(e);
}

// A node that already holds a register (and is no memory operand, whose
// address register may be a temporary's) only changes what it holds; the
// rest goes through the table of holders.
inline void DecompileASM::bindRegister(ExprBase* e, unsigned r, bool indirect) {
    bindRegister(e, ensureAnnotation(e), r, indirect);
}

inline void DecompileASM::placeHolder(unsigned slot, ExprBase* e, ExprAnnotation* a) {
    holders[slot] = e;
    holderAnn[slot] = a;
    takenSlots |= uint32_t(1) << slot;
    a->temp = a->kind == NODE_TEMP;
}

// A node that takes a register while the table has a free slot takes
// the lowest one here; a full table and a memory operand's address are
// left to bindToSlot.
inline void DecompileASM::bindRegister(ExprBase* e, ExprAnnotation* a, unsigned r, bool indirect) {
    if (a->kind == NODE_MEM) return bindToSlot(e, a, r, indirect);
    if (a->reg == NO_REGISTER && r != NO_REGISTER) {
        if (takenSlots == ALL_SLOTS) return bindToSlot(e, a, r, indirect);
        placeHolder(static_cast<unsigned>(__builtin_ctz(~takenSlots)), e, a);
    }
    a->reg = static_cast<RegCode>(r);
    a->indirect = indirect;
    a->pinned = true;
}

// A statement boundary: everything the finished statement reserved is
// released. Temporaries keep their cached registers (they stay valid);
// values that belonged to the finished statement are dropped. A statement
// with an annotation (liveness information, say) is left to
// releaseAnnotated; a jump's facts are not asked (its annotation is the
// layout's anyway).
inline void DecompileASM::releaseAfterStatement(StmtBase* s) {
    NodeType kind = s->getNodeType();
    if (kind == NODE_SEQ) return;
    TreeAnnotation* facts = kind != NODE_JUMP && kind != NODE_CJUMP ? s->getAnnotation() : nullptr;
    if (facts) return releaseAnnotated(facts);
    forEachSlot(takenSlots, [&](unsigned i) {
        if (holderAnn[i]->temp)
            holderAnn[i]->pinned = false;
        else
            evictSlot(i);
    });
    regBusy = 0;
}

// Nothing to give back for an operand that holds no register.
inline void DecompileASM::releaseOperand(ExprBase* e, unsigned keep) { releaseOperand(e, annotationOf(e), keep); }
inline void DecompileASM::releaseOperand(ExprBase* e, ExprAnnotation* a, unsigned keep) {
    if (a && a->reg != NO_REGISTER) releaseHeld(e, a, keep);
}

inline DecompileASM::WaitingValue::WaitingValue(DecompileASM& emitter, ExprBase* value)
    : emitter(emitter), value(value), annotation(emitter.park(value)) {}
inline DecompileASM::WaitingValue::~WaitingValue() { emitter.unpark(value, annotation); }

// The visit of a constant or a temporary takes no register, so nothing can
// be spilled meanwhile: the waiting value is not parked, and only what the
// end of a wait does remains (a value spilled before comes back).
// `waitingAnnotation` is the waiting value's annotation (null for a
// constant without one, which was never spilled); returns next's
// annotation after the visit (null for a constant without one).
[[gnu::always_inline]] inline DecompileASM::ExprAnnotation*
DecompileASM::acceptWhileWaiting(ExprBase* next, ExprBase* waiting, ExprAnnotation* waitingAnnotation) {
    ExprAnnotation* n = annotationOf(next);
    NodeType kind = n ? n->kind : next->getNodeType();
    if (kind != NODE_CONST && kind != NODE_TEMP) return acceptParked(next, waiting);
    if (!n || n->kind != NODE_TEMP || (n->reg == NO_REGISTER && n->text.empty())) next->accept(this);
    if (waitingAnnotation && waitingAnnotation->spillOffset != 0) reload(waiting);
    return n;
}

inline void DecompileASM::acceptWhileWaiting(ExprBase* next, ExprBase* waiting) {
    acceptWhileWaiting(next, waiting, annotationOf(waiting));
}

// A temporary already held or named needs no visit: the visit would find
// just that and return.
inline void DecompileASM::visitOperand(ExprBase* e) {
    ExprAnnotation* a = annotationOf(e);
    if (a && a->kind == NODE_TEMP && (a->reg != NO_REGISTER || !a->text.empty())) return;
    e->accept(this);
}
// The same, giving the annotation e has after it (null for a constant
// without one).
inline DecompileASM::ExprAnnotation* DecompileASM::visitedOperand(ExprBase* e) {
    ExprAnnotation* a = annotationOf(e);
    if (a && a->kind == NODE_TEMP && (a->reg != NO_REGISTER || !a->text.empty())) return a;
    e->accept(this);
    return annotationOf(e);
}

inline DecompileASM::ExprAnnotation* DecompileASM::ensureAnnotation(ExprBase* e) {
    ExprAnnotation* a = annotationOf(e);
    return a ? a : newAnnotation(e);
}
// For a visit, which knows the kind of its node.
inline DecompileASM::ExprAnnotation* DecompileASM::ensureAnnotation(ExprBase* e, NodeType kind) {
    ExprAnnotation* a = annotationOf(e);
    return a ? a : newAnnotation(e, kind);
}

// Null for a constant that has no annotation yet: one written as an
// immediate never needs it.
inline DecompileASM::ExprAnnotation* DecompileASM::annotationUnlessConst(ExprBase* e) {
    ExprAnnotation* a = annotationOf(e);
    if (a || e->getNodeType() == NODE_CONST) return a;
    return newAnnotation(e);
}

// An indexed memory operand being formed.
struct DecompileASM::IndexedAddress {
    std::string text; // what goes between the brackets
    unsigned left = NO_REGISTER;
    unsigned right = NO_REGISTER;
    unsigned last = NO_REGISTER; // the part register loaded last
};

} // namespace ICR

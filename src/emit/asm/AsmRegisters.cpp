// Register model of the assembly emitter: names, views, overlaps, busy
// flags, allocation and the table of nodes that hold a register.
#include "AsmModel.h"

#include <algorithm>

#include "../../passes/LivenessAnalysis.h"
#include "../AsmText.h"

namespace ICR {

namespace {

constexpr std::string_view UNKNOWN_REGISTER = "unknown register";

// Printed names by register code, plain and as a memory operand; codes
// without a name print as unknown.
constexpr std::string_view regNames[DecompileASM::REG_CODES] = {
    "ah", "al", "bh", "bl", "ch", "cl", "dh", "dl",
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    "eax", "ebx", "ecx", "edx", "edi", "esi", "ebp", "esp",
    {}, {}, {}, {}, {}, {}, {}, {},
    "rax", "rbx", "rcx", "rdx", "rdi", "rsi", "rbp", "rsp",
    {}, {}, {}, {}, {}, {}, {}, {},
};
constexpr std::string_view indirectRegNames[DecompileASM::REG_CODES] = {
    "[ah]", "[al]", "[bh]", "[bl]", "[ch]", "[cl]", "[dh]", "[dl]",
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    "[eax]", "[ebx]", "[ecx]", "[edx]", "[edi]", "[esi]", "[ebp]", "[esp]",
    {}, {}, {}, {}, {}, {}, {}, {},
    "[rax]", "[rbx]", "[rcx]", "[rdx]", "[rdi]", "[rsi]", "[rbp]", "[rsp]",
    {}, {}, {}, {}, {}, {}, {}, {},
};

constexpr unsigned FAMILIES = 8;
constexpr unsigned BYTE_FAMILIES = 4; // a, b, c, d have byte views

// Views of each family by width class (byte, high byte, double, quad).
constexpr unsigned familyViews[FAMILIES][DecompileASM::WIDTH_CLASSES] = {
    {DecompileASM::AL, DecompileASM::AH, DecompileASM::EAX, DecompileASM::RAX},
    {DecompileASM::BL, DecompileASM::BH, DecompileASM::EBX, DecompileASM::RBX},
    {DecompileASM::CL, DecompileASM::CH, DecompileASM::ECX, DecompileASM::RCX},
    {DecompileASM::DL, DecompileASM::DH, DecompileASM::EDX, DecompileASM::RDX},
    {DecompileASM::NO_REGISTER, DecompileASM::NO_REGISTER, DecompileASM::EDI, DecompileASM::RDI},
    {DecompileASM::NO_REGISTER, DecompileASM::NO_REGISTER, DecompileASM::ESI, DecompileASM::RSI},
    {DecompileASM::NO_REGISTER, DecompileASM::NO_REGISTER, DecompileASM::EBP, DecompileASM::RBP},
    {DecompileASM::NO_REGISTER, DecompileASM::NO_REGISTER, DecompileASM::ESP, DecompileASM::RSP},
};

constexpr bool isByteCode(unsigned r) { return r < 8; }
constexpr bool isWideCode(unsigned r) { return (r >= 32 && r < 40) || (r >= 48 && r < 56); }
constexpr bool isWordCode(unsigned r) { return r >= 16 && r < 24; }

constexpr unsigned ruleOfWidth(unsigned r, DecompileASM::WidthClass w) {
    if (isByteCode(r))
        return (w == DecompileASM::BYTE_CLASS || w == DecompileASM::HIGH_BYTE_CLASS) ? r : familyViews[r / 2][w];
    if (isWideCode(r)) return familyViews[r % 16][w];
    return DecompileASM::NO_REGISTER;
}

// A byte register is reserved alone; a wider code reserves both byte
// registers of its family. Every view of the family's wider widths goes
// with either; bp and sp are never handed out.
constexpr uint64_t busyBits(unsigned r) {
    unsigned family = 0;
    uint64_t bits = 0;
    if (isByteCode(r)) {
        bits = uint64_t(1) << r;
        family = r / 2;
    } else if (isWideCode(r) || isWordCode(r)) {
        family = r % 16;
        if (family >= 6) return 0;
        if (family < BYTE_FAMILIES) bits = uint64_t(3) << (2 * family);
    } else {
        return 0;
    }
    return bits | uint64_t(1) << (16 + family) | uint64_t(1) << (32 + family) | uint64_t(1) << (48 + family);
}

constexpr std::string_view nameOf(unsigned r, bool indirect) {
    if (r == DecompileASM::NO_REGISTER) return {};
    if (r >= DecompileASM::REG_CODES || regNames[r].empty()) return UNKNOWN_REGISTER;
    return indirect ? indirectRegNames[r] : regNames[r];
}

constexpr RegisterViewTable makeRegisterViews() {
    RegisterViewTable t{};
    for (unsigned r = 0; r <= DecompileASM::NO_REGISTER; ++r) {
        t.busy[r] = busyBits(r);
        for (unsigned w = 0; w < DecompileASM::WIDTH_CLASSES; ++w) {
            unsigned v = ruleOfWidth(r, static_cast<DecompileASM::WidthClass>(w));
            t.view[r][w] = static_cast<unsigned char>(v);
            if (r < DecompileASM::REG_CODES && v < DecompileASM::REG_CODES) t.views[r] |= uint64_t(1) << v;
        }
    }
    for (unsigned r = 0; r < DecompileASM::REG_CODES + 2; ++r)
        for (unsigned indirect = 0; indirect < 2; ++indirect) t.name[indirect][r] = nameOf(r, indirect);
    return t;
}

} // namespace

// Built while compiling, so that it is ready before any code runs.
constexpr RegisterViewTable REGISTER_VIEWS = makeRegisterViews();

DecompileASM::DecompileASM(std::ostream& out, bool gcc)
    : DecompileBase(out, gcc), symbols(std::make_unique<AsmSymbols>()) {}
DecompileASM::DecompileASM(std::ostream& out, const OutputOptions& options)
    : DecompileBase(out, options), symbols(std::make_unique<AsmSymbols>()) {}
DecompileASM::~DecompileASM() = default;

void DecompileASM::evictSlot(unsigned slot) {
    ExprAnnotation* a = holderAnn[slot];
    a->reg = NO_REGISTER;
    a->indirect = a->live = a->addressBase = a->pinned = false;
    holders[slot] = nullptr;
    holderAnn[slot] = nullptr;
    takenSlots &= ~(uint32_t(1) << slot);
}

void DecompileASM::resetRegisters() {
    regBusy = 0;
    forEachSlot(takenSlots, [&](unsigned i) { evictSlot(i); });
}

// The 32-bit registers that hold a node, as bits from eax on.
unsigned DecompileASM::heldFamilies() const {
    unsigned held = 0;
    forEachSlot(takenSlots, [&](unsigned i) {
        unsigned family = dwordView(holderAnn[i]->reg);
        if (family != NO_REGISTER) held |= 1u << (family - EAX);
    });
    return held;
}

// A free register without a cached value is taken first, so that cached
// temporaries survive as long as possible; then a free one whose cache is
// dropped; then one stolen from an unpinned temporary; last, one freed by
// spilling a waiting value. A register whose family holds no node has no
// holding to end.
unsigned DecompileASM::allocFrom(unsigned first, unsigned last, WidthClass w) {
    unsigned held = heldFamilies();
    for (unsigned r = first; r <= last; ++r) {
        if (!busy(r) && !(held >> (dwordView(r) - EAX) & 1)) {
            setRegBusy(r, true);
            return r;
        }
    }
    for (unsigned r = first; r <= last; ++r)
        if (!busy(r)) return claimRegister(r);
    unsigned stolen = stealRegister(w);
    if (stolen == NO_REGISTER && spillParked(w)) return allocFrom(first, last, w);
    return stolen;
}

unsigned DecompileASM::allocByteRegister() { return allocFrom(AH, DL, BYTE_CLASS); }
unsigned DecompileASM::allocDwordRegister() { return allocFrom(EAX, EDX, DWORD_CLASS); }
unsigned DecompileASM::allocQwordRegister() { return allocFrom(RAX, RDX, QWORD_CLASS); }

unsigned DecompileASM::allocRegisterFor(ExprBase* e) {
    switch (e->getDataType()) {
    case CHAR_U:
    case CHAR_S: return allocByteRegister();
    case INT64_U:
    case INT64_S:
    case DOUBLE: return allocQwordRegister();
    case VOID: return NO_REGISTER;
    default: return allocDwordRegister();
    }
}

unsigned DecompileASM::stealRegister(WidthClass w) {
    for (uint32_t slots = takenSlots; slots != 0; slots &= slots - 1) {
        ExprAnnotation* a = holderAnn[__builtin_ctz(slots)];
        if (!a->temp) continue;
        if (!a->pinned && !a->addressBase && inClass(a->reg, w) && !busy(a->reg))
            return claimRegister(a->reg);
    }
    for (uint32_t slots = takenSlots; slots != 0; slots &= slots - 1) {
        ExprAnnotation* a = holderAnn[__builtin_ctz(slots)];
        if (!a->temp) continue;
        unsigned c = regOfWidth(a->reg, w);
        if (a->pinned || busy(a->reg) || c == NO_REGISTER) continue;
        freeRegister(a->reg);
        return claimRegister(c);
    }
    return NO_REGISTER;
}

// When the table is full, the oldest unpinned temporary gives up its cached
// register, so that no node ever keeps a register the table does not know.
void DecompileASM::bindToSlot(ExprBase* e, ExprAnnotation* a, unsigned r, bool indirect) {
    NodeType kind = a->kind;
    if (kind == NODE_MEM) {
        forEachSlot(takenSlots, [&](unsigned i) {
            if (holderAnn[i]->temp && holderAnn[i]->reg == r) holderAnn[i]->addressBase = true;
        });
    }
    if (a->reg == NO_REGISTER && r != NO_REGISTER) {
        unsigned slot = takenSlots != ALL_SLOTS ? static_cast<unsigned>(__builtin_ctz(~takenSlots)) : HOLDER_SLOTS;
        if (slot == HOLDER_SLOTS) {
            for (slot = 0; slot < HOLDER_SLOTS; ++slot)
                if (!holderAnn[slot]->pinned) break;
            if (slot == HOLDER_SLOTS) return; // unreachable for flat statements
            evictSlot(slot);
        }
        placeHolder(slot, e, a);
    }
    a->reg = static_cast<RegCode>(r);
    a->indirect = indirect;
    a->pinned = true;
}

// Drops e's holding: its slot or value changed behind the register's back.
void DecompileASM::forget(ExprBase* e) {
    forEachSlot(takenSlots, [&](unsigned i) {
        if (holders[i] == e) evictSlot(i);
    });
}

// releaseAfterStatement for a statement that carries an annotation: when
// it is liveness information, the caches of temporaries that are dead
// before the statement are dropped too.
void DecompileASM::releaseAnnotated(TreeAnnotation* facts) {
    auto* liveness = dynamic_cast<LivenessAnnotation*>(facts);
    if (liveness) {
        for (TreeBase* t : liveness->inSet)
            if (ExprAnnotation* a = annotationOf(t)) a->live = true;
    }
    forEachSlot(takenSlots, [&](unsigned i) {
        ExprAnnotation* a = holderAnn[i];
        // Dropping a cached copy is always safe: every slot is up to date.
        bool keep = a->temp && (!liveness || liveness->inSet.contains(holders[i]));
        if (keep)
            a->pinned = false;
        else
            evictSlot(i);
    });
    regBusy = 0;
}

// A register that served one step of a statement is handed back: a
// temporary cached in it stays cached, anything else is dropped.
void DecompileASM::releaseScratch(unsigned r) {
    if (r == NO_REGISTER) return;
    unsigned family = dwordView(r);
    forEachSlot(takenSlots, [&](unsigned i) {
        if (dwordView(holderAnn[i]->reg) != family) return;
        if (holderAnn[i]->temp && !holderAnn[i]->indirect)
            holderAnn[i]->pinned = false;
        else
            evictSlot(i);
    });
    setRegBusy(family, false);
}

} // namespace ICR

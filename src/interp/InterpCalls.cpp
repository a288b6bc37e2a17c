// Calls: of the unit's own subprograms (interpreted), of C functions found
// by name or through a function pointer (libffi), of alloca (a block on
// the interpreted stack); and the native entry points through which C code
// calls the unit's subprograms (libffi closures).
#include <dlfcn.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "../ir/TypeFacts.h"
#include "InterpEval.h"
#include "Machine.h"

namespace ICR {

using namespace interp;

namespace {

// Bounds the fixed local arrays of arguments. makeEntries refuses a subprogram with more
// parameters, which is what lets closureHandler fill its array without a check.
constexpr size_t MAX_ARGS = 64;
// Addresses 0 to 65535 count as null when called through a pointer, so a small offset from a null
// pointer traps too.
constexpr uint64_t NULL_AREA = 65536;

// The table is indexed by DataType and must keep that enumeration's order. The cast to unsigned
// turns a negative value into a large one, so a single comparison sends everything out of range to
// void.
ffi_type* ffiType(DataType t) {
    static ffi_type* const table[DATATYPE_COUNT] = {
        &ffi_type_uint8, &ffi_type_uint32, &ffi_type_uint64, &ffi_type_sint8,   &ffi_type_sint32,
        &ffi_type_sint64, &ffi_type_float, &ffi_type_double, &ffi_type_pointer, &ffi_type_void,
    };
    return static_cast<unsigned>(t) < DATATYPE_COUNT ? table[t] : &ffi_type_void;
}

// C functions whose arguments after the first few are variable: they get
// C's default argument promotions and the variadic calling sequence.
struct VariadicFunction {
    // The table is searched only for calls without a declared prototype; a declaration brings its
    // own count of fixed parameters.
    const char* name;
    unsigned fixed;
};
const VariadicFunction kVariadic[] = {
    {"printf", 1},  {"fprintf", 2}, {"sprintf", 2}, {"snprintf", 3}, {"dprintf", 2}, {"asprintf", 2},
    {"scanf", 1},   {"fscanf", 2},  {"sscanf", 2},  {"open", 2},     {"fcntl", 2},   {"ioctl", 2},
    {"execl", 2},   {"execlp", 2},  {"syslog", 2},  {"err", 2},      {"warn", 1},    {"warnx", 1},
    {"errx", 2},
};

// Returns -1 for a name not in the table, which callers take as "not variadic"; 0 or more selects
// the variadic calling sequence.
int fixedArguments(const std::string& name) {
    for (const VariadicFunction& v : kVariadic)
        if (name == v.name) return static_cast<int>(v.fixed);
    return -1;
}

// A variadic argument as C passes it: small integers as int, float as double.
DataType promotedArgument(DataType t) {
    if (dataTypeFacts(t).size == 1) return INT_S;
    if (t == FLOAT) return DOUBLE;
    return t;
}

// One argument or result in the form C sees it. libffi is given the address of the union, so each
// member has to start at the same place.
union Raw {
    uint8_t u8;
    int8_t s8;
    uint32_t u32;
    int32_t s32;
    uint64_t u64;
    float f;
    double d;
    void* p;
    ffi_arg widened;
};

void toRaw(DataType t, Value v, Raw& r) {
    // Clears all 8 bytes first, since the narrow cases below write only 1 or 4 of them.
    r.u64 = 0;
    switch (t) {
    case CHAR_U:
    case CHAR_S: r.u8 = static_cast<uint8_t>(v.u); break;
    case INT_U:
    case INT_S: r.u32 = static_cast<uint32_t>(v.u); break;
    case FLOAT: r.f = v.f; break;
    case DOUBLE: r.d = v.d; break;
    default: r.u64 = v.u; break;
    }
}

// Reads exactly the width of the type: an argument that libffi hands to a closure may be only 1 or
// 4 bytes long, and reading more would take in whatever lies beside it.
Value fromRaw(DataType t, const void* p) {
    switch (t) {
    case CHAR_U: return intValue(*static_cast<const uint8_t*>(p));
    case CHAR_S: return intValue(*static_cast<const int8_t*>(p));
    case INT_U: return intValue(*static_cast<const uint32_t*>(p));
    case INT_S: return intValue(*static_cast<const int32_t*>(p));
    case FLOAT: return floatValue(*static_cast<const float*>(p));
    case VOID: return intValue(0);
    default: { Value v; std::memcpy(&v, p, 8); return v; }
    }
}

// What a small integer result looks like in libffi's return slot, which is
// a whole ffi_arg.
void toReturnSlot(DataType t, Value v, void* slot) {
    Raw r;
    toRaw(t, v, r);
    switch (t) {
    case CHAR_U: r.widened = static_cast<ffi_arg>(r.u8); break;
    // The signed member is read back so that the sign spreads over the whole slot: a char of -1 is
    // stored by toRaw as 255, read as s8 it is -1, and all bits of widened become 1.
    case CHAR_S: r.widened = static_cast<ffi_arg>(static_cast<ffi_sarg>(r.s8)); break;
    case INT_U: r.widened = static_cast<ffi_arg>(r.u32); break;
    case INT_S: r.widened = static_cast<ffi_arg>(static_cast<ffi_sarg>(r.s32)); break;
    default: break;
    }
    // A float result occupies 4 bytes of the slot and is not widened; the other types are copied
    // as 8 bytes.
    std::memcpy(slot, &r, t == FLOAT ? 4 : 8);
}

// The counterpart of toReturnSlot for results of C functions: small integers arrive widened to an
// ffi_arg, so they are cut down from that value and not read from the slot's first bytes, which
// would depend on byte order.
Value fromReturnSlot(DataType t, const Raw& r) {
    switch (t) {
    case CHAR_U: return intValue(static_cast<uint8_t>(r.widened));
    case CHAR_S: return intValue(static_cast<int8_t>(r.widened));
    case INT_U: return intValue(static_cast<uint32_t>(r.widened));
    case INT_S: return intValue(static_cast<int32_t>(r.widened));
    default: return fromRaw(t, &r);
    }
}

// Runs when C code calls a subprogram's native entry. The user pointer is the SubprogCode that
// makeEntries registered; the arguments become Values and invoke gets no calling frame, as the
// caller is not interpreted. A void subprogram leaves the return slot untouched.
void closureHandler(ffi_cif*, void* ret, void** args, void* user) {
    auto* code = static_cast<SubprogCode*>(user);
    Value values[MAX_ARGS];
    for (size_t i = 0; i < code->argTypes.size(); ++i) values[i] = fromRaw(code->argTypes[i], args[i]);
    Value r = code->machine->invoke(*code, values, nullptr);
    DataType t = code->src->getReturnType();
    if (t != VOID) toReturnSlot(t, r, ret);
}

// x86-64: "movabs r11, target; jmp r11", placed below 4 GiB so that a
// subprogram's address fits the 4-byte pointers of an i386 unit.
constexpr size_t TRAMPOLINE = 16;
// Writes 2 + 8 + 3 = 13 of the 16 bytes. Because it jumps and does not call, and r11 carries no
// argument, the closure finds registers and stack as the caller left them.
void writeTrampoline(unsigned char* at, void* target) {
    const unsigned char head[] = {0x49, 0xBB};
    const unsigned char tail[] = {0x41, 0xFF, 0xE3};
    uint64_t address = reinterpret_cast<uint64_t>(target);
    std::memcpy(at, head, 2);
    std::memcpy(at + 2, &address, 8);
    std::memcpy(at + 10, tail, 3);
}

struct BuiltinFunction {
    const char* name;
    size_t arguments;
    Builtin builtin;
};
const BuiltinFunction kBuiltins[] = {
    {"alloca", 1, Builtin::ALLOCA}, {"_alloca", 1, Builtin::ALLOCA},   {"malloc", 1, Builtin::MALLOC},
    {"calloc", 2, Builtin::CALLOC}, {"realloc", 2, Builtin::REALLOC}, {"free", 1, Builtin::FREE},
};

void* asPointer(Value v) { return reinterpret_cast<void*>(v.u); }

} // namespace

// The argument count must match as well as the name, so calloc with one argument gives NONE and is
// treated as an ordinary call. callBuiltin may therefore index its arguments without checking.
Builtin interp::builtinNamed(const std::string& name, size_t count) {
    for (const BuiltinFunction& b : kBuiltins)
        if (name == b.name && count == b.arguments) return b.builtin;
    return Builtin::NONE;
}

// Settles the types in which a native call passes its arguments, and whether it is variadic. For
// an undeclared printf called with a pointer, a char and a float, fixed becomes 1 and the types
// become pointer, INT_S and DOUBLE. callNative later converts each value to these types.
void interp::nativeSignature(CallSite& site, const FunctionPrototype* declared) {
    size_t params = site.argTypes.size();
    if (declared) {
        // A call may pass fewer or more arguments than declared; only those present on both sides
        // take the declared type.
        params = std::min(declared->params.size(), params);
        std::copy(declared->params.begin(), declared->params.begin() + params, site.argTypes.begin());
        site.returnType = declared->returnType;
        site.fixed = declared->variadic ? static_cast<int>(params) : -1;
    } else {
        site.fixed = site.pointer ? -1 : fixedArguments(site.name);
        // With fewer arguments than the function's fixed ones, the call cannot be described as
        // variadic and goes out as an ordinary one.
        if (site.fixed >= 0 && static_cast<size_t>(site.fixed) <= params) params = static_cast<size_t>(site.fixed);
        else site.fixed = -1;
    }
    if (site.fixed >= 0)
        for (size_t i = params; i < site.argTypes.size(); ++i) site.argTypes[i] = promotedArgument(site.argTypes[i]);
}

// Gives each subprogram an address that C code can call and records it in byEntry, so that a call
// through a pointer can recognise it. The closures, the cifs and byEntry keep pointers into the
// elements of codes, which must not move afterwards.
void Machine::makeEntries() {
    for (SubprogCode& c : codes) {
        c.machine = this;
        c.argTypes.clear();
        for (TEMP* t : c.src->getAllArgTemps()) c.argTypes.push_back(t->getDataType());
        if (c.argTypes.size() > MAX_ARGS) throw PrepareError{c.src, "more than 64 arguments"};
        for (DataType t : c.argTypes) c.ffiTypes.push_back(ffiType(t));
        if (ffi_prep_cif(&c.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(c.ffiTypes.size()),
                         ffiType(c.src->getReturnType()), c.ffiTypes.data()) != FFI_OK)
            throw PrepareError{c.src, "libffi cannot describe the subprogram's C type"};
        c.closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &c.closureCode));
        if (!c.closure || ffi_prep_closure_loc(c.closure, &c.cif, closureHandler, &c, c.closureCode) != FFI_OK)
            throw PrepareError{c.src, "libffi cannot make a native entry for the subprogram"};
        c.entry = c.closureCode;
        // The closure's own address stays registered even when a trampoline replaces it as the
        // entry below, so both lead to the same subprogram.
        byEntry[reinterpret_cast<uint64_t>(c.closureCode)] = &c;
    }
#if defined(__x86_64__) && defined(MAP_32BIT)
    if (codes.empty() || !memory.isLow()) return;
    // Rounds up to whole 4096-byte pages: 300 subprograms need 4800 bytes, which gives 8192.
    trampolineBytes = (codes.size() * TRAMPOLINE + 4095) & ~size_t(4095);
    void* page = mmap(nullptr, trampolineBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    // Not an error: each entry is still its closure's address.
    if (page == MAP_FAILED) return;
    trampolines = static_cast<char*>(page);
    size_t i = 0;
    // The code has to be written before the mprotect below, which takes away write access. Entries
    // are switched only after that call succeeds, so none points at memory that cannot be
    // executed.
    for (SubprogCode& c : codes) writeTrampoline(reinterpret_cast<unsigned char*>(trampolines + TRAMPOLINE * i++), c.closureCode);
    if (mprotect(page, trampolineBytes, PROT_READ | PROT_EXEC) != 0) return; // keep the closures' own addresses
    i = 0;
    for (SubprogCode& c : codes) {
        c.entry = trampolines + TRAMPOLINE * i++;
        byEntry[reinterpret_cast<uint64_t>(c.entry)] = &c;
    }
#endif
}

// Copes with entries that were only partly made, as makeEntries can throw between two subprograms.
void Machine::releaseEntries() {
    for (SubprogCode& c : codes)
        if (c.closure) ffi_closure_free(c.closure);
    if (trampolines) munmap(trampolines, trampolineBytes);
}

// The unit's own subprogram wins over an outside symbol of the same name.
void* Machine::nativeEntry(const std::string& name) {
    auto it = byName.find(name);
    if (it != byName.end()) return it->second->entry;
    return externalSymbol(name);
}

// The host's lookup comes first and can override a library function; the result is null when
// neither search finds the name.
void* Machine::externalSymbol(const std::string& name) const {
    void* found = options.findSymbol ? options.findSymbol(name) : nullptr;
    return found ? found : dlsym(RTLD_DEFAULT, name.c_str());
}

// Matches entry addresses exactly; null means that the address is not an entry of this unit's
// subprograms.
SubprogCode* Machine::codeAt(uint64_t address) const {
    auto it = byEntry.find(address);
    return it == byEntry.end() ? nullptr : it->second;
}

// Evaluates the function pointer, then the arguments from left to right, and tries three targets
// in turn: a builtin, a subprogram of the unit, a native function. A builtin that declines falls
// through to the others with the same arguments.
Value Machine::callSite(const XNode& n, Frame& f) {
    CallSite& site = *n.call;
    uint64_t pointer = site.pointer ? site.pointer->eval(*site.pointer, f).u : 0;
    Value args[MAX_ARGS];
    for (size_t i = 0; i < site.args.size(); ++i) args[i] = site.args[i]->eval(*site.args[i], f);
    Value builtinResult;
    if (site.builtin != Builtin::NONE && !site.pointer && callBuiltin(n, args, f, builtinResult)) return builtinResult;
    SubprogCode* callee = site.pointer ? codeAt(pointer) : site.callee;
    if (callee) {
        if (site.args.size() != callee->argTypes.size())
            trap(f, n.src, "call of '" + std::string(callee->src->getName().c_str()) + "' with " +
                               std::to_string(site.args.size()) + " arguments; it takes " +
                               std::to_string(callee->argTypes.size()));
        bool fits = true;
        // Arguments are converted to the parameter types because invoke takes the values as they
        // are. The fits flag is not consulted.
        for (size_t i = 0; i < site.args.size(); ++i)
            args[i] = convertTo(args[i], site.args[i]->kind, callee->argTypes[i], fits);
        Value r = invoke(*callee, args, &f);
        DataType from = callee->src->getReturnType();
        // Through a pointer, the call site may expect another type than the subprogram returns, so
        // the result is converted; a direct call returns it unchanged.
        return site.pointer && from != VOID ? convertTo(r, promotedKind(from), site.returnType, fits) : r;
    }
    void* fn = site.native;
    if (site.pointer) {
        if (pointer < NULL_AREA) trap(f, n.src, "call through a null function pointer");
        if (memory.owns(pointer)) trap(f, n.src, "call of an address that is no function");
        fn = reinterpret_cast<void*>(pointer);
    } else if (!fn) {
        // The address is kept in the call site, so a name is looked up once and later calls skip
        // the search.
        fn = site.native = externalSymbol(site.name);
        if (!fn) trap(f, n.src, "call of an unknown function '" + site.name + "'");
    }
    return callNative(site, fn, args, f);
}

Value Machine::callNative(CallSite& site, void* fn, const Value* args, Frame& f) {
    // The call description is built on the first call and reused. It depends only on the site's
    // types, so it also serves a pointer that leads to different functions over time. The cif
    // refers to site.ffiTypes, which must stay unchanged from then on.
    if (!site.cifReady) {
        for (DataType t : site.argTypes) site.ffiTypes.push_back(ffiType(t));
        unsigned count = static_cast<unsigned>(site.ffiTypes.size());
        ffi_type* ret = ffiType(site.returnType);
        ffi_status status = site.fixed >= 0 ? ffi_prep_cif_var(&site.cif, FFI_DEFAULT_ABI, static_cast<unsigned>(site.fixed),
                                                               count, ret, site.ffiTypes.data())
                                            : ffi_prep_cif(&site.cif, FFI_DEFAULT_ABI, count, ret, site.ffiTypes.data());
        if (status != FFI_OK) trap(f, nullptr, "libffi cannot describe the call of '" + site.name + "'");
        site.cifReady = true;
    }
    Raw raw[MAX_ARGS];
    void* pointers[MAX_ARGS];
    for (size_t i = 0; i < site.argTypes.size(); ++i) {
        bool fits = true;
        DataType t = site.argTypes[i]; // the parameter's type, or the promoted variadic argument's
        toRaw(t, convertTo(args[i], site.args[i]->kind, t, fits), raw[i]);
        // Tells the memory about each pointer that leaves for C, before the call is made.
        if (t == POINTER) memory.handedToC(raw[i].u64);
        pointers[i] = &raw[i];
    }
    Raw result;
    result.u64 = 0;
    ffi_call(&site.cif, FFI_FN(fn), &result, pointers);
    return fromReturnSlot(site.returnType, result);
}

// Returns false to decline, and callSite then goes on to the function of that name. A malloc or
// calloc that the interpreter's heap cannot satisfy is passed on in this way.
bool Machine::callBuiltin(const XNode& n, const Value* args, Frame& f, Value& result) {
    result.u = 0;
    switch (n.call->builtin) {
    case Builtin::ALLOCA: result = callAlloca(n, args[0], f); return true;
    case Builtin::MALLOC: result.u = reinterpret_cast<uint64_t>(heap.allocate(args[0].u)); return result.u != 0;
    case Builtin::CALLOC:
        result.u = reinterpret_cast<uint64_t>(heap.allocateZeroed(args[0].u, args[1].u));
        return result.u != 0;
    case Builtin::REALLOC:
        if (args[0].u && !heap.owns(asPointer(args[0]))) return false; // a block of C's own heap
        result.u = reinterpret_cast<uint64_t>(heap.reallocate(asPointer(args[0]), args[1].u));
        // A failed reallocation of the heap's own block is final and yields null, since C's
        // realloc must not be given a block it did not allocate. With a null block there is no
        // such danger, so the call is passed on.
        return result.u != 0 || args[0].u != 0;
    case Builtin::FREE: return heap.release(asPointer(args[0]));
    default: return false;
    }
}

Value Machine::callAlloca(const XNode& n, Value size, Frame& f) {
    // Only the low 32 bits of the size count: a size of -16 asks for 4294967280 bytes.
    char* block = memory.push(static_cast<size_t>(static_cast<uint32_t>(size.u)));
    if (!block) trap(f, n.src, "alloca of " + std::to_string(static_cast<uint32_t>(size.u)) + " bytes: the stack is full");
    Value v;
    v.u = reinterpret_cast<uint64_t>(block);
    return v;
}

} // namespace ICR

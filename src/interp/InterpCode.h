// The pre-resolved form the interpreter runs: every expression becomes an
// XNode holding the function that evaluates it, its C kind, its operands
// and whatever could be looked up before the run (temporary slots,
// addresses, callees); every label becomes a range of XStmts. Nothing of
// this is allocated while the program runs.
#pragma once

#include <ffi.h>

#include <string>
#include <vector>

#include "../ir/SUBPROG.h"
#include "InterpValues.h"

namespace ICR {

class Machine;

namespace interp {

struct Frame;
struct XNode;
struct XStmt;
struct SubprogCode;

using EvalFn = Value (*)(const XNode&, Frame&);
// Returns the index of the label to continue with, or -1 for the next
// statement.
using ExecFn = int (*)(const XStmt&, Frame&);

// Functions the interpreter provides itself: alloca takes the interpreted
// stack, the heap functions take memory below 4 GiB (LowHeap).
enum class Builtin : uint8_t { NONE, ALLOCA, MALLOC, CALLOC, REALLOC, FREE };

// One call site: the callee is known by name (a subprogram of the unit or a
// C function) or comes from a function pointer.
struct CallSite {
    std::string name;
    SubprogCode* callee = nullptr;  // a subprogram of the unit
    void* native = nullptr;         // a C function found by name
    const XNode* pointer = nullptr; // the function pointer, for an indirect call
    Builtin builtin = Builtin::NONE;
    std::vector<const XNode*> args; // each converted to its parameter type
    std::vector<DataType> argTypes; // what a C function receives (nativeSignature)
    DataType returnType = VOID;
    int fixed = -1; // for a variadic C function: the arguments before its "..."
    ffi_cif cif;
    std::vector<ffi_type*> ffiTypes;
    bool cifReady = false;
};

struct XNode {
    EvalFn eval = nullptr;
    CKind kind = K_VOID;  // the C kind of the result
    DataType type = VOID; // the type loaded, stored or converted to
    uint8_t bytes = 0;    // the size in memory of a loaded type
    uint32_t slot = 0;    // a temporary's slot
    const XNode* a = nullptr;
    const XNode* b = nullptr;
    Value constant{};     // a constant, or an address resolved beforehand
    CallSite* call = nullptr;
    const ExprBase* src = nullptr;
};

struct XStmt {
    ExecFn exec = nullptr;
    const XNode* a = nullptr; // destination address, condition or expression
    const XNode* b = nullptr; // source
    DataType type = VOID;     // what a MOVE stores
    uint8_t bytes = 0;        // its size in memory
    uint32_t slot = 0;        // the temporary a MOVE sets
    int target = -1;          // a jump's label; a CJUMP's true label
    int other = -1;           // a CJUMP's false label
    const StmtBase* src = nullptr;
    uint32_t label = 0;       // index of the label it belongs to
    uint32_t number = 0;      // its position in the label, from 1
};

struct XLabel {
    uint32_t first = 0;
    uint32_t end = 0;
    LABEL* src = nullptr;
};

struct SubprogCode {
    SUBPROG* src = nullptr;
    Machine* machine = nullptr;
    std::vector<XLabel> labels;
    std::vector<XStmt> stmts;
    uint32_t start = 0;
    int returnLabel = -1;
    uint32_t tempCount = 0;
    std::vector<uint32_t> argSlots;
    std::vector<DataType> argTypes;
    int returnSlot = -1;
    std::vector<std::pair<uint32_t, size_t>> buffers; // slot and size
    char* labelTokens = nullptr; // label i's address is labelTokens + i
    // The native entry: a libffi closure (and a low trampoline to it).
    ffi_cif cif;
    std::vector<ffi_type*> ffiTypes;
    ffi_closure* closure = nullptr;
    void* closureCode = nullptr;
    void* entry = nullptr;
};

// One activation of an interpreted subprogram.
struct Frame {
    Machine* machine;
    const SubprogCode* code;
    Value* temps;
    uint8_t* isSet;
    const XStmt* stmt;
    Frame* caller;
};

} // namespace interp
} // namespace ICR

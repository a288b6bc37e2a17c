// Calls by the System V AMD64 convention: each argument converted to its
// parameter's type, the first six integer and eight floating ones in
// registers, the rest in 8-byte stack slots in order from rsp; al tells a
// variadic callee how many xmm registers carry arguments.
#include <cstring>
#include <string_view>

#include "../../ir/TypeFacts.h"
#include "X86Lowering.h"

namespace ICR {

namespace {

bool isFloating(DataType t) { return t == FLOAT || t == DOUBLE; }

// The registers a call may change: all but rbx, rsp, rbp and r12 to r15.
RegMask callClobbers() {
    static const RegMask clobbers = [] {
        RegMask m = 0;
        for (int r : {RAX, RCX, RDX, RSI, RDI, R8, R9, R10, R11}) m |= regBit(r);
        for (int r = XMM0; r <= XMM15; ++r) m |= regBit(r);
        return m;
    }();
    return clobbers;
}

// A declared parameter gets its own type; an argument past the declared
// ones takes C's default promotions (8-bit to int, float to double); a
// call without a prototype passes each argument as its own type.
DataType parameterType(const FunctionPrototype* p, size_t i, DataType arg) {
    if (!p) return arg;
    if (i < p->params.size()) return p->params[i];
    if (arg == FLOAT) return DOUBLE;
    return promotedType(arg);
}

} // namespace

X86Lowering::Val X86Lowering::lowerCall(CALL* c) {
    const ArenaString& name = c->getFunctionName();
    // Compared as views: a name of another length is told at once.
    const std::string_view called(name.data(), name.size());
    if (!c->getFunctionPointer() && (called == "alloca" || called == "_alloca")) return lowerAlloca(c);
    Callee* callee = c->getFunctionPointer() ? nullptr : &calleeOf(c);
    const FunctionPrototype* proto = callee ? callee->proto : nullptr;
    const X86CallingConvention& cc = x86CallingConvention();
    const auto& args = c->getArgs();
    // This call's arguments go on the list of every call being lowered,
    // which keeps its room from one call to the next.
    const size_t first = callArguments.size();
    int ints = 0, sses = 0, stack = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        Val v = operandOf(args[i]);
        DataType pt = parameterType(proto, i, args[i]->getDataType());
        v = convert(v, pt == VOID ? v.type : pt);
        bool sse = isFloating(v.type);
        int& used = sse ? sses : ints;
        if (used < (sse ? cc.sseArgCount : cc.intArgCount)) callArguments.push_back({v, sse ? cc.sseArgs[used] : cc.intArgs[used], -1});
        else callArguments.push_back({v, -1, stack++});
        ++used;
    }
    const size_t end = callArguments.size();
    Val target{};
    if (TEMP* fp = c->getFunctionPointer()) target = regVal(inReg(valueOf(fp)), POINTER);
    // Stack slots first, then registers: nothing between the register
    // moves and the call may disturb them.
    for (size_t i = first; i < end; ++i) {
        const CallArgument& a = callArguments[i];
        if (a.reg >= 0) continue;
        MachineOperand slot;
        slot.kind = MachineOperand::MEM;
        slot.reg = RSP;
        slot.value = static_cast<long long>(a.stack) * cc.stackSlotBytes;
        slot.width = static_cast<uint8_t>(a.value.type == FLOAT ? 4 : 8);
        if (isFloating(a.value.type)) {
            emit(a.value.type == FLOAT ? X_MOVSS : X_MOVSD, {slot, reg(inReg(a.value), a.value.type)});
        } else {
            MachineOperand src = source(a.value);
            if (src.kind == MachineOperand::REG) src.width = 8;
            emit(X_MOV, {slot, src});
        }
    }
    RegMask uses = 0;
    for (size_t i = first; i < end; ++i) {
        const CallArgument& a = callArguments[i];
        if (a.reg < 0) continue;
        DataType t = a.value.type;
        uses |= regBit(a.reg);
        if (isFloating(t)) emit(X_MOVAPS, {reg(a.reg, t), reg(inReg(a.value), t)});
        else emit(X_MOV, {reg(a.reg, t), source(a.value)});
    }
    callArguments.resize(first);
    if (!proto || proto->variadic) {
        emit(X_MOV, {reg(RAX, INT_S), MachineOperand::imm(sses < cc.sseArgCount ? sses : cc.sseArgCount)});
        uses |= regBit(RAX);
    }
    f.outgoingBytes = std::max(f.outgoingBytes, static_cast<unsigned>(stack * cc.stackSlotBytes));
    f.hasCalls = true;
    if (callee && callee->symbol < 0) callee->symbol = calleeSymbol(name.c_str());
    MachineInstr& call = emit(X_CALL, {callee ? MachineOperand::symbolOp(callee->symbol) : operand(target)});
    f.setImplicit(call, uses, callClobbers());
    DataType t = c->getDataType();
    if (t == VOID || static_cast<unsigned>(t) >= VOID) return immVal(0, INT_S);
    int x = newReg(t);
    if (isFloating(t)) emit(X_MOVAPS, {reg(x, t), reg(cc.sseResult, t)});
    else if (t == CHAR_U || t == CHAR_S) emit(t == CHAR_U ? X_MOVZX : X_MOVSX, {reg(x, t), MachineOperand::regOp(cc.intResult, 1)});
    else emit(X_MOV, {reg(x, t), reg(cc.intResult, t)});
    return regVal(x, t);
}

// The prototype of the function `c` calls by name, kept with the name
// among the few called last: generated code calls a handful of functions
// over and over, and the host's answer depends on the name alone. Its
// symbol is found at the first call that needs it, where it always was.
X86Lowering::Callee& X86Lowering::calleeOf(CALL* c) {
    const ArenaString& name = c->getFunctionName();
    for (Callee& known : recentCallees)
        if (known.known && known.name.size() == name.size() &&
            std::memcmp(known.name.data(), name.data(), name.size()) == 0)
            return known;
    Callee& replaced = recentCallees[nextCallee];
    nextCallee = (nextCallee + 1) % RECENT_CALLEES;
    replaced.known = true;
    replaced.name.assign(name.data(), name.size());
    replaced.proto = host.prototypeOf(c);
    replaced.symbol = -1;
    return replaced;
}

// The entry of the symbol a call of `name` goes through; asked of the
// host once per function name.
int X86Lowering::calleeSymbol(const char* name) {
    auto found = calleeSymbols.find(name);
    if (found != calleeSymbols.end()) return found->second;
    int symbol = f.symbol(host.functionSymbol(name) + "@PLT");
    calleeSymbols.emplace(name, symbol);
    return symbol;
}

// The block comes off the stack, rounded up to keep rsp aligned; it lies
// above the outgoing argument area, which stays at rsp.
X86Lowering::Val X86Lowering::lowerAlloca(CALL* c) {
    int size = copyOf(convert(c->getArgs().empty() ? immVal(0, INT64_U) : operandOf(c->getArgs().front()),
                              INT64_U));
    emit(X_ADD, {reg(size, INT64_U), MachineOperand::imm(15)});
    emit(X_AND, {reg(size, INT64_U), MachineOperand::imm(-16)});
    emit(X_SUB_RSP, {reg(size, INT64_U)});
    MachineOperand area;
    area.kind = MachineOperand::MEM;
    area.frame = ALLOCA_AREA;
    int x = newReg(POINTER);
    emit(X_LEA, {reg(x, POINTER), area});
    return regVal(x, POINTER);
}

} // namespace ICR

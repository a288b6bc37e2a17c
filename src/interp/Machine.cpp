// Preparing a unit, running a subprogram's labels, and the reports of what
// stops a run.
#include "Machine.h"

#include <cstring>
#include <limits>

#include "../ir/Verifier.h"
#include "InterpEval.h"

namespace ICR {

using namespace interp;

namespace {

// Frames shown below the one that stopped.
constexpr int BACKTRACE_FRAMES = 8;

} // namespace

// A step limit of 0 becomes the largest uint64_t, so the run loop needs a single comparison.
// maxSteps is declared before the options member and so reads the parameter before it is moved
// from; the body must use this->options for the same reason.
Machine::Machine(const ICR_file& unit, InterpOptions options)
    : maxSteps(options.maxSteps ? options.maxSteps : std::numeric_limits<uint64_t>::max()),
      unit(unit), options(std::move(options)) {
    // A PrepareError is turned into text here, so the constructor still completes and the object
    // reports the failure through ready and prepareError.
    try {
        prepare();
        ready = true;
    } catch (const PrepareError& e) {
        std::string where = e.node && this->options.where ? this->options.where(e.node) : "";
        // The node's own text is a fallback, appended in brackets when no source place is known.
        std::string node = e.node ? nodeRefText(const_cast<TreeBase*>(e.node)) : "";
        prepareError = (where.empty() ? "" : where + ": ") + "error: " + e.message +
                       (node.empty() || where.size() ? "" : " (" + node + ")");
    }
}

Machine::~Machine() { releaseEntries(); }

unsigned Machine::sizeInMemory(DataType t) const {
    return t == POINTER ? static_cast<unsigned>(unit.pointerSize()) : ExprBase::sizeOfDataType(t);
}

// Verification comes first, so the later steps work on a unit the Verifier has accepted. Every
// subprogram is registered in byName before the first one is compiled. The pointers stored there
// stay valid while codes grows, because a deque does not move its elements on emplace_back.
void Machine::prepare() {
    Verifier verifier(unit);
    if (!verifier.isValid()) throw PrepareError{verifier.getProblems().front().node, verifier.getProblems().front().message};
    for (SUBPROG* s : unit.getSubprogs()) {
        codes.emplace_back();
        codes.back().src = s;
        byName.emplace(s->getName().c_str(), &codes.back());
    }
    layOutData();
    makeEntries();
    fillData();
    for (SubprogCode& c : codes) compileSubprog(*this, c);
    // One slot is one 8-byte Value: the default of 64 MiB gives 8388608 slots. setStack has a flag
    // for each slot under the same index.
    valueCapacity = options.stackBytes / sizeof(Value);
    valueStack.reset(new Value[valueCapacity]);
    setStack.reset(new uint8_t[valueCapacity]);
}

// Gives, for example, "subprogram 'f', label L3, statement 2 (MOVE)", followed by the source place
// if there is one. A frame whose stmt is null yields the subprogram alone.
std::string Machine::placeOf(const Frame& f) const {
    std::string text = "subprogram '" + std::string(f.code->src->getName().c_str()) + "'";
    if (!f.stmt) return text;
    const XLabel& l = f.code->labels[f.stmt->label];
    text += ", label L" + std::to_string(l.src->getId()) + ", statement " + std::to_string(f.stmt->number) + " (" +
            nodeTypeName(const_cast<StmtBase*>(f.stmt->src)->getNodeType()) + ")";
    std::string where = options.where ? options.where(f.stmt->src) : "";
    return where.empty() ? text : text + " at " + where;
}

// "FILE:LINE:COL: error: " where the node (or else the statement) stands.
// Temporaries and names are shared by all their uses: their place is the
// declaration, so the statement tells more.
std::string Machine::describe(const Frame& f, const TreeBase* node) const {
    if (node) {
        NodeType t = const_cast<TreeBase*>(node)->getNodeType();
        if (t == NODE_TEMP || t == NODE_BUF_TEMP || t == NODE_NAME) node = nullptr;
    }
    std::string where = node && options.where ? options.where(node) : "";
    // Reached when no node was given, when it was one of the shared kinds, or when its place is
    // unknown.
    if (where.empty() && f.stmt && options.where) where = options.where(f.stmt->src);
    return (where.empty() ? "" : where + ": ") + "error: ";
}

// Builds the report by walking the caller links outwards, then throws it; it does not return. The
// stopped frame has its own line and is not counted: with ten callers, eight are listed and "..."
// stands for the rest.
void Machine::trap(const Frame& f, const TreeBase* node, const std::string& message) {
    std::string report = describe(f, node) + message + "\n    in " + placeOf(f) + "\n";
    int shown = 0;
    for (const Frame* c = f.caller; c; c = c->caller) {
        if (++shown > BACKTRACE_FRAMES) {
            report += "    ...\n";
            break;
        }
        report += "    called from " + placeOf(*c) + "\n";
    }
    throw InterpTrap{report};
}

namespace {

// Gives back what a frame took, also when a trap unwinds it.
struct FrameScope {
    Machine& m;
    size_t memoryMark;
    // These references reach the machine's private counters, which invoke hands in; the saved
    // fields beside them are copies of the old values.
    size_t& valueTop;
    size_t savedTop;
    unsigned& depth;
    Frame*& top;
    Frame* savedFrame;
    ~FrameScope() {
        m.memory.release(memoryMark);
        valueTop = savedTop;
        --depth;
        top = savedFrame;
    }
};

} // namespace

// Runs one subprogram on slots taken from the shared value stack, and is re-entered for nested
// calls. Without a caller, the innermost active frame becomes the parent, which keeps the
// backtrace connected; at the outermost entry there is none, and refuse throws a report without a
// place.
Value Machine::invoke(const SubprogCode& code, const Value* args, Frame* caller) {
    Frame* parent = caller ? caller : top;
    auto refuse = [&](const std::string& message) {
        if (parent) trap(*parent, nullptr, message);
        throw InterpTrap{"error: " + message + "\n"};
    };
    // Both limits are tested before anything is taken, so a refusal leaves nothing to give back.
    // With maxDepth 10000, the call that would make frame 10001 is refused.
    if (depth >= options.maxDepth) refuse("call depth limit of " + std::to_string(options.maxDepth) + " reached");
    if (valueTop + code.tempCount > valueCapacity) refuse("the interpreter's stack is full");
    Frame f{this, &code, valueStack.get() + valueTop, setStack.get() + valueTop, nullptr, parent};
    // Must be built before the three updates below: it copies the old valueTop and top, and its
    // destructor undoes exactly one increment of depth. Nothing between here and that increment
    // can throw.
    FrameScope scope{*this, memory.stackMark(), valueTop, valueTop, depth, top, top};
    valueTop += code.tempCount;
    ++depth;
    top = &f;
    // The slots may still carry flags of an earlier frame, which would make an unset temporary
    // look set.
    std::memset(f.isSet, 0, code.tempCount);
    // The number of arguments is not checked here: args must hold at least one value per argument
    // slot, as run ensures before it calls.
    for (size_t i = 0; i < code.argSlots.size(); ++i) {
        f.temps[code.argSlots[i]] = args[i];
        f.isSet[code.argSlots[i]] = 1;
    }
    for (const auto& buffer : code.buffers) {
        char* at = memory.push(buffer.second);
        if (!at) trap(f, nullptr, "the interpreter's stack is full");
        // The temporary of a buffer holds the buffer's address and counts as set from the start.
        // The memory itself goes back when the scope releases to its mark.
        f.temps[buffer.first].u = reinterpret_cast<uint64_t>(at);
        f.isSet[buffer.first] = 1;
    }
    const XStmt* stmts = code.stmts.data();
    uint32_t label = code.start;
    // Each exec returns a negative number to continue with the next statement, or the index of the
    // label to jump to, which ends the inner loop early.
    for (;;) {
        const XLabel& l = code.labels[label];
        int next = -1;
        for (const XStmt* s = stmts + l.first; s != stmts + l.end; ++s) {
            f.stmt = s;
            // Counted before executing: with a limit of 5, the sixth statement traps without
            // running, and steps then reads 6.
            if (++steps > maxSteps) trap(f, nullptr, "step limit of " + std::to_string(maxSteps) + " reached");
            if ((next = s->exec(*s, f)) >= 0) break;
        }
        if (next >= 0) {
            label = static_cast<uint32_t>(next);
            continue;
        }
        // Only the return label may run off its end. For any other label stmt is cleared first, so
        // the report names the label itself and not its last statement.
        if (static_cast<int>(label) == code.returnLabel) break;
        f.stmt = nullptr;
        trap(f, l.src, "label L" + std::to_string(l.src->getId()) + " ends without a jump");
    }
    // Without a return temporary, a zero is handed back as a placeholder.
    if (code.returnSlot < 0) return intValue(0);
    if (!f.isSet[code.returnSlot]) {
        f.stmt = nullptr;
        trap(f, code.src->getReturnTemp(), "return value t" + std::to_string(code.src->getReturnTemp()->getId()) +
                                                " was never set");
    }
    return f.temps[code.returnSlot];
}

// Common frame of a run: resets the step count and turns an InterpTrap into an outcome with ok
// false. steps is filled in either way, so a stopped run also tells how far it got.
InterpOutcome Machine::finish(const std::function<InterpValue()>& body) {
    InterpOutcome outcome;
    if (!ready) {
        outcome.error = prepareError;
        return outcome;
    }
    steps = 0;
    try {
        outcome.value = body();
        outcome.ok = true;
    } catch (const InterpTrap& t) {
        outcome.error = t.report;
    }
    outcome.steps = steps;
    return outcome;
}

namespace {

// A caller's value, held as a whole int64, a double or an address,
// converted to the parameter's type.
Value fromInterpValue(const InterpValue& v, DataType to) {
    bool fits = true;
    Value x;
    // Copies all 8 bytes whichever member was set; the kind chosen below says how to read them. A
    // FLOAT arrives as a double, so it starts from K_DOUBLE and is narrowed by the conversion.
    x.i = v.i;
    CKind from = K_LLONG;
    if (v.type == FLOAT || v.type == DOUBLE) from = K_DOUBLE;
    if (v.type == POINTER) from = K_PTR;
    return convertTo(x, from, to, fits);
}

InterpValue toInterpValue(Value v, DataType t) {
    InterpValue r;
    r.type = t;
    // A float fills only 4 bytes of the Value and has to be widened; the other types, DOUBLE
    // included, pass as unchanged bits.
    if (t == FLOAT) r.d = v.f;
    else r.i = v.i;
    return r;
}

[[noreturn]] void entryError(const std::string& message) { throw InterpTrap{"error: " + message + "\n"}; }

} // namespace

InterpOutcome Machine::run(const std::string& entry, const std::vector<InterpValue>& args) {
    // The lookup and the argument count are checked inside the body, so that their errors also end
    // up in the outcome, and only once the machine is known to be ready.
    return finish([&] {
        auto it = byName.find(entry);
        if (it == byName.end()) entryError("the unit has no subprogram '" + entry + "'");
        const SubprogCode& code = *it->second;
        if (args.size() != code.argTypes.size())
            entryError("subprogram '" + entry + "' takes " + std::to_string(code.argTypes.size()) +
                       " arguments, given " + std::to_string(args.size()));
        std::vector<Value> values;
        for (size_t i = 0; i < args.size(); ++i) values.push_back(fromInterpValue(args[i], code.argTypes[i]));
        return toInterpValue(invoke(code, values.data(), nullptr), code.src->getReturnType());
    });
}

InterpOutcome Machine::runMain(const std::vector<std::string>& argv) {
    auto it = byName.find("main");
    // run also produces the error for these cases. A main without parameters simply runs, while
    // one with a single parameter is reported as taking 1 argument, given 0.
    if (!ready || it == byName.end() || it->second->argTypes.size() != 2) return run("main", {});
    // argc and an argv laid out as the IR sees memory: pointers of the
    // target's size.
    size_t mark = memory.stackMark();
    const unsigned step = sizeInMemory(POINTER);
    // One slot more than there are strings: two strings with 4-byte pointers take 12 bytes, and
    // the second pointer stands at offset 4.
    char* table = memory.push(step * (argv.size() + 1));
    if (table) memory.stored(reinterpret_cast<uint64_t>(table), static_cast<unsigned>(step * (argv.size() + 1)));
    for (size_t i = 0; table && i < argv.size(); ++i) {
        char* s = memory.push(argv[i].size() + 1);
        if (!s) break;
        std::memcpy(s, argv[i].c_str(), argv[i].size() + 1);
        memory.stored(reinterpret_cast<uint64_t>(s), static_cast<unsigned>(argv[i].size() + 1));
        Value v;
        v.u = reinterpret_cast<uint64_t>(s);
        storeValue(POINTER, step, table + step * i, v);
    }
    InterpOutcome out = run("main", {InterpValue::integer(INT_S, static_cast<int64_t>(argv.size())),
                                     InterpValue::pointer(table)});
    // Only now, since the program reads the table and strings while it runs. A trap does not skip
    // this, because run returns it as an outcome.
    memory.release(mark);
    return out;
}

} // namespace ICR

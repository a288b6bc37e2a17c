// Which units the assembly emitter can translate: its code works on 8-bit,
// 32-bit and pointer values only.
#include "AsmModel.h"

#include "../../ir/ICR_file.h"
#include "../../ir/SeqWalk.h"
#include "../../ir/TypeFacts.h"

#include <string>
#include <string_view>
#include <vector>

namespace ICR {

namespace {

// Searches a unit for the first value wider than four bytes or of floating class, so a 4-byte
// floating value is refused as well. The public entry points go through subprograms, then each
// one's return type, argument temporaries and labelled statements, handing every statement to a
// recursive descent over its expressions. The first hit ends the search and is returned as the
// offending node, with null meaning nothing was found. The reason text is built only for a hit, so
// a caller's string stays untouched otherwise.
bool isBeyond32Bit(DataType t) {
    const DataTypeFacts& f = dataTypeFacts(t);
    return f.size > 4 || f.typeClass == FLOATING_CLASS;
}

// The first type of the declared prototype a call follows that the code
// cannot pass or return, or VOID.
DataType wideDeclaredType(CALL* c, const ICR_file& unit) {
    // A call through a pointer has no declared prototype to look up by name; its own type, pointer
    // expression and arguments are still checked by firstWideExpr.
    if (c->getFunctionPointer()) return VOID;
    const FunctionPrototype* p =
        unit.getDeclaredPrototype(std::string(c->getFunctionName().data(), c->getFunctionName().size()));
    if (!p) return VOID;
    if (isBeyond32Bit(p->returnType)) return p->returnType;
    for (DataType t : p->params)
        if (isBeyond32Bit(t)) return t;
    return VOID;
}

// isBeyond32Bit as a set: bit t for data type t.
unsigned wideTypeBits() {
    static_assert(DATATYPE_COUNT <= 32, "a bit per data type");
    unsigned bits = 0;
    for (int t = 0; t < DATATYPE_COUNT; ++t)
        if (isBeyond32Bit(static_cast<DataType>(t))) bits |= 1u << t;
    return bits;
}

// The first node of a statement or expression that the code cannot
// handle. Pre-order: the node itself, then its operands left to right. The
// elements of a NAME are data, not code, and are not looked at. A call
// that follows a declared prototype counts as wide when the prototype is;
// what the last callee's prototype says is remembered, since calls tend to
// come in runs of one callee.
class WideSearch {
public:
    explicit WideSearch(const ICR_file& unit);
    ExprBase* inStmt(StmtBase* s);

private:
    bool wide(int t) const { return static_cast<unsigned>(t) < 32 && (wideTypes >> t & 1u); }
    bool wideCall(CALL* c);
    ExprBase* walk(ExprBase* e);

    const ICR_file& unit;
    unsigned wideTypes; // wideTypeBits()
    std::vector<ExprBase*> pending;
    std::string lastCallee;
    bool lastWide = false;
    bool known = false;
};

WideSearch::WideSearch(const ICR_file& unit) : unit(unit), wideTypes(wideTypeBits()) {}

bool WideSearch::wideCall(CALL* c) {
    if (c->getFunctionPointer()) return false;
    std::string_view name(c->getFunctionName().data(), c->getFunctionName().size());
    if (!known || name != lastCallee) {
        lastWide = wideDeclaredType(c, unit) != VOID;
        lastCallee.assign(name.data(), name.size());
        known = true;
    }
    return lastWide;
}

// Operands still to look at wait on a stack, the next one on top; `e` is
// looked at first.
ExprBase* WideSearch::walk(ExprBase* e) {
    for (;;) {
        if (e) {
            if (wide(e->getDataType())) return e;
            switch (e->getNodeType()) {
            case NODE_BINOP:
                pending.push_back(static_cast<BINOP*>(e)->getRight());
                e = static_cast<BINOP*>(e)->getLeft();
                continue;
            case NODE_UNOP:
                e = static_cast<UNOP*>(e)->getExpr();
                continue;
            case NODE_MEM:
                e = static_cast<MEM*>(e)->getExpr();
                continue;
            case NODE_CALL: {
                auto* c = static_cast<CALL*>(e);
                if (wideCall(c)) return c;
                const auto& args = c->getArgs();
                for (size_t i = args.size(); i > 0; --i) pending.push_back(args[i - 1]);
                e = c->getFunctionPointer();
                continue;
            }
            default: break;
            }
        }
        if (pending.empty()) return nullptr;
        e = pending.back();
        pending.pop_back();
    }
}

ExprBase* WideSearch::inStmt(StmtBase* s) {
    if (!s) return nullptr;
    pending.clear();
    switch (s->getNodeType()) {
    case NODE_MOVE:
        pending.push_back(static_cast<MOVE*>(s)->getSrc());
        return walk(static_cast<MOVE*>(s)->getDst());
    case NODE_CJUMP:
        pending.push_back(static_cast<CJUMP*>(s)->getRight());
        return walk(static_cast<CJUMP*>(s)->getLeft());
    case NODE_JUMP: return walk(static_cast<JUMP*>(s)->getExpr());
    case NODE_EXP: return walk(static_cast<EXP*>(s)->getExpr());
    case NODE_SEQ: {
        ExprBase* found = nullptr;
        walkSeqTree(s, [&found, this](StmtBase* part) {
            if (!found) found = inStmt(part);
        });
        return found;
    }
    default: return nullptr;
    }
}

std::string describe(const char* what, DataType t) {
    return std::string(what) + " of type " + dataTypeName(t) +
           ": the assembly emitter writes 32-bit code for 8-bit, 32-bit and pointer values only";
}

std::string describeWide(ExprBase* e, const ICR_file& unit) {
    if (isBeyond32Bit(e->getDataType())) return describe(nodeTypeName(e->getNodeType()), e->getDataType());
    // firstWideExpr returns a node whose own type fits only when it is a CALL with a wide
    // prototype, so this cast holds. The tests here must stay in step with that function.
    auto* c = static_cast<CALL*>(e);
    std::string what = "CALL of '" + std::string(c->getFunctionName().data(), c->getFunctionName().size()) +
                       "' following a prototype with a value";
    return describe(what.c_str(), wideDeclaredType(c, unit));
}

} // namespace

TreeBase* DecompileASM::firstUntranslatableNode(const ICR_file& unit, std::string* reason) {
    for (SUBPROG* s : unit.getSubprogs())
        if (TreeBase* found = firstUntranslatableNode(unit, s, reason)) return found;
    return nullptr;
}

bool DecompileASM::mayRefuse(SUBPROG* s, uint64_t exprTypes, uint64_t declaredPrototypeTypes) {
    if (isBeyond32Bit(s->getReturnType())) return true;
    for (uint64_t types : {exprTypes, declaredPrototypeTypes})
        if ((types & wideTypeBits()) || types >> DATATYPE_COUNT) return true;
    for (TEMP* t : s->getAllArgTemps())
        if (isBeyond32Bit(t->getDataType())) return true;
    return false;
}

TreeBase* DecompileASM::firstUntranslatableNode(const ICR_file& unit, SUBPROG* s, std::string* reason) {
    if (isBeyond32Bit(s->getReturnType())) {
        if (reason) *reason = describe("return value", s->getReturnType());
        return s;
    }
    for (TEMP* t : s->getAllArgTemps()) {
        if (isBeyond32Bit(t->getDataType())) {
            if (reason) *reason = describe("argument", t->getDataType());
            return t;
        }
    }
    WideSearch search(unit);
    for (const auto& entry : s->getAllLabels()) {
        for (StmtBase* stmt : entry.second->getStmts()) {
            if (ExprBase* found = search.inStmt(stmt)) {
                if (reason) *reason = describeWide(found, unit);
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace ICR

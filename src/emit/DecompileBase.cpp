#include "DecompileBase.h"

#include <typeinfo>
#include <vector>

#include "../ir/ICR_file.h"

namespace ICR {

namespace {

// The label a statement continues with when its jump is not taken, or null
// when it has none worth laying out next: the target of a JUMP to a label,
// the false target of a CJUMP. A true target is never followed.
LABEL* fallThroughTarget(StmtBase* s) {
    switch (s->getNodeType()) {
    case NODE_JUMP: {
        auto* j = static_cast<JUMP*>(s);
        return j->getKind() == DIRECT_LABEL ? j->getTarget() : nullptr;
    }
    case NODE_CJUMP: return static_cast<CJUMP*>(s)->getIfFalse();
    default: return nullptr;
    }
}

// The annotation of `n` if it is of class A, else null. The classes are
// final, so comparing the dynamic type tells what a cast would, without the
// cost of a search through the class tree on every label and jump.
template <class A>
A* annotationOf(TreeBase* n) {
    TreeAnnotation* a = n->getAnnotation();
    return a && typeid(*a) == typeid(A) ? static_cast<A*>(a) : nullptr;
}

} // namespace

// A label's jump is its last statement (or ends it, in a SEQ): the Verifier
// refuses a statement after it. Only that statement can lead the layout on,
// so the others are not walked; on a large unit each list node walked is a
// cache miss.
StmtBase* DecompileBase::lastStmtOf(const LABEL* l) {
    return l->containsStmts() && !l->getStmts().empty() ? l->getStmts().back() : nullptr;
}

DecompileBase::DecompileBase(std::ostream& out, bool gcc) : gcc(gcc), ownSink(&out), out(&ownSink) {
    output.flavour = gcc ? GNU_C : C_ASM_BLOCKS;
}

DecompileBase::DecompileBase(std::ostream& out, const OutputOptions& options)
    : gcc(options.flavour == GNU_C), output(options), ownSink(&out), out(&ownSink) {}

DecompileBase::~DecompileBase() = default;

// Deep nesting is rare: the run of blanks covers the usual depths in one
// piece, and deeper ones take it several times.
void DecompileBase::writeIndent(unsigned n) {
    static constexpr char BLANKS[] = "                                                                ";
    constexpr unsigned STEPS = (sizeof BLANKS - 1) / 4;
    for (; n > STEPS; n -= STEPS) out->write(BLANKS, sizeof BLANKS - 1);
    out->write(BLANKS, 4 * n);
}

const FunctionPrototype* DecompileBase::declarationOf(CALL* c) const {
    if (!declarations || c->getFunctionPointer()) return nullptr;
    auto found = declarations->find(std::string(c->getFunctionName().data(), c->getFunctionName().size()));
    return found == declarations->end() ? nullptr : &found->second;
}

void DecompileBase::beginUnit(const ICR_file& unit, bool statementsKnown) {
    if (statementsKnown) return names.avoidNamesOf(unit);
    std::vector<std::string> found;
    GeneratedNames::collectNamesOutsideCalls(unit, found);
    names.avoid(found);
    // A valid call by name calls alloca, a subprogram of the unit, a
    // function with a prototype from a call (all among the names above),
    // or a declared function: only the last can bring a name of its own.
    std::vector<std::string> declared;
    for (const auto& entry : unit.getDeclaredPrototypes()) declared.push_back(entry.first);
    callsMayCollide = names.anyCollides(declared);
}

bool DecompileBase::keepsMadeUpNames(SUBPROG* s) const {
    if (!callsMayCollide) return true;
    std::vector<std::string> called;
    GeneratedNames::collectCalledNames(s, called);
    return !names.anyCollides(called);
}

bool DecompileBase::decompileSubprog(SUBPROG* s) {
    curSubprog = s;
    s->accept(this);
    knownUses = nullptr;
    indentLevel = 0;
    labelOrder.clear();
    curSubprog = nullptr;
    curLabel = nullptr;
    return true;
}

bool DecompileBase::place(LABEL* l) {
    if (annotationOf<LABELAnnotation>(l)) return false;
    l->setAnnotation(new LABELAnnotation, true);
    labelOrder.push_back(l);
    return true;
}

void DecompileBase::orderLabels() {
    LABEL* start = curSubprog->getStartLabel();
    LABEL* ret = curSubprog->getReturnLabel();
    // The worklist doubles as the copy of the label table: labels that the
    // walk might add or drop cannot disturb it.
    std::vector<LABEL*> worklist;
    worklist.reserve(curSubprog->getAllLabels().size() + 2);
    if (start) worklist.push_back(start);
    for (const auto& entry : curSubprog->getAllLabels())
        if (entry.second != start && entry.second != ret) worklist.push_back(entry.second);
    if (ret) worklist.push_back(ret);
    labelOrder.reserve(worklist.size()); // each label is placed once

    for (LABEL* l : worklist) {
        if (!place(l)) continue;
        LABEL* current = l;
        if (StmtBase* last = lastStmtOf(l)) traceStmt(last, current);
    }
}

// Depth first, a SEQ's left before its right, like a recursive descent; the
// pending stack replaces the recursion so that a chain of a million jumps
// cannot exhaust the call stack.
void DecompileBase::traceStmt(StmtBase* s, LABEL*& current) {
    std::vector<StmtBase*>& pending = tracePending;
    pending.assign(1, s);
    while (!pending.empty()) {
        StmtBase* st = pending.back();
        pending.pop_back();
        if (!st) continue;
        if (st->getNodeType() == NODE_SEQ) {
            auto* seq = static_cast<SEQ*>(st);
            pending.push_back(seq->getRight());
            pending.push_back(seq->getLeft());
            continue;
        }
        LABEL* target = fallThroughTarget(st);
        if (!target || !place(target)) continue;
        st->setAnnotation(new TraceAnnotation(current), true);
        current = target;
        if (StmtBase* last = lastStmtOf(target)) pending.push_back(last);
    }
}

bool DecompileBase::fallsThrough(StmtBase* jump) const {
    auto* trace = annotationOf<TraceAnnotation>(jump);
    return trace && trace->fromLabel == curLabel;
}

} // namespace ICR

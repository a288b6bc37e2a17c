// C text of statements, labels and whole functions.
#include "DecompileC.h"

#include <cstdint>

#include "../../ir/SeqWalk.h"
#include "../../ir/ICR_file.h"
#include "../../ir/PointerSet.h"

namespace ICR {

namespace {

bool isArrayName(ExprBase* e) {
    if (e->getNodeType() != NODE_NAME) return false;
    NameKind k = static_cast<NAME*>(e)->getKind();
    return k == CONST_ARRAY_REF || k == DATA_ARRAY_REF || k == STRINGLIT_REF;
}

// Array names are arrays of other element types, or const text: storing
// their address, or an address computed from it, takes a cast.
bool needsPointerCast(ExprBase* src, NodeType srcType) {
    if (srcType == NODE_NAME) return isArrayName(src);
    if (srcType != NODE_BINOP) return false;
    auto* b = static_cast<BINOP*>(src);
    return isArrayName(b->getLeft()) || isArrayName(b->getRight());
}

} // namespace

// The temporaries of one subprogram, each with a few bits of marks, found by
// address in an open-addressed table: marking one costs a multiplication and
// a probe or two, where a node-based set would allocate and a tree of sets
// would chase pointers.
class DecompileC::TempMarks {
public:
    static constexpr unsigned char USED = 1;
    static constexpr unsigned char ARGUMENT = 2;

    explicit TempMarks(const SUBPROG::TempList& temps) {
        size_t room = 16;
        while (room < 2 * temps.size()) room *= 2;
        keys.assign(room, nullptr);
        marks.assign(room, 0);
        for (const TEMP* t : temps) keys[slotOf(t)] = t;
    }
    // A temporary that is not the subprogram's own is left unmarked.
    void mark(const TEMP* t, unsigned char m) {
        size_t i = slotOf(t);
        if (keys[i]) marks[i] |= m;
    }
    bool has(const TEMP* t, unsigned char m) const { return marks[slotOf(t)] & m; }

private:
    size_t slotOf(const TEMP* t) const {
        size_t mask = keys.size() - 1;
        size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (keys[i] && keys[i] != t) i = (i + 1) & mask;
        return i;
    }

    std::vector<const TEMP*> keys;
    std::vector<unsigned char> marks;
};

DecompileC::DecompileC(std::ostream& out, bool gcc) : DecompileBase(out, gcc) { cachePrefixes(); }
DecompileC::DecompileC(std::ostream& out, const OutputOptions& options) : DecompileBase(out, options) {
    cachePrefixes();
}

DecompileC::~DecompileC() = default;

// A valid call by name calls alloca or a function among the names outside
// calls, or a declared one; only when a declared name collides with a prefix
// can the calls change the prefixes, and only then are they walked.
// Lengthening a prefix for more names starts from where the fewer names left
// it, so the result is that of one choice over all of them.
void DecompileC::beginUnit(const ICR_file& unit, bool statementsKnown) {
    DecompileBase::beginUnit(unit, false);
    if (statementsKnown && callsMayCollide) names.avoidNamesOf(unit);
    cachePrefixes();
}

void DecompileC::lineEnd() {
    *out << '\n';
}

void DecompileC::visit(EXP* n) {
    n->getExpr()->accept(this);
    indent(0) << ";\n";
}

void DecompileC::visit(SEQ* n) {
    walkSeqTree(n, [this](StmtBase* s) { s->accept(this); });
}

// The destination is most often a temporary, written here without its visit.
void DecompileC::visit(MOVE* n) {
    ExprBase* src = n->getSrc();
    NodeType srcType = src->getNodeType();
    if (!gcc && srcType == NODE_NAME && static_cast<NAME*>(src)->isLabelRef()) {
        labelAddressStore(n);
        return;
    }
    ExprBase* dst = n->getDst();
    NodeType dstType = dst->getNodeType();
    if (dstType == NODE_TEMP || dstType == NODE_BUF_TEMP) tempRef(static_cast<TEMP*>(dst));
    else dst->accept(this);
    indent(0) << " = ";
    if (needsPointerCast(src, srcType)) indent(0) << "(char *)";
    nested(src, srcType);
    indent(0) << ";\n";
}

// A label's address without GNU syntax: the assembler knows the label.
void DecompileC::labelAddressStore(MOVE* n) {
    ExprBase* dst = n->getDst();
    indent(indentLevel) << "__asm {\n";
    indent(indentLevel + 1) << "MOV EAX, ";
    labelName(static_cast<NAME*>(n->getSrc())->getId());
    indent(0) << "\n";
    if (dst->getNodeType() == NODE_MEM) {
        indent(indentLevel + 1) << "MOV EDX, [";
        nested(static_cast<MEM*>(dst)->getExpr());
        indent(0) << "]\n";
        indent(indentLevel + 1) << "MOV [EDX], EAX\n";
    } else {
        // A variable is a memory operand of its own.
        indent(indentLevel + 1) << "MOV ";
        nested(dst);
        indent(0) << ", EAX\n";
    }
    indent(indentLevel) << "};\n";
}

void DecompileC::visit(JUMP* n) {
    if (n->getKind() == DIRECT_LABEL) {
        if (!fallsThrough(n)) jumpTo(indentLevel, n->getTarget());
    } else if (n->getKind() == DIRECT_EXPR) {
        if (gcc) {
            indent(indentLevel) << "goto *";
            nested(n->getExpr());
            indent(0) << ";\n";
        } else {
            computedJump(n->getExpr());
        }
    }
}

void DecompileC::computedJump(ExprBase* target) {
    MEM* viaMemory = target->getNodeType() == NODE_MEM ? static_cast<MEM*>(target) : nullptr;
    if (viaMemory) {
        viaMemory->getExpr()->accept(this);
        indent(0) << " = ";
        nested(viaMemory);
        indent(0) << ";\n";
    }
    indent(indentLevel) << "__asm {\n";
    indent(indentLevel + 1) << "JMP ";
    if (viaMemory) {
        indent(0) << "[";
        nested(viaMemory->getExpr());
        indent(0) << "]";
    } else {
        nested(target);
    }
    indent(0) << "\n";
    indent(indentLevel) << "}\n";
}

void DecompileC::jumpTo(unsigned level, const LABEL* target) {
    indent(level) << "goto ";
    labelName(target->getId());
    indent(0) << ";\n";
}

void DecompileC::visit(CJUMP* n) {
    indent(indentLevel) << "if (";
    nested(n->getLeft());
    indent(0) << binopPiece(n->getRelOp());
    nested(n->getRight());
    indent(0) << ")\n";
    jumpTo(indentLevel + 1, n->getIfTrue());
    if (fallsThrough(n)) return;
    indent(indentLevel) << "else\n";
    jumpTo(indentLevel + 1, n->getIfFalse());
}

// Nodes keep no comment text, so the frame around it is empty.
void DecompileC::visit(NOP* n) {
    const char* comment = n->getComment();
    std::string stars(comment ? std::char_traits<char>::length(comment) : 0, '*');
    lineEnd();
    indent(0) << "    /* " << stars << " */";
    lineEnd();
    indent(0) << "   ";
    lineEnd();
    indent(0) << "    /* " << stars << " */";
    lineEnd();
}

// A label that nothing refers to is reached only by falling into it: it is
// left out, so that the text has no unused label (and compiles cleanly with
// gcc's -Wall). Written outside a whole subprogram, every label is named.
void DecompileC::visit(LABEL* n) {
    curLabel = n;
    bool named = !labelsKnown || referencedLabels.contains(n);
    bool empty = !n->containsStmts() && n != curSubprog->getReturnLabel();
    if (named) {
        indent(0) << "\n";
        labelName(n->getId());
        indent(0) << ":";
    }
    else if (!empty) indent(0) << "\n";
    if (n->containsStmts()) {
        for (StmtBase* s : n->getStmts()) s->accept(this);
    } else if (empty && named) {
        indent(0) << ";";
    }
    if (n->getKind() != EPILOGUE_LABEL) return;
    if (curSubprog->getReturnType() == VOID) {
        indent(indentLevel) << "return;";
    } else {
        indent(indentLevel) << "return ";
        nested(curSubprog->getReturnTemp());
        indent(0) << ";";
    }
    indent(0) << "\n";
}

// One walk over the subprogram's statements, label by label as they are
// laid out (every label of its table), for what the text needs before the
// first label: the temporaries some statement uses (the return temporary
// counts), the labels whose address an expression takes, label tables among
// the local names included (their elements name no temporary that needs
// declaring), and the targets of the jumps that are written (a jump to the
// label laid out next is left out). A label's jump is in its last statement.
void DecompileC::collectUses(SUBPROG* s, TempMarks& marks) {
    for (LABEL* l : labelOrder) {
        if (!l->containsStmts()) continue;
        curLabel = l;
        for (StmtBase* st : l->getStmts()) usesIn(st, &marks);
        if (StmtBase* last = lastStmtOf(l)) collectJumpTargets(last);
    }
    curLabel = nullptr;
    if (s->getReturnTemp()) marks.mark(s->getReturnTemp(), TempMarks::USED);
    for (NAME* n : s->getAllLocalNames()) usesIn(n, nullptr);
    labelsKnown = true;
}

// Most statements are no SEQ, and go without the SEQ walk's set-up.
void DecompileC::usesIn(StmtBase* s, TempMarks* marks) {
    NodeType type = s->getNodeType();
    if (type != NODE_SEQ) return usesInPart(s, type, marks);
    walkSeqTree(s, [this, marks](StmtBase* part) { usesInPart(part, part->getNodeType(), marks); });
}

void DecompileC::usesInPart(StmtBase* part, NodeType type, TempMarks* marks) {
    switch (type) {
    case NODE_MOVE:
        usesIn(static_cast<MOVE*>(part)->getDst(), marks);
        usesIn(static_cast<MOVE*>(part)->getSrc(), marks);
        break;
    case NODE_EXP: usesIn(static_cast<EXP*>(part)->getExpr(), marks); break;
    case NODE_CJUMP:
        usesIn(static_cast<CJUMP*>(part)->getLeft(), marks);
        usesIn(static_cast<CJUMP*>(part)->getRight(), marks);
        break;
    case NODE_JUMP:
        if (static_cast<JUMP*>(part)->getKind() == DIRECT_EXPR) usesIn(static_cast<JUMP*>(part)->getExpr(), marks);
        break;
    default: break;
    }
}

// Without `marks` only label addresses are collected. An operand chain is
// followed in a loop, its other operands by recursion, as the text itself is
// written; the rarer nodes with lists of operands have calls of their own,
// so that the frequent path stays short.
void DecompileC::usesIn(ExprBase* e, TempMarks* marks) {
    while (e) {
        switch (e->getNodeType()) {
        case NODE_TEMP:
        case NODE_BUF_TEMP:
            if (marks) marks->mark(static_cast<TEMP*>(e), TempMarks::USED);
            return;
        case NODE_MEM: e = static_cast<MEM*>(e)->getExpr(); break;
        case NODE_UNOP: e = static_cast<UNOP*>(e)->getExpr(); break;
        case NODE_BINOP:
            usesIn(static_cast<BINOP*>(e)->getLeft(), marks);
            e = static_cast<BINOP*>(e)->getRight();
            break;
        case NODE_CALL: return usesInCall(static_cast<CALL*>(e), marks);
        case NODE_NAME: return usesInName(static_cast<NAME*>(e), marks);
        default: return;
        }
    }
}

void DecompileC::usesInCall(CALL* c, TempMarks* marks) {
    if (c->getFunctionPointer()) usesIn(c->getFunctionPointer(), marks);
    for (ExprBase* arg : c->getArgs()) usesIn(arg, marks);
}

void DecompileC::usesInName(NAME* n, TempMarks* marks) {
    if (n->isLabelRef()) referencedLabels.insert(n->getLabelRef());
    for (ExprBase* element : n->getList()) usesIn(element, marks);
}

// The jumps of a SEQ tree are found without a recursion per link: a label
// may be one chain of any length.
void DecompileC::collectJumpTargets(StmtBase* s) {
    walkSeqTree(s, [this](StmtBase* part) {
        if (part->getNodeType() == NODE_JUMP) {
            auto* j = static_cast<JUMP*>(part);
            if (j->getKind() == DIRECT_LABEL && !fallsThrough(j)) referencedLabels.insert(j->getTarget());
        } else if (part->getNodeType() == NODE_CJUMP) {
            auto* c = static_cast<CJUMP*>(part);
            referencedLabels.insert(c->getIfTrue());
            if (!fallsThrough(c)) referencedLabels.insert(c->getIfFalse());
        }
    });
}

void DecompileC::declareTemp(TEMP* t) {
    indent(indentLevel);
    if (t->getNodeType() == NODE_BUF_TEMP) {
        // Whole 8-byte units, so that any value fits at the buffer's end.
        uint64_t size = (uint64_t(static_cast<BUF_TEMP*>(t)->getArraySize()) + 7) & ~uint64_t(7);
        indent(0) << "char ";
        tempName(t);
        indent(0) << "[" << size << "]";
    } else {
        indent(0) << typeText(t->getDataType());
        tempName(t);
    }
    if (t->getType() != ARGUMENT_TEMP) indent(0) << ";\n";
}

// Only the temporaries that some statement uses (and the return temporary)
// are declared: buffers first, then the rest, each in creation order.
void DecompileC::declareLocals(SUBPROG* s, TempMarks& marks) {
    for (TEMP* arg : s->getAllArgTemps()) marks.mark(arg, TempMarks::ARGUMENT);
    for (bool buffers : {true, false})
        for (TEMP* t : s->getAllTemps())
            if ((t->getNodeType() == NODE_BUF_TEMP) == buffers && marks.has(t, TempMarks::USED) &&
                !marks.has(t, TempMarks::ARGUMENT))
                declareTemp(t);
}

void DecompileC::visit(SUBPROG* n) {
    if (n->isStatic()) indent(0) << "static ";
    if (n->isExtern()) indent(0) << "extern ";
    indent(0) << typeText(n->getReturnType()) << n->getName() << "(";
    const char* sep = "";
    for (TEMP* arg : n->getAllArgTemps()) {
        indent(0) << sep;
        declareTemp(arg);
        sep = ", ";
    }
    indent(0) << ")\n{\n";
    ++indentLevel;
    // The layout comes first, so that one walk in its order finds all that
    // the declarations and the labels need.
    orderLabels();
    TempMarks marks(n->getAllTemps());
    collectUses(n, marks);
    declareLocals(n, marks);
    for (NAME* local : n->getAllLocalNames()) emitData(local);
    for (LABEL* l : labelOrder) l->accept(this);
    labelsKnown = false;
    referencedLabels.clear();
    indent(0) << "\n}\n\n";
    --indentLevel;
}

} // namespace ICR

// C text of statements, labels and whole functions.
#include "DecompileC.h"

#include <cstdint>
#include <unordered_set>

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
bool needsPointerCast(ExprBase* src) {
    if (isArrayName(src)) return true;
    if (src->getNodeType() != NODE_BINOP) return false;
    auto* b = static_cast<BINOP*>(src);
    return isArrayName(b->getLeft()) || isArrayName(b->getRight());
}

bool isLabelAddress(ExprBase* e) {
    return e->getNodeType() == NODE_NAME && static_cast<NAME*>(e)->isLabelRef();
}

} // namespace

// One walk over a subprogram's statements for what the text needs before
// its first line: the temporaries some statement uses (the return
// temporary counts) and the labels whose address an expression takes, label
// tables among its local names included (their elements name no temporary
// that needs declaring); when asked, also the called names that the
// made-up names must avoid. The label table is walked as it stands:
// nothing here adds or drops a label.
class DecompileC::SubprogUses : public AllVisitor {
public:
    SubprogUses(SUBPROG* s, std::vector<std::string>* calledNames) : AllVisitor(nullptr), calledNames(calledNames) {
        for (const auto& entry : s->getAllLabels()) entry.second->accept(this);
        if (s->getReturnTemp()) s->getReturnTemp()->accept(this);
        recordTemps = false;
        this->calledNames = nullptr;
        for (NAME* n : s->getAllLocalNames()) n->accept(this);
    }
    bool uses(const TEMP* t) const { return temps.contains(t); }

    void visit(NAME* n) override {
        if (n->isLabelRef()) labelAddresses.insert(n->getLabelRef());
        AllVisitor::visit(n);
    }
    void visit(TEMP* n) override {
        if (recordTemps) temps.insert(n);
    }
    void visit(BUF_TEMP* n) override {
        if (recordTemps) temps.insert(n);
    }
    void visit(CALL* n) override {
        if (calledNames) GeneratedNames::addCalledName(n, *calledNames);
        AllVisitor::visit(n);
    }
    using AllVisitor::visit;

    std::unordered_set<const LABEL*> labelAddresses;

private:
    std::vector<std::string>* calledNames;
    PointerSet<TreeBase> temps;
    bool recordTemps = true;
};

DecompileC::DecompileC(std::ostream& out, bool gcc) : DecompileBase(out, gcc) {}
DecompileC::DecompileC(std::ostream& out, const OutputOptions& options) : DecompileBase(out, options) {}

DecompileC::~DecompileC() = default;

// With the statements known, one walk of each subprogram serves both the
// made-up names and, later, the subprogram's own text.
void DecompileC::beginUnit(const ICR_file& unit, bool statementsKnown) {
    usesBySubprog.clear();
    if (!statementsKnown) return DecompileBase::beginUnit(unit, false);
    std::vector<std::string> found;
    GeneratedNames::collectNamesOutsideCalls(unit, found);
    for (SUBPROG* s : unit.getSubprogs()) usesBySubprog[s] = std::make_unique<SubprogUses>(s, &found);
    names.avoid(found);
}

// What beginUnit learned of `s`, or (for a subprogram written on its own)
// a walk of it now.
std::unique_ptr<DecompileC::SubprogUses> DecompileC::takeUses(SUBPROG* s) {
    auto found = usesBySubprog.find(s);
    if (found == usesBySubprog.end()) return std::make_unique<SubprogUses>(s, nullptr);
    std::unique_ptr<SubprogUses> uses = std::move(found->second);
    usesBySubprog.erase(found);
    return uses;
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

void DecompileC::visit(MOVE* n) {
    if (!gcc && isLabelAddress(n->getSrc())) {
        labelAddressStore(n);
        return;
    }
    n->getDst()->accept(this);
    indent(0) << " = ";
    if (needsPointerCast(n->getSrc())) indent(0) << "(char *)";
    nested(n->getSrc());
    indent(0) << ";\n";
}

// A label's address without GNU syntax: the assembler knows the label.
void DecompileC::labelAddressStore(MOVE* n) {
    ExprBase* dst = n->getDst();
    indent(indentLevel) << "__asm {\n";
    indent(indentLevel + 1) << "MOV EAX, " << labelName(static_cast<NAME*>(n->getSrc())->getId()) << "\n";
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
        if (!fallsThrough(n)) indent(indentLevel) << "goto " << labelName(n->getTarget()->getId()) << ";\n";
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

void DecompileC::visit(CJUMP* n) {
    indent(indentLevel) << "if (";
    nested(n->getLeft());
    indent(0) << " " << binopText(n->getRelOp()) << " ";
    nested(n->getRight());
    indent(0) << ")\n";
    indent(indentLevel + 1) << "goto " << labelName(n->getIfTrue()->getId()) << ";\n";
    if (fallsThrough(n)) return;
    indent(indentLevel) << "else\n";
    indent(indentLevel + 1) << "goto " << labelName(n->getIfFalse()->getId()) << ";\n";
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
    bool named = !labelsKnown || referencedLabels.count(n);
    bool empty = !n->containsStmts() && n != curSubprog->getReturnLabel();
    if (named) indent(0) << "\n" << labelName(n->getId()) << ":";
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

// The targets of the jumps that are written (a jump to the label laid out
// next is left out) and the labels whose address is taken. A label's jump
// is in its last statement.
void DecompileC::collectReferencedLabels() {
    for (LABEL* l : labelOrder) {
        curLabel = l;
        if (StmtBase* last = lastStmtOf(l)) collectJumpTargets(last);
    }
    curLabel = nullptr;
    labelsKnown = true;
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
        tempName(*out, t);
        indent(0) << "[" << size << "]";
    } else {
        indent(0) << typeName(t->getDataType());
        tempName(*out, t);
    }
    if (t->getType() != ARGUMENT_TEMP) indent(0) << ";\n";
}

// Only the temporaries that some statement uses (and the return temporary)
// are declared: buffers first, then the rest, each in creation order.
void DecompileC::declareLocals(SUBPROG* s, const SubprogUses& used) {
    std::unordered_set<const TEMP*> args(s->getAllArgTemps().begin(), s->getAllArgTemps().end());
    for (bool buffers : {true, false})
        for (TEMP* t : s->getAllTemps())
            if ((t->getNodeType() == NODE_BUF_TEMP) == buffers && used.uses(t) && !args.count(t)) declareTemp(t);
}

void DecompileC::visit(SUBPROG* n) {
    if (n->isStatic()) indent(0) << "static ";
    if (n->isExtern()) indent(0) << "extern ";
    indent(0) << typeName(n->getReturnType()) << n->getName() << "(";
    const char* sep = "";
    for (TEMP* arg : n->getAllArgTemps()) {
        indent(0) << sep;
        declareTemp(arg);
        sep = ", ";
    }
    indent(0) << ")\n{\n";
    ++indentLevel;
    std::unique_ptr<SubprogUses> used = takeUses(n);
    referencedLabels = std::move(used->labelAddresses);
    declareLocals(n, *used);
    for (NAME* local : n->getAllLocalNames()) emitData(local);
    orderLabels();
    collectReferencedLabels();
    for (LABEL* l : labelOrder) l->accept(this);
    labelsKnown = false;
    indent(0) << "\n}\n\n";
    --indentLevel;
}

} // namespace ICR

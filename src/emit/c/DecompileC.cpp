// C text of statements, labels and whole functions.
#include "DecompileC.h"

#include <algorithm>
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
    nameInBody(static_cast<NAME*>(n->getSrc()));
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
    if (jumpsRefer) referencedLabels.insert(target);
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
// gcc's -Wall). Written outside a whole subprogram, every label is named;
// within one, whether anything refers to the label is known only once the
// whole body is written: its head is written unnamed, and replaced by the
// named one then (see writeBody). The targets of the jumps that are written
// in a label's last statement (where its jump is) count as references.
void DecompileC::visit(LABEL* n) {
    curLabel = n;
    if (usedInBody) {
        labelHeads.push_back({out->size(), n});
        labelHead(n, false);
    } else {
        labelHead(n, true);
    }
    if (n->containsStmts()) {
        StmtBase* last = lastStmtOf(n);
        for (StmtBase* s : n->getStmts()) {
            jumpsRefer = usedInBody && s == last;
            s->accept(this);
        }
        jumpsRefer = false;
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

// What a label writes before its statements: its name, when `named` (a
// label without statements that is not the return label then has ";" for
// a statement), or else a line break (none for a label without statements).
void DecompileC::labelHead(LABEL* n, bool named) {
    bool empty = headIsEmpty(n);
    if (named) {
        indent(0) << "\n";
        labelName(n->getId());
        indent(0) << (empty ? ":;" : ":");
    } else if (!empty) {
        indent(0) << "\n";
    }
}

// What the text does not show of an expression but counts all the same:
// the temporaries (into `used`, when given) and label addresses below a
// name's elements, which a reference to the name does not write, and the
// label addresses in a local name's table. An operand chain is followed in a
// loop, its other operands by recursion; the rarer nodes with lists of
// operands have calls of their own, so that the frequent path stays short.
void DecompileC::usesIn(ExprBase* e, PointerSet<TEMP>* used) {
    while (e) {
        switch (e->getNodeType()) {
        case NODE_TEMP:
        case NODE_BUF_TEMP:
            if (used) used->insert(static_cast<TEMP*>(e));
            return;
        case NODE_MEM: e = static_cast<MEM*>(e)->getExpr(); break;
        case NODE_UNOP: e = static_cast<UNOP*>(e)->getExpr(); break;
        case NODE_BINOP:
            usesIn(static_cast<BINOP*>(e)->getLeft(), used);
            e = static_cast<BINOP*>(e)->getRight();
            break;
        case NODE_CALL: return usesInCall(static_cast<CALL*>(e), used);
        case NODE_NAME: return usesInName(static_cast<NAME*>(e), used);
        default: return;
        }
    }
}

void DecompileC::usesInCall(CALL* c, PointerSet<TEMP>* used) {
    if (c->getFunctionPointer()) usesIn(c->getFunctionPointer(), used);
    for (ExprBase* arg : c->getArgs()) usesIn(arg, used);
}

void DecompileC::usesInName(NAME* n, PointerSet<TEMP>* used) {
    if (n->isLabelRef()) referencedLabels.insert(n->getLabelRef());
    for (ExprBase* element : n->getList()) usesIn(element, used);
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
void DecompileC::declareLocals(SUBPROG* s, const PointerSet<TEMP>& used) {
    PointerSet<TEMP> args;
    args.insert(s->getAllArgTemps().begin(), s->getAllArgTemps().end());
    for (bool buffers : {true, false})
        for (TEMP* t : s->getAllTemps())
            if ((t->getNodeType() == NODE_BUF_TEMP) == buffers && used.contains(t) && !args.contains(t))
                declareTemp(t);
}

// The body (local data and labels) is written to a text of its own first:
// writing it finds the temporaries that some statement uses and the labels
// that something refers to, which the declarations before it and the label
// heads within it depend on, without a walk of the statements of its own.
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
    orderLabels();
    PointerSet<TEMP> used;
    TextSink* code = out;
    out = &bodyText;
    for (NAME* local : n->getAllLocalNames()) {
        usesIn(local, nullptr);
        emitData(local);
    }
    forgetTempNamesOf(n);
    usedInBody = &used;
    labelHeads.reserve(labelOrder.size()); // one head for each label
    for (LABEL* l : labelOrder) l->accept(this);
    usedInBody = nullptr;
    out = code;
    if (n->getReturnTemp()) used.insert(n->getReturnTemp());
    declareLocals(n, used);
    writeBody();
    bodyText.clear();
    labelHeads.clear();
    referencedLabels.clear();
    indent(0) << "\n}\n\n";
    --indentLevel;
}

// The body's text with the head of each label that something refers to
// named in place of the unnamed one. Most labels keep the head they have,
// so the text between named ones comes in long stretches, and a stretch of
// a chunk's size goes to the stream as it is instead of through the buffer.
void DecompileC::writeBody() {
    constexpr size_t WHOLE_BYTES = size_t(1) << 14;
    auto take = [this](const char* text, size_t length) {
        if (length >= WHOLE_BYTES) out->writeWhole(text, length);
        else out->write(text, length);
    };
    size_t at = 0;   // where the current piece begins in the body's text
    size_t skip = 0; // bytes of an unnamed head that remain to be left out
    auto head = labelHeads.begin();
    bodyText.forEachPiece([&](std::string_view piece) {
        size_t from = std::min(skip, piece.size());
        skip -= from;
        for (; head != labelHeads.end() && head->at < at + piece.size(); ++head) {
            if (!referencedLabels.contains(head->label)) continue;
            size_t to = head->at - at;
            take(piece.data() + from, to - from);
            labelHead(head->label, true);
            size_t unnamedEnd = to + (headIsEmpty(head->label) ? 0 : 1);
            from = std::min(unnamedEnd, piece.size());
            skip = unnamedEnd - from;
        }
        if (from < piece.size()) take(piece.data() + from, piece.size() - from);
        at += piece.size();
    });
    for (; head != labelHeads.end(); ++head)
        if (referencedLabels.contains(head->label)) labelHead(head->label, true);
}


} // namespace ICR

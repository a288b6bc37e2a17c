#include "DumpTree.h"

#include <iostream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ICR {

namespace {
const void* addr(const void* p) { return p; }
} // namespace

DumpTree::DumpTree(TreeBase* root, std::ostream& out, bool recursive)
    : root(root), out(out), recursive(recursive) {
    if (!root) return;
    NodeType t = root->getNodeType();
    if (t == NODE_TREE_BASE || t == NODE_EXPR_BASE || t == NODE_STMT_BASE) return;
    root->accept(this);
}

void dumpToStdout(TreeBase* node, bool recursive) {
    if (node) DumpTree(node, std::cout, recursive);
}

// The indentation goes out in large blocks: a deep tree puts thousands of
// levels before each of its lines.
std::ostream& DumpTree::line() {
    static const std::string blanks(4096, ' ');
    for (size_t left = static_cast<size_t>(level) * 4; left > 0;) {
        const size_t n = left < blanks.size() ? left : blanks.size();
        out.write(blanks.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    return out;
}

void DumpTree::endLine() { out << '\n'; }

template <class Value>
void DumpTree::field(const char* label, const Value& value) {
    line() << label << value;
    endLine();
}

void DumpTree::pointerField(const char* label, const void* node) {
    line() << label << "(" << node << ")";
    endLine();
}

void DumpTree::header(TreeBase* n) {
    line() << nodeTypeName(n->getNodeType()) << "(" << addr(n) << ")";
    endLine();
    if (auto* e = dynamic_cast<ExprBase*>(n))
        field("DataType: ", dataTypeName(e->getDataType()));
    else if (auto* s = dynamic_cast<SUBPROG*>(n))
        field("DataType: ", dataTypeName(s->getReturnType()));
    line() << "Annotation: ";
    if (TreeAnnotation* a = n->getAnnotation())
        out << typeid(*a).name() << "(" << addr(a) << ")";
    else
        out << "(0)";
    endLine();
}

// Dumps a child one level deeper, when the dump is recursive.
void DumpTree::child(TreeBase* n) {
    if (!recursive || !n) return;
    ++level;
    n->accept(this);
    --level;
}

template <class Seq>
void DumpTree::addressList(const char* label, const Seq& nodes) {
    line() << label;
    const char* sep = "";
    for (auto* n : nodes) {
        out << sep << "(" << addr(n) << ")";
        sep = ", ";
    }
    endLine();
}

template <class Seq>
void DumpTree::children(const Seq& nodes) {
    for (auto* n : nodes) child(n);
}

void DumpTree::visit(UNOP* n) {
    header(n);
    field("Op: ", unopKindName(n->getOp()));
    pointerField("Expr: ", n->getExpr());
    endLine();
    child(n->getExpr());
}

void DumpTree::operands(BinopKind op, ExprBase* left, ExprBase* right) {
    field("Op: ", binopKindName(op));
    pointerField("Left: ", left);
    pointerField("Right: ", right);
}

void DumpTree::visit(BINOP* n) {
    header(n);
    operands(n->getOp(), n->getLeft(), n->getRight());
    endLine();
    child(n->getLeft());
    child(n->getRight());
}

void DumpTree::visit(CALL* n) {
    header(n);
    if (n->getFunctionName().empty()) {
        field("Function Pointer: ", "");
        // Written in place even when the dump is not recursive.
        if (n->getFunctionPointer()) n->getFunctionPointer()->accept(this);
        endLine();
    } else {
        field("Name: ", n->getFunctionName().c_str());
    }
    addressList("Args: ", n->getArgs());
    endLine();
    children(n->getArgs());
}

void DumpTree::visit(CONST* n) {
    header(n);
    line() << "Value: ";
    long long v = n->getIValue();
    switch (n->getDataType()) {
    case CHAR_U: case INT_U: out << static_cast<unsigned>(v); break;
    case INT64_U: out << static_cast<unsigned long long>(v); break;
    case CHAR_S: case INT_S: out << static_cast<int>(v); break;
    case INT64_S: out << v; break;
    case FLOAT: out << static_cast<float>(n->getFValue()); break;
    case DOUBLE: out << n->getFValue(); break;
    case POINTER:
        // A text as it stands; an address as its number, nothing for null.
        if (const char* text = n->getPointerText()) out << text;
        else if (v != 0) out << static_cast<unsigned long long>(v);
        break;
    default: break;
    }
    endLine();
    endLine();
}

void DumpTree::visit(MEM* n) {
    header(n);
    pointerField("Expr: ", n->getExpr());
    endLine();
    child(n->getExpr());
}

void DumpTree::visit(NAME* n) {
    header(n);
    field("Id: ", n->getId());
    pointerField("LabelRef: ", n->getLabelRef());
    field("StringValue: ", n->getStringValue().c_str());
    field("Kind: ", nameKindName(n->getKind()));
    addressList("ExpList: ", n->getList());
    endLine();
    children(n->getList());
}

void DumpTree::tempFields(TEMP* n) {
    header(n);
    field("Id: ", n->getId());
    field("TempKind: ", tempKindName(n->getType()));
    field("TempState: ", tempStateName(n->getState()));
}

void DumpTree::visit(TEMP* n) {
    tempFields(n);
    endLine();
}

void DumpTree::visit(BUF_TEMP* n) {
    tempFields(n);
    field("ArraySize: ", n->getArraySize());
    endLine();
}

void DumpTree::visit(CJUMP* n) {
    header(n);
    operands(n->getRelOp(), n->getLeft(), n->getRight());
    pointerField("IfTrue: ", n->getIfTrue());
    pointerField("IfFalse: ", n->getIfFalse());
    endLine();
    child(n->getLeft());
    child(n->getRight());
}

void DumpTree::visit(EXP* n) {
    header(n);
    pointerField("Expr: ", n->getExpr());
    endLine();
    child(n->getExpr());
}

void DumpTree::visit(JUMP* n) {
    header(n);
    pointerField("Expr: ", n->getExpr());
    pointerField("Target: ", n->getTarget());
    field("Kind: ", jumpKindName(n->getKind()));
    endLine();
    if (n->getExpr())
        child(n->getExpr());
    else if (!openLabels.count(n->getTarget()))
        child(n->getTarget());
}

void DumpTree::visit(LABEL* n) {
    header(n);
    StmtBase* first = n->getStmts().empty() ? nullptr : n->getStmts().front();
    field("Id: ", n->getId());
    pointerField("StartStmt: ", first);
    field("Kind: ", labelKindName(n->getKind()));
    endLine();
    openLabels.insert(n);
    child(first);
    openLabels.erase(n);
}

void DumpTree::visit(MOVE* n) {
    header(n);
    pointerField("Dst: ", n->getDst());
    pointerField("Src: ", n->getSrc());
    endLine();
    child(n->getDst());
    child(n->getSrc());
}

void DumpTree::visit(NOP* n) { header(n); }

// The parts of a SEQ tree wait on an explicit stack with their depth, so a
// long chain is dumped without a recursion per link; the text is what a
// recursive descent through child() would write.
void DumpTree::visit(SEQ* n) {
    const int outer = level;
    std::vector<std::pair<StmtBase*, int>> pending{{n, level}};
    while (!pending.empty()) {
        auto [s, depth] = pending.back();
        pending.pop_back();
        level = depth;
        if (s->getNodeType() != NODE_SEQ) {
            s->accept(this);
            continue;
        }
        auto* seq = static_cast<SEQ*>(s);
        header(seq);
        pointerField("Left: ", seq->getLeft());
        pointerField("Right: ", seq->getRight());
        endLine();
        if (!recursive) continue;
        if (seq->getRight()) pending.push_back({seq->getRight(), depth + 1});
        if (seq->getLeft()) pending.push_back({seq->getLeft(), depth + 1});
    }
    level = outer;
}

void DumpTree::visit(SUBPROG* n) {
    header(n);
    field("Name: ", n->getName().c_str());
    pointerField("StartLabel: ", n->getStartLabel());
    pointerField("ReturnLabel: ", n->getReturnLabel());
    field("ReturnType: ", dataTypeName(n->getReturnType()));
    pointerField("ReturnTemp: ", n->getReturnTemp());
    addressList("ArgumentTemps: ", n->getAllArgTemps());
    std::vector<LABEL*> labels;
    for (auto& entry : n->getAllLabels()) labels.push_back(entry.second);
    addressList("Labels: ", labels);
    addressList("Names: ", n->getAllLocalNames());
    endLine();
    children(n->getAllArgTemps());
    children(labels);
    children(n->getAllLocalNames());
}

} // namespace ICR

#include "TextBodyReader.h"

#include "TextLiterals.h"

#include <cstring>

namespace ICR {
namespace text {

namespace {

const char* const kExpected_expr =
    "an expression: a temporary, a name, (CONST ...), (BINOP ...), (UNOP ...), (MEM ...), "
    "(CALL ...) or (NAME L...)";
const char* const kExpected_stmt =
    "a statement: (MOVE ...), (CJUMP ...), (JUMP ...), (EXP ...), (SEQ ...) or (NOP)";

} // namespace

template <class Node>
Node* BodyReader::made(Node* n, SrcPos pos) {
    scope.positions->record(n, pos);
    return n;
}

DataType BodyReader::dataType(Items& items) {
    return static_cast<DataType>(expectEnum(items, dataTypes(), "a data type"));
}

LABEL* BodyReader::labelRef(Items& items, const char* expected) {
    if (items.atEnd()) items.missing(expected);
    const SNode& n = items.peek();
    uint32_t id = expectRef(items, "L", expected);
    if (!scope.subprog) fail(n.pos, std::string("expected ") + expected + " inside a subprogram, found L" +
                                        std::to_string(id) + " at unit level");
    auto& table = scope.subprog->getAllLabels();
    auto it = table.find(id);
    if (it == table.end())
        fail(n.pos, "expected a label of subprogram '" + std::string(scope.subprog->getName().c_str()) +
                        "', found L" + std::to_string(id) + ", which it does not declare");
    return it->second;
}

// ------------------------------------------------------------ statements

StmtBase* BodyReader::stmt(uint32_t index) {
    using Reader = StmtBase* (BodyReader::*)(Items&);
    struct Form {
        std::string_view head;
        Reader read;
    };
    static const Form forms[] = {
        {"MOVE", &BodyReader::move}, {"CJUMP", &BodyReader::cjump}, {"JUMP", &BodyReader::jump}};
    const SNode& n = doc.node(index);
    std::string_view head = headOf(doc, n);
    Items items(doc, n);
    for (const Form& f : forms)
        if (head == f.head) {
            StmtBase* s = (this->*f.read)(items);
            items.end(f.head.data());
            return made(s, n.pos);
        }
    StmtBase* s = nullptr;
    if (head == "EXP") {
        s = new EXP(expr(items.next("the expression of EXP")));
    } else if (head == "SEQ") {
        StmtBase* left = stmtOrNull(items.next("the first statement of SEQ, or ()"));
        s = new SEQ(left, stmtOrNull(items.next("the second statement of SEQ, or ()")));
    } else if (head == "NOP") {
        s = new NOP();
    } else {
        Items(doc, n, 0).unexpected(n, kExpected_stmt);
    }
    items.end(std::string(head).c_str());
    return made(s, n.pos);
}

StmtBase* BodyReader::stmtOrNull(uint32_t index) {
    const SNode& n = doc.node(index);
    return n.kind == SKind::List && n.size == 0 ? nullptr : stmt(index);
}

StmtBase* BodyReader::move(Items& items) {
    ExprBase* dst = expr(items.next("the destination of MOVE"));
    return new MOVE(dst, expr(items.next("the source of MOVE")));
}

StmtBase* BodyReader::cjump(Items& items) {
    auto rel = static_cast<BinopKind>(
        expectEnum(items, binopKinds(), "a relation (EQ, NE, LT, LE, GT or GE)"));
    ExprBase* left = expr(items.next("the left operand of CJUMP"));
    ExprBase* right = expr(items.next("the right operand of CJUMP"));
    LABEL* ifTrue = labelRef(items, "the label of CJUMP's true branch");
    return new CJUMP(rel, left, right, ifTrue, labelRef(items, "the label of CJUMP's false branch"));
}

StmtBase* BodyReader::jump(Items& items) {
    const char* expected = "a label or an address expression";
    if (items.atEnd()) items.missing(expected);
    uint32_t id;
    if (items.peek().kind == SKind::Symbol && parseRef(doc.text(items.peek()), "L", id))
        return new JUMP(labelRef(items, expected));
    return new JUMP(expr(items.next(expected)));
}

// ----------------------------------------------------------- expressions

ExprBase* BodyReader::expr(uint32_t index) {
    using Reader = ExprBase* (BodyReader::*)(Items&);
    struct Form {
        std::string_view head;
        Reader read;
    };
    static const Form forms[] = {{"BINOP", &BodyReader::binop}, {"UNOP", &BodyReader::unop},
                                 {"MEM", &BodyReader::mem},     {"CALL", &BodyReader::call},
                                 {"NAME", &BodyReader::labelAddress}};
    const SNode& n = doc.node(index);
    if (n.kind == SKind::Symbol) return reference(n);
    std::string_view head = headOf(doc, n);
    if (head == "CONST") return constant(n);
    Items items(doc, n);
    for (const Form& f : forms)
        if (head == f.head) {
            ExprBase* e = (this->*f.read)(items);
            items.end(f.head.data());
            return made(e, n.pos);
        }
    Items(doc, n, 0).unexpected(n, kExpected_expr);
}

ExprBase* BodyReader::reference(const SNode& n) {
    std::string_view s = doc.text(n);
    uint32_t id;
    if (parseRef(s, "t", id)) {
        if (!scope.subprog) fail(n.pos, "expected a global name or a constant, found temporary t" +
                                            std::to_string(id) + " at unit level");
        auto found = scope.temps.find(id);
        if (found != scope.temps.end()) return found->second;
        fail(n.pos, "expected a temporary declared in subprogram '" +
                        std::string(scope.subprog->getName().c_str()) + "' before this point, found t" +
                        std::to_string(id));
    }
    if (parseRef(s, "nl", id)) {
        if (id < scope.locals.size() && scope.locals[id]) return scope.locals[id];
        fail(n.pos, "expected a local name declared before this point, found nl" + std::to_string(id));
    }
    if (parseRef(s, "ng", id)) {
        if (id < scope.visibleGlobals) return (*scope.globals)[id];
        fail(n.pos, "expected a global name declared before this point, found ng" + std::to_string(id));
    }
    Items(doc, n, 0).unexpected(n, kExpected_expr);
}

namespace {

// A pointer constant's text lives as long as its node: in the arena.
void* arenaText(const std::string& s) {
    char* copy = static_cast<char*>(MemMgr::allocate(s.size() + 1));
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

} // namespace

CONST* BodyReader::constant(const SNode& list) {
    Items items(doc, list);
    DataType t = dataType(items);
    if (items.atEnd()) items.missing("the value of the constant");
    if (t == POINTER && items.peek().kind == SKind::String) {
        CONST* c = new CONST(arenaText(items.string("the text of the pointer constant")));
        items.end("CONST");
        return made(c, list.pos);
    }
    const SNode& v = items.peek();
    std::string_view text = items.symbol("the value of the constant");
    CONST* c = nullptr;
    if (t == FLOAT || t == DOUBLE) {
        double d;
        if (!parseDouble(text, d)) items.unexpected(v, "a floating literal (like 1.5, -2e-3, nan or inf)");
        c = new CONST(t, d);
    } else {
        int64_t i;
        if (!parseInteger(text, i)) items.unexpected(v, "an integer literal in -2^63 .. 2^64-1");
        c = new CONST(t, static_cast<long long>(i));
    }
    items.end("CONST");
    return made(c, list.pos);
}

ExprBase* BodyReader::binop(Items& items) {
    DataType t = dataType(items);
    auto op = static_cast<BinopKind>(expectEnum(items, binopKinds(), "a BINOP operator"));
    ExprBase* left = expr(items.next("the left operand of BINOP"));
    return new BINOP(t, op, left, expr(items.next("the right operand of BINOP")));
}

ExprBase* BodyReader::unop(Items& items) {
    DataType t = dataType(items);
    auto op = static_cast<UnopKind>(expectEnum(items, unopKinds(), "a UNOP operator"));
    return new UNOP(t, op, expr(items.next("the operand of UNOP")));
}

ExprBase* BodyReader::mem(Items& items) {
    DataType t = dataType(items);
    return new MEM(t, expr(items.next("the address of MEM")));
}

ExprBase* BodyReader::call(Items& items) {
    bool isStatic = items.peekIsSymbol("static");
    if (isStatic) items.next("static");
    DataType t = dataType(items);
    const char* expected = "the called function: a quoted name or a temporary";
    if (items.atEnd()) items.missing(expected);
    const SNode& target = items.peek();
    std::string name;
    TEMP* pointer = nullptr;
    if (target.kind == SKind::String) {
        name = items.string(expected);
    } else {
        ExprBase* e = target.kind == SKind::Symbol ? reference(target) : nullptr;
        if (!e || (e->getNodeType() != NODE_TEMP && e->getNodeType() != NODE_BUF_TEMP))
            items.unexpected(target, expected);
        items.next(expected);
        pointer = static_cast<TEMP*>(e);
    }
    std::vector<ExprBase*> args;
    while (!items.atEnd()) args.push_back(expr(items.next("an argument")));
    CALL* c = pointer ? new CALL(t, pointer, args) : new CALL(t, name.c_str(), args);
    c->setStaticCall(isStatic);
    return c;
}

ExprBase* BodyReader::labelAddress(Items& items) {
    LABEL* l = labelRef(items, "the label whose address NAME takes"); // fails outside a subprogram
    return scope.subprog->getName(l);
}

ExprBase* BodyReader::element(uint32_t index) {
    const SNode& n = doc.node(index);
    std::string_view head = headOf(doc, n);
    if (head == "CONST" || head == "NAME" || (n.kind == SKind::Symbol && doc.text(n)[0] == 'n'))
        return expr(index);
    Items(doc, n, 0).unexpected(n, "an element: (CONST ...), a name or (NAME L...)");
}

} // namespace text
} // namespace ICR

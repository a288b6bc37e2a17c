/*
 * Builds statement and expression nodes by recursive descent: the head of a list picks a form,
 * whose helper takes the parts from left to right, and each operand comes back through the same
 * path. References turn into nodes that already exist, found through the scope, so the caller must
 * fill the scope before it asks for a body. A parsed document and raw bytes share most of the
 * code; the byte reader adds shortcuts for temporaries, binary operations and short integers, and
 * drops to the shared path when they do not apply.
 */
#include "TextBodyReader.h"

#include "TextLiterals.h"
#include "TextStream.h"

#include <cstring>
#include <type_traits>

namespace ICR {
namespace text {

namespace {

const char* const kExpected_expr =
    "an expression: a temporary, a name, (CONST ...), (BINOP ...), (UNOP ...), (MEM ...), "
    "(CALL ...) or (NAME L...)";
const char* const kExpected_stmt =
    "a statement: (MOVE ...), (CJUMP ...), (JUMP ...), (EXP ...), (SEQ ...) or (NOP)";

// The lists of statements and expressions, by head symbol.
enum class Form : uint8_t { None, Move, CJump, Jump, Exp, Seq, Nop, Const, Binop, Unop, Mem, Call, Name };

// The form a head names. Heads are read for nearly every list of a body,
// and its twelve of them differ in length and their first bytes: a switch
// on those, then one comparison, costs less than a general lookup.
// Inlined where it is asked, the answer goes straight to the caller's
// switch (out of line, its call cost as much as the comparisons).
[[gnu::always_inline]] inline Form formOf(std::string_view head) {
    // The parameter type admits only five-letter literals. The comparison reads five bytes of the
    // head unchecked, so it may be used only where the head is known to be that long.
    auto is = [&](const char(&text)[sizeof "CONST"]) { return std::memcmp(head.data(), text, 5) == 0; };
    switch (head.size()) {
    case 3:
        if (head == "MEM") return Form::Mem;
        if (head == "EXP") return Form::Exp;
        if (head == "SEQ") return Form::Seq;
        if (head == "NOP") return Form::Nop;
        return Form::None;
    case 4:
        if (head == "MOVE") return Form::Move;
        if (head == "JUMP") return Form::Jump;
        if (head == "UNOP") return Form::Unop;
        if (head == "CALL") return Form::Call;
        if (head == "NAME") return Form::Name;
        return Form::None;
    case 5:
        if (is("BINOP")) return Form::Binop;
        if (is("CONST")) return Form::Const;
        if (is("CJUMP")) return Form::CJump;
        return Form::None;
    default:
        return Form::None;
    }
}

} // namespace

// The quick reader runs only when no positions are wanted, and knows none:
// it records nothing.
template <class Text>
template <class Node>
Node* BodyReader<Text>::made(Node* n, SrcPos pos) {
    if constexpr (!std::is_same_v<Text, StreamText>) scope.positions->record(n, pos);
    return n;
}

template <class Text>
DataType BodyReader<Text>::dataType(List& items) {
    return static_cast<DataType>(expectEnum(items, dataTypes(), "a data type"));
}

// A subprogram's labels are all in the scope before the first of its statements is read, so a jump
// may name a label that is written further down. An id that is not found is therefore an error and
// not a forward reference.
template <class Text>
LABEL* BodyReader<Text>::labelRef(List& items, const char* expected) {
    if (items.atEnd()) items.missing(expected);
    // Fetched before expectRef passes over the element, because the failures below give its
    // position.
    const auto& n = items.here();
    uint32_t id = expectRef(items, "L", expected);
    if (!scope.subprog) fail(n.pos, std::string("expected ") + expected + " inside a subprogram, found L" +
                                        std::to_string(id) + " at unit level");
    LABEL* l = scope.labels.find(id);
    if (!l)
        fail(n.pos, "expected a label of subprogram '" + std::string(scope.subprog->getName().c_str()) +
                        "', found L" + std::to_string(id) + ", which it does not declare");
    return l;
}

// ------------------------------------------------------------ statements

template <class Text>
StmtBase* BodyReader<Text>::stmt(const Elem& n) {
    std::string_view head = src.head(n);
    List items = src.open(n);
    StmtBase* s = nullptr;
    switch (formOf(head)) {
    case Form::Move: s = move(items); break;
    case Form::CJump: s = cjump(items); break;
    case Form::Jump: s = jump(items); break;
    case Form::Exp: s = new EXP(operand(items, "the expression of EXP")); break;
    case Form::Seq: {
        // Either half may be the empty list: (SEQ () (NOP)) makes a SEQ whose first statement is
        // null and whose second is a NOP.
        StmtBase* left = stmtOrNull(items.take("the first statement of SEQ, or ()"));
        s = new SEQ(left, stmtOrNull(items.take("the second statement of SEQ, or ()")));
        break;
    }
    case Form::Nop: s = new NOP(); break;
    default: src.unexpected(n, kExpected_stmt);
    }
    items.end(head);
    return made(s, n.pos);
}

// Only the halves of a SEQ come through here. An empty list anywhere else goes to stmt, where no
// form matches it.
template <class Text>
StmtBase* BodyReader<Text>::stmtOrNull(const Elem& n) {
    return Text::isEmptyList(n) ? nullptr : stmt(n);
}

template <class Text>
StmtBase* BodyReader<Text>::move(List& items) {
    // The destination is read in a statement of its own, because C++ leaves the order of
    // evaluating arguments open: with two operand calls inside the constructor call, the source
    // could be taken first. SEQ, CJUMP and BINOP follow the same pattern, with at most one read
    // inside the call.
    ExprBase* dst = operand(items, "the destination of MOVE");
    return new MOVE(dst, operand(items, "the source of MOVE"));
}

template <class Text>
StmtBase* BodyReader<Text>::cjump(List& items) {
    auto rel = static_cast<BinopKind>(
        expectEnum(items, binopKinds(), "a relation (EQ, NE, LT, LE, GT or GE)"));
    ExprBase* left = operand(items, "the left operand of CJUMP");
    ExprBase* right = operand(items, "the right operand of CJUMP");
    LABEL* ifTrue = labelRef(items, "the label of CJUMP's true branch");
    return new CJUMP(rel, left, right, ifTrue, labelRef(items, "the label of CJUMP's false branch"));
}

// A symbol shaped like a label makes the direct jump, and whatever else is there is read as an
// address. (JUMP L3) holds the label itself, while (JUMP t3) jumps to the address in a temporary.
template <class Text>
StmtBase* BodyReader<Text>::jump(List& items) {
    const char* expected = "a label or an address expression";
    if (items.atEnd()) items.missing(expected);
    uint32_t id;
    // Looking at the element does not consume it, so labelRef or operand reads the same one again
    // from its start.
    if (items.peek().kind == SKind::Symbol && refKind(src.text(items.peek()), id) == RefKind::Label)
        return new JUMP(labelRef(items, expected));
    return new JUMP(operand(items, expected));
}

// ----------------------------------------------------------- expressions

// The next element of a list, as an expression.
template <class Text>
ExprBase* BodyReader<Text>::operand(List& items, const char* expected) {
    return expr(items.take(expected));
}

// Most operands are references: the quick reader reads one as a symbol,
// straight from the bytes, with no element made first. Most of them are
// temporaries of the subprogram: the id of one is read in place, where the
// operand is asked for, and everything else is left to otherOperand.
template <>
ExprBase* BodyReader<StreamText>::otherOperand(StreamItems& items, const char* expected);

template <>
inline ExprBase* BodyReader<StreamText>::operand(StreamItems& items, const char* expected) {
    uint32_t id;
    const char* after;
    // The test only looks ahead, and takeUpTo is what moves on. When the id is not declared, the
    // position is unchanged, and otherOperand reads the same symbol again and ends in the failure
    // for it.
    if (items.tempRefHere(id, after) && scope.subprog)
        if (TEMP* t = scope.temps.find(id)) {
            items.takeUpTo(after);
            return t;
        }
    return otherOperand(items, expected);
}

// There is no general version of this method, since only the quick operand calls it. It tries a
// nested list first, then anything that is not a symbol, and last a reference.
template <>
ExprBase* BodyReader<StreamText>::otherOperand(StreamItems& items, const char* expected) {
    StreamElem list;
    if (items.enterListHere(list)) {
        // The lists of expressions, without the detour through expr().
        switch (formOf(list.text)) {
        // Entering the list has already moved `items` inside it, so binop takes the parts from
        // there. The end asked for here is that of the inner list, after which the caller goes on
        // with the outer one through the same `items`.
        case Form::Binop: {
            ExprBase* e = binop(items);
            items.end(list.text);
            return e;
        }
        // Unlike binop, constant and expr open the list themselves, so they are given the element
        // and not `items`.
        case Form::Const: return constant(list);
        default: return expr(list);
        }
    }
    if (!items.atSymbol()) return expr(items.take(expected));
    StreamElem n;
    // Only the text is filled in, which is all that resolving a reference needs; a position would
    // matter just for the message of a failure.
    n.text = items.symbol(expected);
    return reference(n);
}

template <class Text>
ExprBase* BodyReader<Text>::expr(const Elem& n) {
    if (n.kind == SKind::Symbol) return reference(n);
    std::string_view head = src.head(n);
    Form form = formOf(head);
    // Must come before the list is opened below, because constant opens and ends the list on its
    // own.
    if (form == Form::Const) return constant(n);
    List items = src.open(n);
    ExprBase* e = nullptr;
    switch (form) {
    case Form::Binop: e = binop(items); break;
    case Form::Unop: e = unop(items); break;
    case Form::Mem: e = mem(items); break;
    case Form::Call: e = call(items); break;
    case Form::Name: e = labelAddress(items); break;
    default: src.unexpected(n, kExpected_expr);
    }
    items.end(head);
    return made(e, n.pos);
}

template <class Text>
inline ExprBase* BodyReader<Text>::reference(const Elem& n) {
    uint32_t id = 0;
    // For t12 this gives the kind Temp and sets id to 12. A temporary that the scope does not hold
    // goes on to otherReference, which tells a missing declaration from a use at unit level.
    RefKind kind = refKind(src.text(n), id);
    // A temporary of the subprogram, most often.
    if (kind == RefKind::Temp && scope.subprog)
        if (TEMP* t = scope.temps.find(id)) return t;
    return otherReference(n, kind, id);
}

// A name, or what is wrong with the reference.
template <class Text>
ExprBase* BodyReader<Text>::otherReference(const Elem& n, RefKind kind, uint32_t id) {
    switch (kind) {
    case RefKind::Temp:
        if (!scope.subprog) fail(n.pos, "expected a global name or a constant, found temporary t" +
                                            std::to_string(id) + " at unit level");
        fail(n.pos, "expected a temporary declared in subprogram '" +
                        std::string(scope.subprog->getName().c_str()) + "' before this point, found t" +
                        std::to_string(id));
    case RefKind::Local:
        // Ids that the text skips leave null entries. With nl0 and nl3 declared the vector has
        // four slots, so nl2 is within range and still has to be refused.
        if (id < scope.locals.size() && scope.locals[id]) return scope.locals[id];
        fail(n.pos, "expected a local name declared before this point, found nl" + std::to_string(id));
    case RefKind::Global:
        // The vector may already hold globals that the text declares after this subprogram, so its
        // size is not the bound. With three globals and the subprogram written between the second
        // and the third, visibleGlobals is 2: ng1 resolves and ng2 fails.
        if (id < scope.visibleGlobals) return (*scope.globals)[id];
        fail(n.pos, "expected a global name declared before this point, found ng" + std::to_string(id));
    default: src.unexpected(n, kExpected_expr);
    }
}

namespace {

// A pointer constant's text lives as long as its node: in the arena.
void* arenaText(const std::string& s) {
    // The extra byte is for the terminating zero, which the copy takes along from c_str().
    char* copy = static_cast<char*>(MemMgr::allocate(s.size() + 1));
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

} // namespace

// The data type decides how the value is read: FLOAT and DOUBLE as floating literals, a quoted
// POINTER as text, the rest as integers. The list is opened and ended here, so callers pass the
// unopened element.
template <class Text>
CONST* BodyReader<Text>::constant(const Elem& list) {
    List items = src.open(list);
    DataType t = dataType(items);
    if constexpr (std::is_same_v<Text, StreamText>) {
        // Most constants are short integers: read where they begin.
        int64_t i;
        // Floating types are kept out because a DOUBLE written as 3 must still be stored as a
        // double. When no short integer is found, the general reading below takes the value.
        if (t != FLOAT && t != DOUBLE && src.smallIntegerHere(i)) {
            CONST* c = new CONST(t, static_cast<long long>(i));
            items.end("CONST");
            return c;
        }
    }
    if (items.atEnd()) items.missing("the value of the constant");
    // A pointer may also be written as an integer; it then passes this test by and is parsed below
    // like other integers.
    if (t == POINTER && items.peek().kind == SKind::String) {
        CONST* c = new CONST(arenaText(items.string("the text of the pointer constant")));
        items.end("CONST");
        return made(c, list.pos);
    }
    const auto& v = items.here();
    std::string_view text = items.symbol("the value of the constant");
    CONST* c = nullptr;
    if (t == FLOAT || t == DOUBLE) {
        double d;
        if (!parseDouble(text, d)) items.unexpected(v, "a floating literal (like 1.5, -2e-3, nan or inf)");
        c = new CONST(t, d);
    } else {
        int64_t i;
        if (!parseInteger(text, i)) items.unexpected(v, "an integer literal in -2^63 .. 2^64-1");
        // The 64-bit pattern is stored, so 18446744073709551615 (2^64-1) is held as -1.
        c = new CONST(t, static_cast<long long>(i));
    }
    items.end("CONST");
    return made(c, list.pos);
}

template <class Text>
ExprBase* BodyReader<Text>::binop(List& items) {
    DataType t = dataType(items);
    auto op = static_cast<BinopKind>(expectEnum(items, binopKinds(), "a BINOP operator"));
    ExprBase* left = operand(items, "the left operand of BINOP");
    return new BINOP(t, op, left, operand(items, "the right operand of BINOP"));
}

template <class Text>
ExprBase* BodyReader<Text>::unop(List& items) {
    DataType t = dataType(items);
    auto op = static_cast<UnopKind>(expectEnum(items, unopKinds(), "a UNOP operator"));
    return new UNOP(t, op, operand(items, "the operand of UNOP"));
}

template <class Text>
ExprBase* BodyReader<Text>::mem(List& items) {
    DataType t = dataType(items);
    return new MEM(t, operand(items, "the address of MEM"));
}

// Takes an optional static flag, the return type, the called function, and then arguments until
// the list ends, possibly none.
template <class Text>
ExprBase* BodyReader<Text>::call(List& items) {
    bool isStatic = items.peekIsSymbol("static");
    if (isStatic) items.take("static");
    DataType t = dataType(items);
    const char* expected = "the called function: a quoted name or a temporary";
    if (items.atEnd()) items.missing(expected);
    const auto& target = items.peek();
    std::string name;
    TEMP* pointer = nullptr;
    if (target.kind == SKind::String) {
        name = items.string(expected);
    } else {
        // A nested list gives null here and is refused, as is a reference to a name. The check of
        // the node type is what makes the cast to TEMP below valid.
        ExprBase* e = target.kind == SKind::Symbol ? reference(target) : nullptr;
        if (!e || (e->getNodeType() != NODE_TEMP && e->getNodeType() != NODE_BUF_TEMP))
            items.unexpected(target, expected);
        // The target was only looked at so far; without this step it would be read again as the
        // first argument.
        items.take(expected);
        pointer = static_cast<TEMP*>(e);
    }
    std::vector<ExprBase*> args;
    args.reserve(4); // most calls have a few arguments: one allocation
    while (!items.atEnd()) args.push_back(operand(items, "an argument"));
    CALL* c = pointer ? new CALL(t, pointer, args) : new CALL(t, name.c_str(), args);
    c->setStaticCall(isStatic);
    return c;
}

template <class Text>
ExprBase* BodyReader<Text>::labelAddress(List& items) {
    LABEL* l = labelRef(items, "the label whose address NAME takes"); // fails outside a subprogram
    return scope.subprog->getName(l);
}

template <class Text>
ExprBase* BodyReader<Text>::element(const Elem& n) {
    std::string_view head = src.head(n);
    // Local and global names (nl0, ng0) both begin with n, so the first letter keeps temporaries
    // out. Any other symbol with that letter reaches expr and fails there.
    if (head == "CONST" || head == "NAME" || (n.kind == SKind::Symbol && src.text(n)[0] == 'n'))
        return expr(n);
    src.unexpected(n, "an element: (CONST ...), a name or (NAME L...)");
}

// The members are defined in this file and not in the header, so other files can link only against
// the kinds of text instantiated here. These lines stay below the specializations of operand and
// otherOperand, which must be declared before they are instantiated.
template class BodyReader<DocText>;
template class BodyReader<StreamText>;

} // namespace text
} // namespace ICR

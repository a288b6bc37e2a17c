// Turns one subprogram into its pre-resolved form: temporaries become
// slots, labels indices, names addresses, and every operator the evaluation
// function for the C kinds of its operands. A node that C would reject (an
// operator on a pointer or a floating value that has no meaning there, an
// assignment to something that is no variable) stops the preparation.
#include <unordered_map>

#include "../ir/TypeFacts.h"
#include "../ir/Verifier.h"
#include "InterpEval.h"
#include "Machine.h"

namespace ICR {

using namespace interp;

// The work runs in three steps whose order matters: prepareSlots and labels fill the tables that
// temp and labelOf look up, then body walks the statements and builds the nodes. Nodes and call
// sites go into m.nodes and m.sites and are referred to by address from then on, so those
// containers must not move their elements as they grow. A Compiler itself holds only lookup tables
// and can go once body has returned.
struct Compiler {
    Machine& m;
    SubprogCode& code;
    std::unordered_map<const TEMP*, uint32_t> slots;
    // The index serves twice: as position in code.labels for jumps, and as offset from
    // code.labelTokens for label addresses.
    std::unordered_map<const LABEL*, int> labelIndex;
    // A node shared by several parents is prepared once.
    std::unordered_map<const ExprBase*, const XNode*> prepared;

    Compiler(Machine& m, SubprogCode& code) : m(m), code(code) {}

    // Leaves by exception, so callers need no return after it. Whatever was already added to the
    // machine and to code stays there.
    [[noreturn]] static void reject(const TreeBase* node, const std::string& message) {
        throw PrepareError{node, message};
    }

    XNode* node(EvalFn fn, CKind kind, const ExprBase* src) {
        m.nodes.emplace_back();
        XNode* n = &m.nodes.back();
        n->eval = fn;
        n->kind = kind;
        n->src = src;
        return n;
    }

    // x as kind k (the usual arithmetic conversions).
    const XNode* toKind(const XNode* x, CKind k) {
        // Makes no check of its own, so callers rule out meaningless pairs first. The conversion
        // wraps x instead of changing it, because x may be shared with parents that need its
        // original kind.
        if (x->kind == k) return x;
        XNode* n = node(evalConvert, k, x->src);
        n->a = x;
        return n;
    }

    // x converted to data type t, as an assignment or a cast does it.
    const XNode* toType(const XNode* x, DataType t, const ExprBase* where) {
        if (x->kind == K_VOID) reject(where, "a value of type VOID used as a value");
        // Pointer against integer passes in both directions; a mix is refused only when the other
        // side is floating. K_DOUBLE to POINTER is rejected, K_INT to POINTER goes on to
        // evalConvertTo.
        bool pointerMix = (x->kind == K_PTR) != (t == POINTER);
        if (pointerMix && (isFloatKind(x->kind) || t == FLOAT || t == DOUBLE))
            reject(where, "a conversion between a pointer and a floating value has no meaning in C");
        // Kinds are promoted ones, so an equal kind does not prove that the value fits a char
        // type. 300 of kind K_INT assigned to CHAR_U must still become 44, hence the two
        // exceptions.
        if (x->kind == promotedKind(t) && t != CHAR_U && t != CHAR_S) return x;
        XNode* n = node(evalConvertTo, promotedKind(t), x->src);
        n->type = t;
        n->a = x;
        return n;
    }

    void prepareSlots() {
        uint32_t next = 0;
        // Ordinary and buffer temporaries share one numbering: three temporaries get slots 0, 1
        // and 2, and tempCount becomes 3. A buffer's array size is recorded beside its slot, since
        // the slot itself is a single Value.
        for (TEMP* t : code.src->getAllTemps()) {
            slots[t] = next;
            if (t->getNodeType() == NODE_BUF_TEMP)
                code.buffers.emplace_back(next, static_cast<BUF_TEMP*>(t)->getArraySize());
            ++next;
        }
        code.tempCount = next;
        // Argument and return temporaries must also be among getAllTemps. With at() a missing one
        // throws std::out_of_range; operator[] would quietly give it slot 0, which belongs to
        // another temporary.
        for (TEMP* t : code.src->getAllArgTemps()) code.argSlots.push_back(slots.at(t));
        if (TEMP* r = code.src->getReturnTemp()) code.returnSlot = static_cast<int>(slots.at(r));
    }

    const XNode* expr(ExprBase* e) {
        // The iterator is not reused after fresh, which recurses into expr and may insert into the
        // table and rehash it. The result depends on the node alone; conversions a particular
        // parent needs are added outside the cached node.
        auto it = prepared.find(e);
        if (it != prepared.end()) return it->second;
        const XNode* x = fresh(e);
        prepared.emplace(e, x);
        return x;
    }

    const XNode* fresh(ExprBase* e) {
        switch (e->getNodeType()) {
        case NODE_CONST: return constant(static_cast<CONST*>(e));
        case NODE_TEMP: return temp(static_cast<TEMP*>(e), evalTemp);
        case NODE_BUF_TEMP: return temp(static_cast<TEMP*>(e), evalBuffer);
        case NODE_MEM: return load(static_cast<MEM*>(e));
        case NODE_NAME: return name(static_cast<NAME*>(e));
        case NODE_UNOP: return unop(static_cast<UNOP*>(e));
        case NODE_BINOP: return binop(static_cast<BINOP*>(e));
        case NODE_CALL: return call(static_cast<CALL*>(e));
        default: reject(e, std::string("expected an expression, found ") + nodeTypeName(e->getNodeType()));
        }
    }

    // An operand of an operator, a condition or a call. A BINOP or CALL
    // there has its node's own type: the emitters flatten it into a
    // temporary of that type first, so the C text narrows it.
    const XNode* operand(ExprBase* e) {
        const XNode* x = expr(e);
        NodeType t = e->getNodeType();
        // For a BINOP of type CHAR_U adding 200 and 100, expr yields 300 as K_INT, and the
        // operator above receives 44. A CALL of type VOID is rejected here by toType, so it cannot
        // serve as an operand.
        return t == NODE_BINOP || t == NODE_CALL ? toType(x, e->getDataType(), e) : x;
    }

    const XNode* constant(CONST* c) {
        DataType t = c->getDataType();
        if (t == POINTER) {
            if (c->getPValue()) return node(evalPointerConstant, K_PTR, c);
            // Without text the node's constant keeps its initial zero, the null pointer.
            return node(evalConstant, K_PTR, c);
        }
        if (t == VOID) reject(c, "a constant of type VOID has no value");
        XNode* n = node(evalConstant, promotedKind(t), c);
        if (t == FLOAT || t == DOUBLE) {
            // A FLOAT is rounded to single precision now, so 0.1 enters the run as the nearest
            // float and not as the double.
            n->constant = t == FLOAT ? floatValue(static_cast<float>(c->getFValue())) : doubleValue(c->getFValue());
            return n;
        }
        bool fits = true;
        // The value is brought into the range of t once, here, so evalConstant can hand it out
        // unchanged. The fits flag is not consulted: a constant outside the range does not stop
        // the preparation.
        n->constant = convertTo(intValue(c->getIValue()), K_LLONG, t, fits);
        return n;
    }

    const XNode* temp(TEMP* t, EvalFn fn) {
        auto it = slots.find(t);
        if (it == slots.end()) reject(t, "a temporary that its subprogram does not own");
        XNode* n = node(fn, promotedKind(t->getDataType()), t);
        n->slot = it->second;
        return n;
    }

    const XNode* load(MEM* mem) {
        const XNode* address = expr(mem->getExpr());
        // An integer is accepted as an address and converted to K_PTR below; a floating or VOID
        // value is refused.
        if (address->kind != K_PTR && !isIntegerKind(address->kind))
            reject(mem, "MEM: expected an address, found a value of kind " + std::string(kindName(address->kind)));
        if (mem->getDataType() == VOID) reject(mem, "MEM of type VOID has no value");
        XNode* n = node(evalLoad, promotedKind(mem->getDataType()), mem);
        n->type = mem->getDataType();
        // The size comes from the machine and not from the kind, because the two can differ: a
        // POINTER takes 4 bytes in memory but is a 64-bit address in a Value.
        n->bytes = static_cast<uint8_t>(m.sizeInMemory(n->type));
        n->a = toKind(address, K_PTR);
        return n;
    }

    XNode* address(const ExprBase* src, const void* at) {
        // Being an evalConstant node, a resolved address also counts as an immediate operand in
        // fast.
        XNode* n = node(evalConstant, K_PTR, src);
        n->constant.u = reinterpret_cast<uint64_t>(at);
        return n;
    }

    const XNode* name(NAME* n) {
        switch (n->getKind()) {
        // Label 3 has the address labelTokens + 3. The token block must therefore be reserved
        // before any subprogram is compiled, as must the storage that nameStorage looks up.
        case LABEL_REF: return address(n, code.labelTokens + labelOf(n->getLabelRef(), n));
        case SUBPROG_REF: return address(n, m.nativeEntry(n->getStringValue().c_str()));
        case CONST_ARRAY_REF:
        case DATA_ARRAY_REF:
        case STRINGLIT_REF:
        case EXTERN_ADDRESS_REF: return address(n, m.nameStorage(n));
        case STATIC_DATA_REF:
        case EXTERN_DATA_REF: {
            if (n->getDataType() == VOID) reject(n, "a variable of type VOID has no value");
            XNode* x = node(evalFixedLoad, promotedKind(n->getDataType()), n);
            x->type = n->getDataType();
            x->bytes = static_cast<uint8_t>(m.sizeInMemory(x->type));
            // Arrays, literals and external addresses above stand for their address, but a
            // variable stands for its content. The constant here is the place to load from, not
            // the value; move relies on that when it uses the same node as a destination.
            x->constant.u = reinterpret_cast<uint64_t>(m.nameStorage(n));
            return x;
        }
        }
        reject(n, "a name of an unknown kind");
    }

    int labelOf(LABEL* l, const TreeBase* user) {
        auto it = labelIndex.find(l);
        // Also stops a jump to a label of another subprogram, whose index would mean nothing in
        // this one.
        if (it == labelIndex.end()) reject(user, "a label that the subprogram does not own");
        return it->second;
    }

    const XNode* unop(UNOP* u) {
        const XNode* operand = this->operand(u->getExpr());
        const ConversionFact& fact = conversionFact(u->getOp());
        // Casts leave before the operator checks, as toType has its own rules for which kinds may
        // be converted.
        if (fact.casts) return toType(operand, fact.to, u);
        UnopKind op = u->getOp();
        if (op >= MAX_UNOP || op < 0) reject(u, "UNOP: an operator outside UnopKind");
        // Relies on the order of UnopKind: the real operators come first and end with BITWISE_NOT,
        // the conversions follow.
        if (op > BITWISE_NOT) return operand; // a conversion that writes no cast
        if (operand->kind == K_VOID) reject(u, "a value of type VOID used as a value");
        bool pointer = operand->kind == K_PTR;
        // NOT accepts pointers and floating values too, since it only tests for zero, and gives an
        // int. The other operators refuse pointers, and BITWISE_NOT refuses floating values as
        // well; their result keeps the operand's promoted kind.
        if (op != NOT && (pointer || (op == BITWISE_NOT && isFloatKind(operand->kind))))
            reject(u, std::string(unopKindName(op)) + " of a " + kindName(operand->kind) + " has no meaning in C");
        XNode* n = node(unopFunction(op), op == NOT ? K_INT : operand->kind, u);
        n->a = operand;
        return n;
    }

    [[noreturn]] void invalid(BINOP* b, const XNode* l, const XNode* r) {
        reject(b, std::string(binopKindName(b->getOp())) + " of a " + kindName(l->kind) + " and a " +
                      kindName(r->kind) + " has no meaning in C");
    }

    static XNode* withOperands(XNode* n, const XNode* l, const XNode* r) {
        n->a = l;
        n->b = r;
        return n;
    }

    const XNode* binop(BINOP* b) {
        BinopKind op = b->getOp();
        if (op < 0 || op >= MAX_BINOP) reject(b, "BINOP: an operator outside BinopKind");
        const XNode* l = operand(b->getLeft());
        const XNode* r = operand(b->getRight());
        if (l->kind == K_VOID || r->kind == K_VOID) invalid(b, l, r);
        // Must come before the pointer and common-kind cases: each side is only tested for truth,
        // so a pointer and a double may be combined and neither is converted.
        if (op == AND || op == OR) return withOperands(node(logicalFunction(op), K_INT, b), l, r);
        if (l->kind == K_PTR || r->kind == K_PTR) return pointerBinop(b, l, r);
        if (op == LSHIFT || op == RSHIFT) {
            if (!isIntegerKind(l->kind) || !isIntegerKind(r->kind)) invalid(b, l, r);
            // A shift does not bring its operands to a common kind: an int shifted by a long long
            // stays an int, as in C.
            return withOperands(node(shiftFunction(op), l->kind, b), l, r);
        }
        CKind k = commonKind(l->kind, r->kind);
        bool integerOnly = op == MOD || op == BITWISE_AND || op == BITWISE_OR || op == XOR;
        if (integerOnly && isFloatKind(k)) invalid(b, l, r);
        bool isRelation = binopFacts(op).isRelation;
        // For an int and a double, k is K_DOUBLE: a sum has that kind, while a comparison converts
        // both sides to it but yields K_INT. The kind of a relation node thus says nothing about
        // the kind it compares in; its operands do.
        XNode* n = node(binopFunction(op), isRelation ? K_INT : k, b);
        return fast(withOperands(n, toKind(l, k), toKind(r, k)), op);
    }

    // Picks the faster evaluation where one applies: int operands, a
    // constant right operand.
    XNode* fast(XNode* n, BinopKind op) {
        // Looks at the operand after conversion. An int constant wrapped by evalConvert to match a
        // long long is no longer an evalConstant node and takes the general path.
        bool immediate = n->b->eval == evalConstant;
        if (immediate) n->constant = n->b->constant;
        if (op == PLUS && n->a->kind == K_PTR && immediate) {
            n->eval = pointerPlusImmediate();
        } else if (n->a->kind == K_INT && n->b->kind == K_INT) {
            // Both operands must already have their final kinds. intFunction may have no special
            // version for an operator; the general function chosen earlier then stays in place.
            if (EvalFn f = intFunction(op, immediate)) n->eval = f;
        }
        return n;
    }

    // char* arithmetic: pointer plus or minus an integer, the difference of
    // two pointers, and comparisons (an integer compared with a pointer is
    // converted to one).
    const XNode* pointerBinop(BINOP* b, const XNode* l, const XNode* r) {
        BinopKind op = b->getOp();
        bool pl = l->kind == K_PTR, pr = r->kind == K_PTR;
        bool isRelation = binopFacts(op).isRelation;
        if (isFloatKind(l->kind) || isFloatKind(r->kind)) invalid(b, l, r);
        // Besides relations, this leaves pointer + integer, integer + pointer, pointer - integer
        // and pointer - pointer. Two pointers cannot be added, nor a pointer subtracted from an
        // integer.
        bool valid = isRelation || (op == PLUS && !(pl && pr)) || (op == MINUS && pl);
        if (!valid) invalid(b, l, r);
        // The difference of two pointers is a signed K_LLONG, so it can be negative; the other
        // arithmetic gives a pointer again.
        CKind kind = isRelation ? K_INT : (op == MINUS && pl && pr) ? K_LLONG : K_PTR;
        XNode* n = node(pointerFunction(op, pl), kind, b);
        if (isRelation) return withOperands(n, toKind(l, K_PTR), toKind(r, K_PTR));
        // The integer operand keeps its own kind here, and for PLUS either side may be the
        // pointer, which is why pointerFunction is told whether the left one is.
        return fast(withOperands(n, l, r), op);
    }

    const XNode* call(CALL* c) {
        m.sites.emplace_back();
        // This reference is held while the arguments are prepared, and a nested call among them
        // appends to m.sites as well. The node later keeps the same address.
        CallSite& site = m.sites.back();
        site.returnType = c->getDataType();
        if (TEMP* fp = c->getFunctionPointer()) {
            site.pointer = toKind(expr(fp), K_PTR);
        } else {
            site.name = c->getFunctionName().c_str();
            // Subprograms of the unit come before the builtins: if the unit defines its own
            // malloc, calls of that name go to it.
            auto it = m.byName.find(site.name);
            if (it != m.byName.end()) site.callee = it->second;
            else site.builtin = builtinNamed(site.name, c->getArgs().size());
        }
        bool isAlloca = site.name == "alloca" || site.name == "_alloca";
        if (isAlloca && !site.callee && c->getArgs().size() != 1) reject(c, "alloca takes one argument, the size");
        for (ExprBase* a : c->getArgs()) {
            site.args.push_back(toType(operand(a), a->getDataType(), a));
            site.argTypes.push_back(a->getDataType());
        }
        // Runs after the loop because it works on the collected argument types. Calls within the
        // unit need no C signature, and a call through a pointer has no name to find a prototype
        // by.
        if (!site.callee) nativeSignature(site, site.pointer ? nullptr : m.unit.getDeclaredPrototype(site.name));
        // A call of a subprogram of the unit has that subprogram's type.
        DataType type = site.callee ? site.callee->src->getReturnType() : c->getDataType();
        if (site.builtin == Builtin::ALLOCA) type = POINTER;
        XNode* n = node(evalCall, promotedKind(type), c);
        n->call = &site;
        return n;
    }

    // Statements: a SEQ's parts are laid out in place.
    void stmt(StmtBase* s, uint32_t labelIdx, uint32_t& number) {
        // Either side of a SEQ may be empty.
        if (!s) return;
        if (s->getNodeType() == NODE_SEQ) {
            auto* q = static_cast<SEQ*>(s);
            stmt(q->getLeft(), labelIdx, number);
            stmt(q->getRight(), labelIdx, number);
            return;
        }
        XStmt x;
        x.src = s;
        x.label = labelIdx;
        // Only leaves are counted: SEQ(SEQ(A, B), C) numbers A, B and C as 1, 2 and 3. The
        // reference carries the count on across the whole label.
        x.number = ++number;
        switch (s->getNodeType()) {
        case NODE_MOVE: move(static_cast<MOVE*>(s), x); break;
        case NODE_EXP:
            x.exec = execExp;
            // Uses expr and not operand, so a call of type VOID is allowed when its result is
            // dropped.
            x.a = expr(static_cast<EXP*>(s)->getExpr());
            break;
        case NODE_JUMP: jump(static_cast<JUMP*>(s), x); break;
        case NODE_CJUMP: branch(static_cast<CJUMP*>(s), x); break;
        case NODE_NOP: x.exec = execNop; break;
        default: reject(s, std::string("expected a statement, found ") + nodeTypeName(s->getNodeType()));
        }
        code.stmts.push_back(x);
    }

    void move(MOVE* mv, XStmt& x) {
        ExprBase* dst = mv->getDst();
        // A pointer conversion of a variable assigns the variable.
        while (dst->getNodeType() == NODE_UNOP && dst->isLValue()) dst = static_cast<UNOP*>(dst)->getExpr();
        // The source is not narrowed to its own type first, only to the destination's at the end.
        // A CHAR_U BINOP of 200 + 100 moved to an int temporary stores 300, whereas as an operand
        // it would count as 44.
        const XNode* src = expr(mv->getSrc());
        switch (dst->getNodeType()) {
        case NODE_TEMP: {
            x.exec = execMoveTemp;
            // The node is made just for its slot and for the ownership check in temp; execMoveTemp
            // gets the slot number alone. A buffer temporary has no case here and is rejected as a
            // destination.
            x.slot = temp(static_cast<TEMP*>(dst), evalTemp)->slot;
            x.type = dst->getDataType();
            break;
        }
        case NODE_MEM: {
            auto* mem = static_cast<MEM*>(dst);
            x.exec = execMoveMem;
            x.a = toKind(expr(mem->getExpr()), K_PTR);
            x.type = mem->getDataType();
            break;
        }
        case NODE_NAME: {
            auto* n = static_cast<NAME*>(dst);
            if (n->getKind() != STATIC_DATA_REF && n->getKind() != EXTERN_DATA_REF)
                reject(mv, std::string("MOVE: a ") + nameKindName(n->getKind()) + " name is no variable");
            x.exec = execMoveFixed;
            // The node from name would load the variable if evaluated; for the store, it is its
            // constant, the variable's address, that matters.
            x.a = name(n);
            x.type = n->getDataType();
            break;
        }
        default:
            reject(mv, std::string("MOVE: expected a variable as destination, found ") +
                           nodeTypeName(dst->getNodeType()));
        }
        // Has to precede the next two lines, which need a type with a size and a value.
        if (x.type == VOID) reject(mv, "MOVE: a destination of type VOID");
        x.bytes = static_cast<uint8_t>(m.sizeInMemory(x.type));
        x.b = toType(src, x.type, mv->getSrc());
    }

    void jump(JUMP* j, XStmt& x) {
        if (j->getKind() == DIRECT_LABEL) {
            x.exec = execJump;
            x.target = labelOf(j->getTarget(), j);
        } else {
            x.exec = execJumpTo;
            // The target is known only during the run: the expression yields a label address of
            // the form labelTokens + i, from which the index must be recovered.
            x.a = toKind(expr(j->getExpr()), K_PTR);
        }
    }

    // The condition is compiled as the relation a BINOP of it would be.
    void branch(CJUMP* c, XStmt& x) {
        BinopKind op = c->getRelOp();
        if (!binopFacts(op).isRelation) reject(c, "CJUMP: expected a relation");
        const XNode* l = operand(c->getLeft());
        const XNode* r = operand(c->getRight());
        XNode* n;
        if (l->kind == K_PTR || r->kind == K_PTR) {
            // VOID needs its own test here because toKind would wrap it without complaint; the
            // other branch detects it through commonKind.
            if (isFloatKind(l->kind) || isFloatKind(r->kind) || l->kind == K_VOID || r->kind == K_VOID)
                reject(c, "CJUMP: a comparison of a pointer with no integer or pointer");
            // The condition has no expression node of its own, so src is null, unlike in nodes
            // made from a BINOP. Code that reports on a node has to allow for that.
            n = node(binopFunction(op), K_INT, nullptr);
            l = toKind(l, K_PTR);
            r = toKind(r, K_PTR);
        } else {
            CKind k = commonKind(l->kind, r->kind);
            if (k == K_VOID) reject(c, "CJUMP: a comparison of a value of type VOID");
            n = node(binopFunction(op), K_INT, nullptr);
            l = toKind(l, k);
            r = toKind(r, k);
        }
        x.exec = execBranch;
        // A comparison of an int temporary with the constant 10 can get the immediate int version
        // here, just as it would inside an expression.
        x.a = fast(withOperands(n, l, r), op);
        x.target = labelOf(c->getIfTrue(), c);
        x.other = labelOf(c->getIfFalse(), c);
    }

    void body() {
        for (size_t i = 0; i < code.labels.size(); ++i) {
            XLabel& label = code.labels[i];
            // Ranges are half open and laid out in index order, so each label's end is the next
            // one's first. A label without statements gets first equal to end.
            label.first = static_cast<uint32_t>(code.stmts.size());
            uint32_t number = 0;
            if (label.src->containsStmts())
                for (StmtBase* s : label.src->getStmts()) stmt(s, static_cast<uint32_t>(i), number);
            label.end = static_cast<uint32_t>(code.stmts.size());
        }
    }

    void labels() {
        // All labels are numbered before any statement is compiled, so forward jumps resolve. The
        // order must stay that of getAllLabels: label addresses in static data are numbered by
        // walking the same collection, and both must agree on labelTokens + i.
        for (const auto& entry : code.src->getAllLabels()) {
            labelIndex[entry.second] = static_cast<int>(code.labels.size());
            XLabel l;
            l.src = entry.second;
            code.labels.push_back(l);
        }
        LABEL* start = code.src->getStartLabel();
        if (!start || !labelIndex.count(start)) reject(code.src, "a subprogram without its start label");
        code.start = static_cast<uint32_t>(labelIndex.at(start));
        // Unlike the start label, the return label is optional; returnLabel stays -1 if there is
        // none or it is not listed.
        if (LABEL* r = code.src->getReturnLabel())
            if (labelIndex.count(r)) code.returnLabel = labelIndex.at(r);
    }
};

// Expects a code object whose lists are still empty, since every step appends to them, and a
// machine whose data is laid out and whose byName is filled. The nodes and call sites made here
// belong to the machine and must live as long as code is run.
void interp::compileSubprog(Machine& m, SubprogCode& code) {
    Compiler c(m, code);
    c.prepareSlots();
    c.labels();
    c.body();
}

} // namespace ICR

// Expression and statement nodes, their base classes and annotations.
#include <gtest/gtest.h>

#include <climits>

#include "ir/TreeSurgery.h"
#include "ir/SUBPROG.h"

namespace ICR {

namespace {

// Adds one to the caller's counter on destruction, so a test can see exactly when an annotation is
// deleted. The counter must outlive the annotation.
struct Counted : TreeAnnotation {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

class Nodes : public ::testing::Test {
protected:
    void SetUp() override { MemMgr::init(); }
};

TEST_F(Nodes, DataTypeClassification) {
    struct Case { int type; unsigned size; bool integer; };
    // POINTER counts 4 bytes and is not an integer type. This query is static and knows no unit,
    // so it cannot follow a 64-bit target. The values 10 and -1 lie outside the enumeration and
    // give size 0 instead of failing.
    const Case cases[] = {{CHAR_U, 1, true}, {INT_U, 4, true}, {INT64_U, 8, true},
                          {CHAR_S, 1, true}, {INT_S, 4, true}, {INT64_S, 8, true},
                          {FLOAT, 4, false}, {DOUBLE, 8, false}, {POINTER, 4, false},
                          {VOID, 0, false}, {10, 0, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ExprBase::sizeOfDataType(DataType(c.type)), c.size) << c.type;
        EXPECT_EQ(ExprBase::isIntegerDataType(DataType(c.type)), c.integer) << c.type;
    }
}

TEST_F(Nodes, NotRelNegatesRelationsOnly) {
    for (BinopKind r : {EQ, NE, LT, LE, GT, GE}) {
        EXPECT_NE(CJUMP::notRel(r), MAX_BINOP);
        // Negating twice must give the relation back, which rules out two relations sharing one
        // opposite.
        EXPECT_EQ(CJUMP::notRel(CJUMP::notRel(r)), r);
    }
    // The opposite of < is >=, not >: for 3 and 3 both < and > are false. Mixing up negation with
    // swapped operands would break on equal values.
    EXPECT_EQ(CJUMP::notRel(LT), GE);
    EXPECT_EQ(CJUMP::notRel(LE), GT);
    // MAX_BINOP doubles as the answer for "no negation", so callers must test for it before using
    // the result.
    for (BinopKind k : {PLUS, AND, XOR, MAX_BINOP, BinopKind(-3)}) EXPECT_EQ(CJUMP::notRel(k), MAX_BINOP);
}

TEST_F(Nodes, PrintedNamesCoverEveryValue) {
    EXPECT_STREQ(nodeTypeName(NODE_EXPR_BASE), "BASE");
    EXPECT_STREQ(nodeTypeName(NODE_STMT_BASE), "BASE");
    EXPECT_STREQ(nodeTypeName(NODE_BUF_TEMP), "BUF_TEMP");
    EXPECT_STREQ(binopKindName(BITWISE_OR), "BITWISE_OR");
    EXPECT_STREQ(dataTypeName(VOID), "VOID");
    // MAX_UNOP is the end marker and has no name. A kind added below it without a name would print
    // "?" and fail here.
    for (int k = 0; k < MAX_UNOP; ++k) EXPECT_STRNE(unopKindName(k), "?");
    EXPECT_STREQ(unopKindName(MAX_UNOP), "?");
    EXPECT_STREQ(tempStateName(-1), "?");
}

TEST_F(Nodes, ConstantsKeepTheirTypeAndValue) {
    EXPECT_EQ(CONST(-1).getDataType(), INT_S);
    EXPECT_EQ(CONST(-1).getIValue(), -1);
    EXPECT_EQ(CONST(0xFFFFFFFFu).getDataType(), INT_U);
    // The unsigned value is widened without its sign, giving 4294967295. Going through a signed
    // int first would give -1.
    EXPECT_EQ(CONST(0xFFFFFFFFu).getIValue(), 4294967295LL);
    EXPECT_EQ(CONST(static_cast<char>(-1)).getDataType(), CHAR_S);
    EXPECT_EQ(CONST(static_cast<char>(-1)).getIValue(), -1);
    EXPECT_EQ(CONST(static_cast<unsigned char>(255)).getIValue(), 255);
    EXPECT_EQ(CONST(ULLONG_MAX).getDataType(), INT64_U);
    EXPECT_EQ(CONST(1.5f).getDataType(), FLOAT);
    // 1.5 is exact in binary, so float and double compare equal without a tolerance.
    EXPECT_EQ(CONST(1.5f).getFValue(), 1.5);
    int x;
    EXPECT_EQ(CONST(static_cast<void*>(&x)).getPValue(), &x); // the whole host pointer
    EXPECT_FALSE(CONST(3).isLValue());
}

// A typed constant takes an integer of any C++ type and stores what it says.
TEST_F(Nodes, TypedConstantsFromAnyIntegerLiteral) {
    struct Case { CONST c; DataType type; long long i; };
    // The expected value is a signed 64-bit number, so unsigned inputs must arrive unchanged as
    // long as they fit: 4000000000 is beyond a signed 32-bit int and would turn negative if cut
    // down to one.
    const Case ints[] = {
        {CONST(CHAR_U, 5), CHAR_U, 5},
        {CONST(CHAR_S, 'a'), CHAR_S, 97},
        {CONST(INT_S, static_cast<short>(-3)), INT_S, -3},
        {CONST(INT_U, 0), INT_U, 0},
        {CONST(INT_U, 0u), INT_U, 0},
        {CONST(INT_U, 4000000000u), INT_U, 4000000000LL},
        {CONST(INT64_S, -1L), INT64_S, -1},
        {CONST(INT64_U, 5UL), INT64_U, 5},
        {CONST(INT64_U, ULLONG_MAX), INT64_U, -1}, // all 64 bits set
        {CONST(INT64_S, -5LL), INT64_S, -5},
    };
    for (const Case& c : ints) {
        EXPECT_EQ(c.c.getDataType(), c.type) << c.i;
        EXPECT_EQ(c.c.getIValue(), c.i) << dataTypeName(c.type);
    }
    struct FloatCase { CONST c; DataType type; double d; };
    // Integers given to a floating type are converted to its value, not stored as integer bits.
    // ULLONG_MAX has no exact double, so both it and the expected literal round to 2^64 and
    // compare equal.
    const FloatCase floats[] = {
        {CONST(DOUBLE, 5), DOUBLE, 5.0},
        {CONST(FLOAT, -2), FLOAT, -2.0},
        {CONST(DOUBLE, 7LL), DOUBLE, 7.0},
        {CONST(DOUBLE, ULLONG_MAX), DOUBLE, 18446744073709551615.0},
        {CONST(DOUBLE, 0.25), DOUBLE, 0.25},
    };
    for (const FloatCase& c : floats) {
        EXPECT_EQ(c.c.getDataType(), c.type) << c.d;
        EXPECT_EQ(c.c.getFValue(), c.d) << dataTypeName(c.type);
    }
}

// The flag of setAnnotation speaks about the annotation being replaced, not the new one: true
// deletes the old one, false leaves it to whoever else holds it.
TEST_F(Nodes, AnnotationOwnership) {
    int deaths = 0;
    CONST* c = new CONST(1);
    Counted* a = new Counted(&deaths);
    c->setAnnotation(a, true);
    // Without a check for the same pointer, true would delete the annotation and then keep a
    // dangling pointer to it.
    c->setAnnotation(a, true); // the annotation already held stays in place
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(c->getAnnotation(), a);
    Counted* b = new Counted(&deaths);
    // Replacing a with false leaves it alive, so the count stays at 0 although the node no longer
    // points to it.
    c->setAnnotation(b, false);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(c->getAnnotation(), b);
    // Now b is the old annotation and the flag is true, so the count goes to 1 even though b
    // itself was attached with false.
    c->setAnnotation(nullptr, true);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(c->getAnnotation(), nullptr);
    // Constants keep no comment, and cloneNode hands back the same node, so a constant may be
    // shared by several parents and must not be changed for just one of them.
    c->setComment("ignored");
    EXPECT_EQ(c->getComment(), nullptr);
    EXPECT_EQ(c->cloneNode(), c);
}

TEST_F(Nodes, LValues) {
    SUBPROG s(VOID, "f");
    TEMP* t = s.getTemp(INT_S, 0, IN_USE_TEMP);
    CONST* c = new CONST(1);
    EXPECT_TRUE(t->isLValue());
    EXPECT_TRUE(MEM(INT_S, c).isLValue());
    // These two conversions take their answer from the operand: an lvalue over a temporary, not
    // over a constant. NEG yields a new value and is no lvalue even over a temporary.
    EXPECT_TRUE(UNOP(POINTER, CONV22_PCHAR, t).isLValue());
    EXPECT_TRUE(UNOP(POINTER, CONV24_PUINT, t).isLValue());
    EXPECT_FALSE(UNOP(POINTER, CONV22_PCHAR, c).isLValue());
    EXPECT_FALSE(UNOP(INT_S, NEG, t).isLValue());
    EXPECT_FALSE(BINOP(INT_S, PLUS, t, c).isLValue());
}

TEST_F(Nodes, BufferTemporary) {
    BUF_TEMP b(7, 16);
    EXPECT_EQ(b.getDataType(), POINTER);
    EXPECT_EQ(b.getId(), 7u);
    // The argument is added to the size rather than replacing it: 16 + 8 = 24.
    b.growBufSize(8);
    EXPECT_EQ(b.getArraySize(), 24u);
    EXPECT_EQ(b.getNodeType(), NODE_BUF_TEMP);
    EXPECT_TRUE(b.isLValue());
}

TEST_F(Nodes, MemStateFollowsAddressTemporary) {
    BUF_TEMP* b = new BUF_TEMP(1, 8);
    // The address is the buffer temporary itself, so setting the state on the MEM passes through
    // to b.
    MEM viaBuffer(INT_S, b);
    EXPECT_TRUE(viaBuffer.setState(AVAILABLE_TEMP));
    EXPECT_EQ(b->getState(), AVAILABLE_TEMP);
    // Here b sits one level down, inside an addition. The MEM does not search for it: setState
    // returns false and the state reads as PERMANENT_TEMP, although b is AVAILABLE_TEMP by now.
    MEM viaBinop(INT_S, new BINOP(POINTER, PLUS, b, new CONST(4)));
    EXPECT_FALSE(viaBinop.setState(AVAILABLE_TEMP));
    EXPECT_EQ(viaBinop.getState(), PERMANENT_TEMP);
    // A null replacement means "leave as it is", so the address is not cleared.
    TreeSurgery::replaceExpr(&viaBuffer, nullptr);
    EXPECT_EQ(viaBuffer.getExpr(), b);
}

TEST_F(Nodes, CallArguments) {
    CONST* a = new CONST(1);
    CONST* b = new CONST(2);
    CONST* z = new CONST(9);
    CALL call(INT_S, "f", {a, b});
    EXPECT_FALSE(call.isCallStatic());
    // Replacements are matched by position, and null keeps the argument already there.
    TreeSurgery::replaceArgs(&call, {nullptr, nullptr});
    EXPECT_EQ(call.getArgs()[0], a);
    // The first argument is kept, the second becomes z and the third entry has no place to go. The
    // number of arguments never grows.
    TreeSurgery::replaceArgs(&call, {nullptr, z, z});
    ASSERT_EQ(call.getArgs().size(), 2u);
    EXPECT_EQ(call.getArgs()[1], z);
    call.setStaticCall(true);
    EXPECT_TRUE(call.isCallStatic());
    // The copy takes over the current arguments, after the replacement, and points to the same z
    // node.
    CALL copy(call);
    EXPECT_EQ(copy.getArgs()[1], z);
    EXPECT_EQ(copy.getFunctionName(), "f");
}

TEST_F(Nodes, LabelBlockEndFlags) {
    SUBPROG s(VOID, "f");
    LABEL* l = s.createNewLabel(REGULAR_LABEL);
    EXPECT_FALSE(l->containsStmts());
    EXPECT_FALSE(l->isLastStmtDone());
    TEMP* t = s.getTemp(INT_S, 0, IN_USE_TEMP);
    // An ordinary statement makes the label non-empty but does not end its block.
    l->addStmt(new MOVE(t, new CONST(1)));
    EXPECT_TRUE(l->containsStmts());
    EXPECT_FALSE(l->isLastStmtDone());
    l->addStmt(new SEQ(new JUMP(l), nullptr)); // a jump inside a SEQ does not count
    EXPECT_FALSE(l->isLastStmtDone());
    // A conditional jump placed directly in the label ends the block, even though both of its
    // targets are the label itself.
    l->addStmt(new CJUMP(LT, t, new CONST(3), l, l));
    EXPECT_TRUE(l->isLastStmtDone());
    MOVE* after = new MOVE(t, new CONST(2));
    // Statements after the jump are still stored, and the flag stays set. It says that an ending
    // jump has been added, not that the last statement is one.
    l->addStmt(after);
    EXPECT_TRUE(l->isLastStmtDone());
    EXPECT_EQ(l->getStmts().back(), after);
    // Copying a label gives it a statement list of its own. The original keeps its four entries,
    // MOVE, SEQ, CJUMP and MOVE, when the copy gains a fifth.
    LABEL copy(*l);
    copy.addStmt(new NOP());
    EXPECT_EQ(l->getStmts().size(), 4u);
    EXPECT_EQ(copy.getStmts().size(), 5u);
}

TEST_F(Nodes, JumpKinds) {
    SUBPROG s(VOID, "f");
    JUMP toLabel(s.getStartLabel());
    // A jump holds either a label or an expression. The unused one is null, so getKind should be
    // consulted before following either.
    EXPECT_EQ(toLabel.getExpr(), nullptr);
    EXPECT_EQ(toLabel.getKind(), DIRECT_LABEL);
    // The cast picks the constructor that takes an expression as the jump's destination.
    JUMP computed(static_cast<ExprBase*>(s.getTemp(POINTER, 0, IN_USE_TEMP)));
    EXPECT_EQ(computed.getTarget(), nullptr);
    EXPECT_EQ(computed.getKind(), DIRECT_EXPR);
    EXPECT_EQ(LABEL::StmtList().size(), 0u);
    EXPECT_EQ(s.getStartLabel()->getNodeType(), NODE_LABEL);
    EXPECT_EQ(s.getNodeType(), NODE_SUBPROG);
}

} // namespace
} // namespace ICR

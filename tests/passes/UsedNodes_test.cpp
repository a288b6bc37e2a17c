/*
 * Checks which temporaries, calls and labels UsedNodes puts in the caller's map, keyed by node
 * with a node kind as value. Each test builds a subprogram by hand, constructs the collector,
 * which fills the map during construction, and then inspects the map.
 */
#include "passes/UsedNodes.h"

#include <gtest/gtest.h>

#include "VornICR.h"

using namespace ICR;

namespace {

class UsedNodesTest : public ::testing::Test {
protected:
    UsedNodesTest() : unit(false, false, true) { MemMgr::init(); }
    ICR_file unit;
};

// int f(int a, int unusedArg): a buffer, a nested indirect call, a label
// nobody jumps to or fills, a temporary nobody mentions.
TEST_F(UsedNodesTest, RecordsTempsCallsAndEveryLabel) {
    SUBPROG* f = unit.createSubprog(INT_S, "f", true);
    TEMP* a = f->getArgTemp(INT_S);
    TEMP* unusedArg = f->getArgTemp(INT_S);
    TEMP* unused = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* x = f->getTemp(INT_S, 0, IN_USE_TEMP);
    TEMP* fp = f->getTemp(POINTER, 0, IN_USE_TEMP);
    TEMP* buf = f->getTemp(POINTER, 16, IN_USE_TEMP);
    LABEL* empty = f->createNewLabel(REGULAR_LABEL);

    // inner is reachable only as an argument of outer, buf only below a MEM inside inner, and fp
    // only as the callee, so each needs a deeper walk.
    CALL* inner = new CALL(INT_S, "g", {new MEM(INT_S, buf)});
    CALL* outer = new CALL(INT_S, fp, {inner, a});
    LABEL* start = f->getStartLabel();
    start->addStmt(new MOVE(x, outer));
    start->addStmt(new MOVE(f->getReturnTemp(), x));
    start->addStmt(new JUMP(f->getReturnLabel()));

    UsedNodes::NodeMap used;
    UsedNodes collect(f, &used);

    // An argument counts although no statement mentions it, unlike the plain temporary. The buffer
    // is filed under NODE_TEMP, not its own node type. Comparing whole maps also catches extra
    // entries.
    const UsedNodes::NodeMap expected = {
        {a, NODE_TEMP}, {unusedArg, NODE_TEMP}, {x, NODE_TEMP}, {fp, NODE_TEMP},
        {buf, NODE_TEMP}, {f->getReturnTemp(), NODE_TEMP},
        {inner, NODE_CALL}, {outer, NODE_CALL},
        {start, NODE_LABEL}, {f->getReturnLabel(), NODE_LABEL}, {empty, NODE_LABEL},
    };
    EXPECT_EQ(used, expected);
    EXPECT_EQ(used.count(unused), 0u);
    EXPECT_EQ(buf->getNodeType(), NODE_BUF_TEMP);
}

// Calls hidden in a jump condition, an EXP and a NAME's element list.
TEST_F(UsedNodesTest, FindsCallsInEveryStatementKind) {
    SUBPROG* f = unit.createSubprog(VOID, "h", false);
    CALL* inCond = new CALL(INT_S, "c");
    CALL* inExp = new CALL(INT_S, "e");
    CALL* inList = new CALL(INT_S, "l");
    NAME* list = f->getName(std::list<ExprBase*>{inList});
    LABEL* start = f->getStartLabel();
    start->addStmt(new EXP(inExp));
    start->addStmt(new EXP(list));
    start->addStmt(new CJUMP(LT, inCond, new CONST(1), f->getReturnLabel(), f->getReturnLabel()));

    UsedNodes::NodeMap used;
    UsedNodes collect(f, &used);
    // Both branches of the CJUMP lead to the return label, which is one key, so start and return
    // make two labels.
    EXPECT_EQ(used.size(), 5u) << "three calls and two labels, no return temporary";
    for (CALL* c : {inCond, inExp, inList}) EXPECT_EQ(used.at(c), NODE_CALL);
}

} // namespace

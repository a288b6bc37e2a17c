// Shared scaffolding of the pass tests: a unit with a fresh arena, SEQ
// chains written as lists, and sets compared as plain sets.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "TreeText.h"
#include "VornICR.h"

namespace ICR {

class PassFixture : public ::testing::Test {
protected:
    PassFixture() : unit(false, false, true) { MemMgr::init(); }

    // SEQ(a, SEQ(b, ... SEQ(y, z))): the shape the passes rewrite.
    static StmtBase* chain(std::initializer_list<StmtBase*> stmts) {
        StmtBase* tail = nullptr;
        for (auto it = std::rbegin(stmts); it != std::rend(stmts); ++it)
            tail = tail ? new SEQ(*it, tail) : *it;
        return tail;
    }

    static std::set<TreeBase*> elems(const Set& s) { return {s.begin(), s.end()}; }

    template <class A>
    static A* annotationOf(TreeBase* n) { return dynamic_cast<A*>(n->getAnnotation()); }

    // One line of text per statement; a removed SEQ child reads "-".
    static std::string text(StmtBase* s) {
        if (!s) return "-";
        if (s->getNodeType() != NODE_SEQ) return TreeText::stmt(s);
        SEQ* q = static_cast<SEQ*>(s);
        return "SEQ(" + text(q->getLeft()) + "; " + text(q->getRight()) + ")";
    }
    static std::string text(LABEL* l) {
        std::string all;
        for (StmtBase* s : l->getStmts()) all += (all.empty() ? "" : " | ") + text(s);
        return all;
    }

    TEMP* temp(SUBPROG* s, DataType t = INT_S) { return s->getTemp(t, 0, IN_USE_TEMP); }
    static BINOP* plus(ExprBase* a, ExprBase* b) { return new BINOP(INT_S, PLUS, a, b); }

    ICR_file unit;
};

} // namespace ICR

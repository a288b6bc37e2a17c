// What an expression is known to hold at the end of one label, by running
// the constant folder over that label alone.
#pragma once

#include <memory>

#include "../ir/Export.h"
#include "OptimizeConst.h"

namespace ICR {

class VORNICR_API Interpret : public VisitorBase {
public:
    Interpret(SUBPROG* subprog, LABEL* const& label, ExprBase* queriedExpr);
    ~Interpret() override = default;

    // What `queriedExpr` equals after the label's statements, or null.
    ExprBase* knownValue() const { return OptimizeConst::getReplacement(queriedExpr); }

    void visit(UNOP*) override {}
    void visit(TEMP*) override {}
    void visit(SUBPROG*) override {}
    void visit(SEQ*) override {}
    void visit(NAME*) override {}
    void visit(NOP*) override {}
    void visit(MOVE*) override {}
    void visit(MEM*) override {}
    void visit(LABEL*) override {}
    void visit(JUMP*) override {}
    void visit(EXP*) override {}
    void visit(CONST*) override {}
    void visit(CJUMP*) override {}
    void visit(CALL*) override {}
    void visit(BUF_TEMP*) override {}
    void visit(BINOP*) override {}
    void hook1(TreeBase*) override {}
    void hook2(TreeBase*) override {}
    void hook3(TreeBase*) override {}

private:
    SUBPROG* subprog;
    ExprBase* queriedExpr;
    std::unique_ptr<OptimizeConst> folder;
};

} // namespace ICR

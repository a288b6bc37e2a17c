// Writes a compilation unit as canonical IR text (docs/ir-text.md): what
// TextReader reads back into an equal unit. Printing reads the unit only.
#pragma once

#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "../ir/Export.h"
#include "../ir/ICR_file.h"

namespace ICR {

class VORNICR_API TextPrinter {
public:
    static void print(const ICR_file& unit, std::ostream& out);
    static std::string toString(const ICR_file& unit);

private:
    TextPrinter(const ICR_file& unit, std::ostream& out) : unit(unit), out(out) {}
    void printUnit();
    void callPrototype(CALL* c);
    void declaration(const std::string& name, const FunctionPrototype& p);
    void nameDecl(const char* head, NAME* n);
    void subprog(SUBPROG* s);
    bool madeBeforeItsSubprog(NAME* n) const;
    void temp(TEMP* t);
    void label(LABEL* l);
    void stmt(StmtBase* root);
    void leafStmt(StmtBase* s);
    void expr(ExprBase* e);
    void constant(CONST* c);
    void call(CALL* c);
    void ref(char prefix, unsigned id);
    void enumName(const char* name);
    void newLine(int indent);
    void flushIfLarge();

    const ICR_file& unit;
    std::ostream& out;
    std::string buf;
    std::unordered_set<std::string> subprogNames;
};

} // namespace ICR

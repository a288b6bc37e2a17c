// Reads the expressions and statements of the IR text into nodes, resolving
// references to temporaries, labels and names through the current scope.
#pragma once

#include <utility>
#include <unordered_map>
#include <vector>

#include "../ir/ICR_file.h"
#include "ReaderSupport.h"

namespace ICR {
namespace text {

// What a reference can resolve to at one point of the text.
struct Scope {
    ICR_file* unit = nullptr;
    SUBPROG* subprog = nullptr;    // null at unit level
    // By id. A map, not a table: ids may have gaps of millions.
    std::unordered_map<uint32_t, TEMP*> temps;
    std::vector<NAME*> locals;     // by id
    std::vector<NAME*>* globals = nullptr; // by id
    size_t visibleGlobals = 0;     // globals declared before this point
    // Every node made so far and where the text made it, for diagnostics.
    PositionLog* positions = nullptr;
};

class BodyReader {
public:
    BodyReader(const SDocument& doc, Scope& scope) : doc(doc), scope(scope) {}

    StmtBase* stmt(uint32_t index);
    ExprBase* expr(uint32_t index);
    // An element of a name's contents: a CONST, a name or a label address.
    ExprBase* element(uint32_t index);
    CONST* constant(const SNode& list);
    LABEL* labelRef(Items& items, const char* expected);

private:
    template <class Node>
    Node* made(Node* n, SrcPos pos);
    StmtBase* stmtOrNull(uint32_t index);
    StmtBase* move(Items& items);
    StmtBase* cjump(Items& items);
    StmtBase* jump(Items& items);
    ExprBase* reference(const SNode& n);
    ExprBase* binop(Items& items);
    ExprBase* unop(Items& items);
    ExprBase* mem(Items& items);
    ExprBase* call(Items& items);
    ExprBase* labelAddress(Items& items);
    DataType dataType(Items& items);

    const SDocument& doc;
    Scope& scope;
};

} // namespace text
} // namespace ICR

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

// A subprogram's temporaries or labels by id, as the text declared them.
// Ids may have gaps of millions, so only ids below a bound that grows with
// the number of nodes are kept in a table (the usual case, where a lookup
// is one load); the rest go into a map.
template <class Node>
class IdTable {
public:
    void add(uint32_t id, Node* n) {
        ++count;
        if (id == table.size()) {
            // The common case: ids declared one after another.
            table.push_back(n);
        } else if (id < 4 * count + 64) {
            if (id > table.size()) table.resize(id + 1, nullptr);
            table[id] = n;
        } else {
            sparse[id] = n;
        }
    }
    // The node of that id; null when none was added.
    Node* find(uint32_t id) const {
        if (id < table.size() && table[id]) return table[id];
        if (sparse.empty()) return nullptr;
        auto it = sparse.find(id);
        return it == sparse.end() ? nullptr : it->second;
    }

private:
    std::vector<Node*> table;
    std::unordered_map<uint32_t, Node*> sparse;
    size_t count = 0;
};
using TempTable = IdTable<TEMP>;

// What a reference can resolve to at one point of the text.
struct Scope {
    ICR_file* unit = nullptr;
    SUBPROG* subprog = nullptr;    // null at unit level
    TempTable temps;
    // The labels the subprogram declares: a body refers to them far more
    // often than to anything else by id but temporaries.
    IdTable<LABEL> labels;
    std::vector<NAME*> locals;     // by id
    std::vector<NAME*>* globals = nullptr; // by id
    size_t visibleGlobals = 0;     // globals declared before this point
    // Every node made so far and where the text made it, for diagnostics.
    PositionLog* positions = nullptr;
};

// `Text` gives the elements: DocText (a parsed document, which can say
// what is wrong and where) or StreamText (the bytes, read quickly). Both
// make the same nodes in the same order.
template <class Text>
class BodyReader {
public:
    using Elem = typename Text::Elem;
    using List = typename Text::List;

    BodyReader(Text& text, Scope& scope) : src(text), scope(scope) {}

    StmtBase* stmt(const Elem& n);
    ExprBase* expr(const Elem& n);
    // An element of a name's contents: a CONST, a name or a label address.
    ExprBase* element(const Elem& n);
    CONST* constant(const Elem& list);
    LABEL* labelRef(List& items, const char* expected);

private:
    template <class Node>
    Node* made(Node* n, SrcPos pos);
    StmtBase* stmtOrNull(const Elem& n);
    StmtBase* move(List& items);
    StmtBase* cjump(List& items);
    StmtBase* jump(List& items);
    ExprBase* operand(List& items, const char* expected);
    ExprBase* otherOperand(List& items, const char* expected); // the quick reader's slower cases
    ExprBase* reference(const Elem& n);
    ExprBase* otherReference(const Elem& n, RefKind kind, uint32_t id);
    ExprBase* binop(List& items);
    ExprBase* unop(List& items);
    ExprBase* mem(List& items);
    ExprBase* call(List& items);
    ExprBase* labelAddress(List& items);
    DataType dataType(List& items);

    Text& src;
    Scope& scope;
};

} // namespace text
} // namespace ICR

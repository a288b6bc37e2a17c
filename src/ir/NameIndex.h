// An index over a list of NAMEs that answers the three matching questions
// of SUBPROG::getMatchingName ("the first name in list order that matches")
// in constant time. Names are added in list order; an entry keeps the first
// name stored under its key, so the answers equal those of the scan.
#pragma once

#include <cmath>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Expr.h"

namespace ICR {

namespace name_key {

// Appends the 8 bytes of `v` to `key`.
template <class Str>
void appendBits(Str& key, const void* v) {
    key.append(static_cast<const char*>(v), 8);
}

// Appends the identity of one element as the matching rules compare it:
// integers by value, floating values by value (0.0 equal to -0.0), pointers
// and anything not read as a constant by node identity. False when the
// element can never match (a NaN, or a type without a comparison).
template <class Str>
bool appendElement(Str& key, ExprBase* e) {
    DataType t = e->getDataType();
    key.push_back(static_cast<char>(t));
    auto* c = e->getNodeType() == NODE_CONST ? static_cast<CONST*>(e) : nullptr;
    if (t == POINTER || !c) {
        if (static_cast<unsigned>(t) > POINTER) return false;
        long long id = static_cast<long long>(reinterpret_cast<uintptr_t>(e));
        appendBits(key, &id);
        return true;
    }
    if (ExprBase::isIntegerDataType(t)) {
        long long v = c->getIValue();
        appendBits(key, &v);
        return true;
    }
    double d = c->getFValue();
    if (std::isnan(d)) return false;
    if (d == 0) d = 0; // -0.0 matches 0.0
    appendBits(key, &d);
    return true;
}

} // namespace name_key

template <class CharAlloc>
class NameIndex {
public:
    using Key = std::basic_string<char, std::char_traits<char>, CharAlloc>;

    // Registers `n`, which follows every name registered so far in the list.
    void add(NAME* n) {
        Key key;
        if (constKey(n, key)) byConst.try_emplace(key, n);
        if (listKey(n->getList(), key)) byList.try_emplace(key, n);
        byKindText.try_emplace(kindTextKey(n->getKind(), n->getStringValue().c_str(),
                                       n->getStringValue().size()),
                           n);
    }

    NAME* findConst(CONST* c) const {
        Key key;
        if (!ExprBase::isIntegerDataType(c->getDataType()) && !c->isFloatType()) return nullptr;
        key.push_back('C');
        if (!name_key::appendElement(key, c)) return nullptr;
        return find(byConst, key);
    }

    template <class Elems>
    NAME* findList(const Elems& elems) const {
        Key key;
        return listKey(elems, key) ? find(byList, key) : nullptr;
    }

    NAME* findKindText(NameKind k, const char* s) const {
        return find(byKindText, kindTextKey(k, s, std::strlen(s)));
    }

    void clear() {
        byConst.clear();
        byList.clear();
        byKindText.clear();
    }

private:
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(std::string_view(k.data(), k.size()));
        }
    };
    using Map = std::unordered_map<Key, NAME*, KeyHash, std::equal_to<Key>,
                                   typename std::allocator_traits<CharAlloc>::template
                                       rebind_alloc<std::pair<const Key, NAME*>>>;

    static NAME* find(const Map& map, const Key& key) {
        auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }

    // A static-data shape: one constant element of the name's own type.
    static bool constKey(NAME* n, Key& key) {
        key.clear();
        if (n->getList().size() != 1) return false;
        ExprBase* e = n->getList().front();
        if (e->getNodeType() != NODE_CONST || e->getDataType() != n->getDataType()) return false;
        if (static_cast<unsigned>(e->getDataType()) >= POINTER) return false;
        key.push_back('C');
        return name_key::appendElement(key, e);
    }

    template <class Elems>
    static bool listKey(const Elems& elems, Key& key) {
        key.clear();
        key.push_back('L');
        for (ExprBase* e : elems)
            if (!name_key::appendElement(key, e)) return false;
        return true;
    }

    static Key kindTextKey(NameKind k, const char* s, size_t n) {
        Key key(1, static_cast<char>(k));
        key.append(s, n);
        return key;
    }

    Map byConst;
    Map byList;
    Map byKindText;
};

} // namespace ICR

// The matching rules behind SUBPROG::getName and ICR_file::getName, as scans
// over any sequence of NAME pointers.
#pragma once

#include <cstring>

namespace ICR {

namespace name_match {

// Equal value of two elements of type `t`: constants by value, pointers and
// anything that is not a constant by node identity.
inline bool sameValue(DataType t, ExprBase* a, ExprBase* b) {
    // Types past POINTER in the enum have no comparison, so here even a node compared with itself
    // does not match.
    if (static_cast<unsigned>(t) > POINTER) return false;
    // POINTER is tested first, so two pointer constants of equal value in separate nodes differ.
    // Past this line both sides are CONST, which the casts below rely on.
    if (t == POINTER || a->getNodeType() != NODE_CONST || b->getNodeType() != NODE_CONST)
        return a == b;
    if (ExprBase::isIntegerDataType(t))
        return static_cast<CONST*>(a)->getIValue() == static_cast<CONST*>(b)->getIValue();
    // Floating == makes 0.0 match -0.0 and a NaN match nothing, itself included.
    if (t == FLOAT || t == DOUBLE)
        return static_cast<CONST*>(a)->getFValue() == static_cast<CONST*>(b)->getFValue();
    return false;
}

// Lengths are compared first, so memcmp stays inside both buffers. A three-byte text of a, NUL, b
// does not match "a", whose strlen is 1.
inline bool sameText(const ArenaString& text, const char* s) {
    return text.size() == std::strlen(s) && std::memcmp(text.data(), s, text.size()) == 0;
}

} // namespace name_match

template <class NameSeq>
NAME* SUBPROG::getMatchingName(CONST* c, const NameSeq& names) {
    DataType t = c->getDataType();
    if (t == POINTER || t == VOID) return nullptr;
    for (NAME* n : names) {
        const auto& list = n->getList();
        if (list.size() != 1 || list.front()->getNodeType() != NODE_CONST) continue;
        if (n->getDataType() == t && name_match::sameValue(t, list.front(), c)) return n;
    }
    return nullptr;
}

template <class NameSeq>
NAME* SUBPROG::getMatchingName(const std::list<ExprBase*>& elems, const NameSeq& names) {
    for (NAME* n : names) {
        const auto& list = n->getList();
        // Equal lengths let `it` advance in step with `elems` without passing the end. An empty
        // `elems` therefore returns the first name whose list is empty.
        if (list.size() != elems.size()) continue;
        bool same = true;
        auto it = list.begin();
        for (ExprBase* e : elems) {
            ExprBase* other = *it++;
            if (e->getDataType() != other->getDataType() ||
                !name_match::sameValue(e->getDataType(), e, other)) {
                same = false;
                break;
            }
        }
        if (same) return n;
    }
    return nullptr;
}

template <class NameSeq>
NAME* SUBPROG::getMatchingName(NameKind k, const char* s, const NameSeq& names) {
    for (NAME* n : names)
        if (n->getKind() == k && name_match::sameText(n->getStringValue(), s)) return n;
    return nullptr;
}

// The kind only filters here: among these four, the first name in list order with the text wins,
// whichever kind it has.
template <class NameSeq>
NAME* SUBPROG::getMatchingName(const char* s, const NameSeq& names) {
    for (NAME* n : names) {
        NameKind k = n->getKind();
        bool named = k == SUBPROG_REF || k == STRINGLIT_REF || k == STATIC_DATA_REF ||
                     k == EXTERN_DATA_REF;
        if (named && name_match::sameText(n->getStringValue(), s)) return n;
    }
    return nullptr;
}

} // namespace ICR

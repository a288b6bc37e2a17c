#include "Set.h"

#include <iostream>
#include <typeinfo>

#include "../dump/DumpTree.h"

namespace ICR {

Set& Set::operator=(const Set& other) {
    if (this != &other) elements = other.elements;
    return *this;
}

// A set united with or subtracted from itself must not be walked while it
// changes.
void Set::unite(const Set& other) {
    if (this == &other) return;
    for (TreeBase* e : other.elements) elements.insert(e);
}

void Set::subtract(const Set& other) {
    if (this == &other) {
        elements.clear();
        return;
    }
    for (TreeBase* e : other.elements) elements.erase(e);
}

bool Set::operator==(const Set& other) const {
    return this == &other || elements == other.elements;
}

void Set::print() const {
    std::cout << typeid(*this).name() << "(" << static_cast<const void*>(this) << ") = {"
              << "\n" << std::flush;
    bool first = true;
    for (TreeBase* e : elements) {
        if (!first) std::cout << "," << "\n" << std::flush;
        first = false;
        dumpToStdout(e, false);
    }
    std::cout << "}";
}

} // namespace ICR

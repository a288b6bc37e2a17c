// The debug listing of a node set: each element as the tree dump shows it.
// It lives with the dumps so that the sets themselves need nothing above
// the IR.
#include <iostream>
#include <typeinfo>

#include "../passes/Set.h"
#include "DumpTree.h"

namespace ICR {

void Set::print() const {
    std::cout << typeid(*this).name() << "(" << static_cast<const void*>(this) << ") = {"
              << "\n" << std::flush;
    bool first = true;
    for (TreeBase* e : *this) {
        if (!first) std::cout << "," << "\n" << std::flush;
        first = false;
        dumpToStdout(e, false);
    }
    std::cout << "}";
}

} // namespace ICR

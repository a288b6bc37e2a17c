// The prototype a front end declares for a function that the unit calls but
// does not define. Calls of the function follow it: C declares it as given
// (or includes the header that declares it), the assembly passes each
// argument as its parameter's type, and the Verifier checks every call.
#pragma once

#include <string>
#include <vector>

#include "Enums.h"

namespace ICR {

struct FunctionPrototype {
    DataType returnType = VOID;
    // The fixed parameters, in order.
    std::vector<DataType> params;
    // Further arguments of any type may follow the fixed ones (C's "...").
    bool variadic = false;
    // When not empty: the header (as in #include <header>) that declares the
    // function, which C includes instead of writing a declaration.
    std::string header;
};

} // namespace ICR

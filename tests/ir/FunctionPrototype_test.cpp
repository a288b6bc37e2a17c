// The prototypes decompile writes in C mode: one declaration per function,
// whatever the order in which its calls, names and subprogram were made,
// and the prototypes a front end declares itself.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "ir/ICR_file.h"

namespace ICR {
namespace {

// What decompile writes to the prototype stream.
std::string prototypesOf(ICR_file& unit) {
    std::ostringstream code, protos;
    unit.decompile(code, protos);
    // The prototype text has to show up in the generated code too, as one unbroken run. An empty
    // prototype text is found at position 0 and passes.
    EXPECT_NE(code.str().find(protos.str()), std::string::npos) << code.str();
    return protos.str();
}

// Asking for one INT_S argument temporary is what gives f its parameter, and so the "int " inside
// the parentheses of the expected line.
SUBPROG* definedF(ICR_file& u, bool prototype) {
    SUBPROG* f = u.createSubprog(INT_S, "f", prototype);
    f->getArgTemp(INT_S);
    return f;
}

struct OrderCase {
    // Printed when the comparison fails, so a broken order can be told from the others that expect
    // the same text.
    const char* what;
    std::function<void(ICR_file&)> build;
    const char* expected;
};

TEST(FunctionPrototypes, OneDeclarationPerFunctionWhateverTheOrder) {
    const OrderCase cases[] = {
        {"name, then the subprogram with its prototype",
         [](ICR_file& u) {
             u.getName(SUBPROG_REF, "f");
             definedF(u, true);
         },
         "int f(int );\n"},
        {"name, then the subprogram without a prototype of its own",
         [](ICR_file& u) {
             u.getName(SUBPROG_REF, "f");
             definedF(u, false);
         },
         "int f(int );\n"},
        {"subprogram, then the name",
         [](ICR_file& u) {
             definedF(u, true);
             u.getName(SUBPROG_REF, "f");
         },
         "int f(int );\n"},
        {"call registered before the subprogram",
         [](ICR_file& u) {
             // The call passes a CHAR_U while the subprogram takes an INT_S. The expected int
             // shows that the subprogram's own parameters win over the types guessed from a call,
             // even though the call came first.
             u.addFunctionPrototype(new CALL(INT_S, "f", {new CONST(CHAR_U, 1LL)}));
             definedF(u, true);
         },
         "int f(int );\n"},
        {"a declaration replaces what a call and a name would give",
         [](ICR_file& u) {
             // Three sources name g here: a call with a CHAR_U argument, a bare name and a
             // declaration. One line comes out, with the declaration's int parameter.
             u.addFunctionPrototype(new CALL(INT_S, "g", {new CONST(CHAR_U, 1LL)}));
             u.getName(SUBPROG_REF, "g");
             u.declareFunction(INT_S, "g", {INT_S});
         },
         "int g(int );\n"},
        {"a name of an external function keeps its old declaration",
         [](ICR_file& u) { u.getName(SUBPROG_REF, "h"); },
         "void h();\n"},
    };
    for (const OrderCase& c : cases) {
        // A fresh unit for each case, since names and prototypes registered by one build would
        // otherwise show up in the next.
        ICR_file unit(true, false, true);
        c.build(unit);
        EXPECT_EQ(prototypesOf(unit), c.expected) << c.what;
    }
}

TEST(FunctionPrototypes, DeclaredPrototypesInC) {
    ICR_file unit(true, false, true);
    // The last argument marks a variable argument list, printed as ", ..." after the fixed
    // parameters.
    unit.declareFunction(INT_S, "printf", {POINTER}, true);
    // An empty list without that flag prints (void), while the same list with the flag, as for
    // anything below, prints empty parentheses, because C before C23 allows no ellipsis without a
    // parameter ahead of it.
    unit.declareFunction(VOID, "abort", {});
    unit.declareFunction(INT_S, "anything", {}, true);
    unit.declareFunction(CHAR_U, "pick", {POINTER, INT_U, CHAR_S});
    // Lines come out sorted by function name, not in the order of declaration: printf was declared
    // first and is printed last.
    EXPECT_EQ(prototypesOf(unit), "void abort(void);\nint anything();\n"
                                  "unsigned char pick(char *, unsigned int , char );\nint printf(char *, ...);\n");
}

TEST(FunctionPrototypes, AHeaderIsIncludedOnceInPlaceOfItsDeclarations) {
    ICR_file unit(true, false, true);
    unit.declareFunction(INT_S, "puts", {POINTER}, false, "stdio.h");
    unit.declareFunction(INT_S, "printf", {POINTER}, true, "stdio.h");
    unit.declareFunction(VOID, "exit", {INT_S}, false, "stdlib.h");
    // The includes follow the order of the function names: exit brings in stdlib.h, then printf
    // brings in stdio.h, and puts adds nothing because its header is already there.
    EXPECT_EQ(prototypesOf(unit), "#include <stdlib.h>\n#include <stdio.h>\n");
}

TEST(FunctionPrototypes, AHeaderNameThatCannotStandInAnIncludeIsRefused) {
    ICR_file unit(true, false, true);
    // A line break or a '>' would end the include directive early and let the rest of the name
    // spill into the output as code. The refusal shows as a false result.
    for (const char* header : {"stdio.h>\nint x;", "a\rb", "x>"})
        EXPECT_FALSE(unit.declareFunction(INT_S, "puts", {POINTER}, false, header)) << header;
    // A refused declaration leaves no entry behind, not even one without its header.
    EXPECT_EQ(unit.getDeclaredPrototype("puts"), nullptr);
    EXPECT_TRUE(unit.declareFunction(INT_S, "puts", {POINTER}, false, "sys/io.h"));
    // Fatal on failure, because the next line dereferences the result.
    ASSERT_NE(unit.getDeclaredPrototype("puts"), nullptr);
    EXPECT_EQ(unit.getDeclaredPrototype("puts")->header, "sys/io.h");
}

} // namespace
} // namespace ICR

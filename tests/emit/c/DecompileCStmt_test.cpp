// Exact C text of single statements, labels, data and prototypes, in both
// flavours, written by the emitter's own visits; whole functions of whole
// units are text tests in tests/emit/cases.
#include <functional>
#include <string>
#include <vector>

#include "CEmitFixture.h"

namespace ICR {
namespace {

using CStmt = CEmit;

// A buffer of size 0, which the IR text cannot write (the other function
// bodies are the text test tests/emit/cases/c-function-bodies.icr).
TEST_F(CStmt, EmptyBufferIsDeclared) {
    // The return type decides the type of t0, which is declared in the function body even though
    // nothing is assigned to it here.
    SUBPROG* w = unit.createSubprog(CHAR_U, "w", false);
    TEMP* zero = w->getTemp(POINTER, 0, IN_USE_TEMP);
    // A nonzero size makes getTemp return a buffer temporary, which the downcast relies on. Size
    // 0, as in the line before, asks for a plain one.
    BUF_TEMP* none = static_cast<BUF_TEMP*>(w->getTemp(POINTER, 1, IN_USE_TEMP));
    none->growBufSize(-1u); // size 0
    w->getStartLabel()->addStmt(new MOVE(zero, none));
    w->getStartLabel()->addStmt(new JUMP(w->getReturnLabel()));
    // Buffers are declared ahead of the other temporaries, so t2 comes before t0 and t1. The jump
    // to the return label leaves no goto, and the label itself is not written, because the return
    // follows directly.
    EXPECT_EQ(function(w),
              "unsigned char w()\n{\n    char t2[0];\n    unsigned char t0;\n    char *t1;\n"
              "\n    t1 = t2;\n\n    return t0;\n\n}\n\n");
}

// One emitter over two subprograms whose temporaries share ids, the first
// temporary named once before any body: each body declares the
// temporaries it uses, whatever was written before it.
TEST_F(CStmt, EachBodyDeclaresTheTemporariesItUses) {
    SUBPROG* subs[2];
    TEMP* used[2];
    for (int i = 0; i < 2; ++i) {
        subs[i] = unit.createSubprog(VOID, i == 0 ? "w" : "v", false);
        used[i] = subs[i]->getTemp(INT_S, 0, IN_USE_TEMP);
        subs[i]->getStartLabel()->addStmt(new MOVE(used[i], new CONST(i)));
        subs[i]->getStartLabel()->addStmt(new JUMP(subs[i]->getReturnLabel()));
    }
    std::ostringstream out;
    OpenDecompileC e(out, true);
    used[0]->accept(&e);
    e.decompileSubprog(subs[0]);
    e.decompileSubprog(subs[1]);
    e.flushText();
    EXPECT_EQ(out.str(), "t0void w()\n{\n    int t0;\n\n    t0 = 0;\n\n    return;\n\n}\n\n"
                         "void v()\n{\n    int t0;\n\n    t0 = 1;\n\n    return;\n\n}\n\n");
}

// A body of many chunks' text whose labels are referenced by jumps back and
// forth: exactly the referenced labels are named, each in its own place.
TEST_F(CStmt, LabelsOfALongBodyAreNamedWhereReferenced) {
    constexpr int N = 8000;
    auto targetOf = [](int i) { return i % 3 == 0 ? (i * 7 + 3) % N : -1; }; // -1: falls through
    std::vector<bool> referenced(N);
    for (int i = 0; i < N; ++i)
        if (targetOf(i) >= 0) referenced[targetOf(i)] = true;
    SUBPROG* w = unit.createSubprog(VOID, "w", false);
    TEMP* t = w->getTemp(INT_S, 0, IN_USE_TEMP);
    std::vector<LABEL*> labels{w->getStartLabel()};
    for (int i = 1; i < N; ++i) labels.push_back(w->createNewLabel(REGULAR_LABEL));
    std::string expected = "void w()\n{\n    int t0;\n";
    for (int i = 0; i < N; ++i) {
        LABEL* next = i + 1 < N ? labels[i + 1] : w->getReturnLabel();
        expected += referenced[i] ? "\nLAB" + std::to_string(labels[i]->getId()) + ":" : "\n";
        labels[i]->addStmt(new MOVE(t, new CONST(i)));
        expected += "    t0 = " + std::to_string(i) + ";\n";
        if (targetOf(i) < 0) {
            labels[i]->addStmt(new JUMP(next));
            continue;
        }
        LABEL* target = labels[targetOf(i)];
        labels[i]->addStmt(new CJUMP(LT, t, new CONST(5), target, next));
        expected += "    if (t0 < 5)\n        goto LAB" + std::to_string(target->getId()) + ";\n";
    }
    expected += "\n    return;\n\n}\n\n";
    ASSERT_GT(expected.size(), size_t(3) << 16);
    EXPECT_EQ(function(w), expected);
}

TEST_F(CStmt, ConditionalJumps) {
    s->createNewLabel(REGULAR_LABEL);
    // The label created just before it takes LAB2, so these two are LAB3 and LAB4 as the expected
    // texts need.
    LABEL* l3 = s->createNewLabel(REGULAR_LABEL);
    LABEL* l4 = s->createNewLabel(REGULAR_LABEL);
    TEMP* t1 = temp();
    CJUMP* j = new CJUMP(LT, t1, new CONST(5), l3, l4);
    LABEL* here = s->getStartLabel();
    EXPECT_EQ(text(j, 1, true, here), "    if (t1 < 5)\n        goto LAB3;\n    else\n        goto LAB4;\n");
    // The annotation names the label whose block this jump ends. When the emitter's current label
    // is that same one, the false target follows directly and the else branch is dropped; with l3
    // as the current label the annotation does not apply and both branches are written.
    j->setAnnotation(new DecompileBase::TraceAnnotation(here), true);
    EXPECT_EQ(text(j, 1, true, here), "    if (t1 < 5)\n        goto LAB3;\n");
    EXPECT_EQ(text(j, 1, true, l3), "    if (t1 < 5)\n        goto LAB3;\n    else\n        goto LAB4;\n");
    // Operands are written as they are, without wrapping.
    CJUMP* k = new CJUMP(GE, new MEM(INT_S, t1), new BINOP(INT_S, PLUS, t1, new CONST(1)), l3, l4);
    EXPECT_EQ(text(k, 0, false), "if (*((int *)t1) >= (t1 + 1))\n    goto LAB3;\nelse\n    goto LAB4;\n");
}

TEST_F(CStmt, Jumps) {
    LABEL* l2 = s->createNewLabel(REGULAR_LABEL);
    TEMP* t1 = temp(POINTER);
    JUMP* direct = new JUMP(l2);
    EXPECT_EQ(text(direct, 1), "    goto LAB2;\n");
    // With a matching annotation the target comes next in the output, so the whole statement
    // disappears. Without the annotation the same jump is written as a goto.
    direct->setAnnotation(new DecompileBase::TraceAnnotation(s->getStartLabel()), true);
    EXPECT_EQ(text(direct, 1, true, s->getStartLabel()), "");
    EXPECT_EQ(text(new JUMP(static_cast<ExprBase*>(t1)), 1), "    goto *t1;\n");
    EXPECT_EQ(text(new JUMP(static_cast<ExprBase*>(t1)), 1, false), "    __asm {\n        JMP t1\n    }\n");
    // GNU C can jump through the loaded address in one expression. The other flavour first stores
    // the loaded address back into t1 and then jumps in an assembler block, so t1 no longer holds
    // the address of the slot.
    JUMP* viaMemory = new JUMP(new MEM(POINTER, t1));
    EXPECT_EQ(text(viaMemory, 1), "    goto **((char **)t1);\n");
    EXPECT_EQ(text(viaMemory, 1, false), "    t1 = *((char **)t1);\n    __asm {\n        JMP [t1]\n    }\n");
}

TEST_F(CStmt, Moves) {
    // These constants take ng0 to ng2, which makes the array ng3 and the literal ng4 in the
    // expected texts.
    for (int i = 0; i < 3; ++i) unit.getName(new CONST(i));
    NAME* ng3 = unit.getName(std::list<ExprBase*>{new CONST(1), new CONST(2)});
    NAME* lit = unit.getName(STRINGLIT_REF, "x");
    LABEL* l3 = nullptr;
    for (int i = 0; i < 2; ++i) l3 = s->createNewLabel(REGULAR_LABEL);
    TEMP* t1 = temp(POINTER);
    TEMP* t2 = temp();
    TEMP* t3 = temp(POINTER);
    NAME* v = unit.getName(EXTERN_DATA_REF, "v");
    struct Case { StmtBase* stmt; bool gcc; const char* text; };
    // The cast to char pointer before the addition is what keeps the offset in bytes: with t2
    // equal to 4 it reaches the second int, while int arithmetic would move 16 bytes. Statements
    // that begin with a name or an operator are not indented, because those nodes write no
    // indentation. A null child of SEQ is skipped.
    const Case cases[] = {
        {new MOVE(t1, ng3), true, "    t1 = (char *)ng3;\n"},
        {new MOVE(t1, lit), true, "    t1 = (char *)ng4;\n"},
        // The offset counts bytes, as in the IR, not the array's int elements.
        {new MOVE(t1, new BINOP(POINTER, PLUS, ng3, t2)), true, "    t1 = (char *)(((char *)ng3) + t2);\n"},
        {new MOVE(t1, new BINOP(POINTER, PLUS, t2, ng3)), true, "    t1 = (char *)(t2 + ((char *)ng3));\n"},
        {new MOVE(t1, new BINOP(POINTER, PLUS, t1, t2)), true, "    t1 = (t1 + t2);\n"},
        {new MOVE(v, t2), true, "v = t2;\n"},
        {new MOVE(new MEM(POINTER, t3), s->getName(l3)), true, "    *((char **)t3) = &&LAB3;\n"},
        {new MOVE(new MEM(POINTER, t3), s->getName(l3)), false,
         "    __asm {\n        MOV EAX, LAB3\n        MOV EDX, [t3]\n        MOV [EDX], EAX\n    };\n"},
        {new MOVE(t1, s->getName(l3)), false, "    __asm {\n        MOV EAX, LAB3\n        MOV t1, EAX\n    };\n"},
        {new EXP(new CALL(VOID, "f", {t2})), true, "    f(t2);\n"},
        {new EXP(new BINOP(INT_S, PLUS, t2, t2)), true, "(t2 + t2);\n"},
        {new SEQ(new SEQ(nullptr, new EXP(t2)), new EXP(t1)), true, "    t2;\n    t1;\n"},
        {new NOP, true, "\n    /*  */\n   \n    /*  */\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.stmt, 1, c.gcc), c.text);
}

TEST_F(CStmt, Labels) {
    LABEL* l7 = nullptr;
    // Six labels after the return label LAB1 run from LAB2 to LAB7, and the last one is kept.
    for (int i = 0; i < 6; ++i) l7 = s->createNewLabel(REGULAR_LABEL);
    // C requires a statement after a label, so a label without any gets an empty one. Once a
    // statement is added, as below, the semicolon goes away and the statement follows on the same
    // line with its own indentation.
    EXPECT_EQ(text(l7, 1), "\nLAB7:;");
    EXPECT_EQ(text(s->getReturnLabel(), 1), "\nLAB1:    return t0;\n");
    l7->addStmt(new MOVE(temp(), new CONST(1)));
    EXPECT_EQ(text(l7, 1), "\nLAB7:    t1 = 1;\n");
    SUBPROG* v = unit.createSubprog(VOID, "v", false);
    // The return label's text depends on the current subprogram, which the fixture's text fixes to
    // the int function s. The emitter is therefore set up by hand to see the void form, which
    // returns no value.
    std::ostringstream out;
    OpenDecompileC e(out, true);
    e.indentLevel = 1;
    e.curSubprog = v;
    v->getReturnLabel()->accept(&e);
    e.flushText();
    EXPECT_EQ(out.str(), "\nLAB1:    return;\n");
}

TEST_F(CStmt, DataDefinitions) {
    NAME* ints = s->getName(std::list<ExprBase*>{new CONST(1), new CONST(2), new CONST(3)});
    // The name holds a backslash followed by the letter n, not a line break. The emitter passes
    // that pair through, so it becomes an escape in the emitted C, while the bare quotes gain a
    // backslash.
    NAME* lit = unit.getName(STRINGLIT_REF, "say \"hi\"\\n");
    NAME* fn = unit.getName(SUBPROG_REF, "g");
    NAME* table = unit.getName(std::list<ExprBase*>{lit, fn, new CONST(0)});
    NAME* var = unit.getName(new CONST(2.5));
    NAME* textVar = unit.getName(STATIC_DATA_REF, "counter");
    NAME* ext = unit.getName(EXTERN_DATA_REF, "errno_value");
    NAME* empty = unit.getName(DATA_ARRAY_REF, "buffer");
    NAME* emptyConst = s->getName(std::list<ExprBase*>{});
    struct Case { NAME* name; unsigned level; const char* text; };
    // Function and label names have nothing to define and give an empty text. The element type of
    // a table comes out as char pointer when its entries are addresses, and a literal among them
    // is written in full instead of by its own name ng0.
    const Case cases[] = {
        {ints, 1, "    static int nl0[] = {1, 2, 3};\n"},
        {lit, 0, "static const char *ng0 = \"say \\\"hi\\\"\\n\";\n"},
        {fn, 0, ""},
        {s->getName(s->getStartLabel()), 0, ""},
        // A string literal in a table is the literal itself.
        {table, 0, "static char *ng2[] = {(void *)\"say \\\"hi\\\"\\n\", (void *)g, 0};\n"},
        {var, 1, "    static double ng3 = 2.5000000000000000;\n"},
        {textVar, 0, "static char *counter;\n"},
        {ext, 1, "    extern char *errno_value;\n"},
        // Arrays without elements get one zeroed element of the name's type.
        {empty, 0, "static char *ng6[1];\n"},
        {emptyConst, 1, "    static char *nl1[1];\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(data(c.name, c.level), c.text);
}

TEST_F(CStmt, StringLiteralQuoting) {
    struct Case { const char* in; const char* out; };
    // A quote already preceded by a backslash stays as it is, so a text that was escaped earlier
    // is not escaped twice. A tab is allowed inside a C literal and is copied unchanged, whereas
    // line feed and carriage return become escapes.
    const Case cases[] = {
        {"", ""},
        {"a\"b", "a\\\"b"},
        {"\"", "\\\""},
        {"a\\\"b", "a\\\"b"},
        // A C literal cannot span lines: the break is written as its escape.
        {"two\nlines\t", "two\\nlines\t"},
        {"cr\r", "cr\\r"},
    };
    for (const Case& c : cases) {
        NAME* n = unit.getName(STRINGLIT_REF, c.in);
        // The number is read back from the name, so the expectation does not depend on how many
        // names the loop has made.
        std::string want = "static const char *ng" + std::to_string(n->getId()) + " = \"" + c.out + "\";\n";
        EXPECT_EQ(data(n), want) << c.in;
    }
}

TEST_F(CStmt, LabelAddressTables) {
    std::list<ExprBase*> labels;
    // The counter matches the label numbers, since the first label created is LAB2. Only the first
    // and the last of the four go into the table.
    for (int i = 2; i <= 5; ++i) {
        LABEL* l = s->createNewLabel(REGULAR_LABEL);
        if (i == 2 || i == 5) labels.push_back(s->getName(l));
    }
    // Naming a label uses up no number, so these constants are nl0 to nl3 and the table becomes
    // nl4.
    for (int i = 0; i < 4; ++i) s->getName(new CONST(100 + i));
    NAME* nl4 = s->getName(labels);
    EXPECT_EQ(data(nl4, 1), "    static char *nl4[] = {&&LAB2, &&LAB5};\n");
    // Outside GNU C a label's address cannot stand in an initializer, so the table is only
    // declared with its size and then filled by assembler code. Each entry takes 4 bytes: LAB2
    // goes to offset 0 and LAB5 to offset 4.
    EXPECT_EQ(data(nl4, 1, false),
              "    static char *nl4[2];\n__asm {\nMOV EAX, LAB2;\nMOV DWORD PTR nl4+0, EAX;\n"
              "MOV EAX, LAB5;\nMOV DWORD PTR nl4+4, EAX;\n}\n");
    // An entry that is not a label goes in as an operand.
    NAME* mixed = s->getName(std::list<ExprBase*>{labels.front(), new CONST(0)});
    EXPECT_EQ(data(mixed, 0, false),
              "static char *nl5[2];\n__asm {\nMOV EAX, LAB2;\nMOV DWORD PTR nl5+0, EAX;\n"
              "MOV EAX, 0;\nMOV DWORD PTR nl5+4, EAX;\n}\n");
}

TEST_F(CStmt, Prototypes) {
    SUBPROG* g = unit.createSubprog(DOUBLE, "g", false);
    g->makeStatic();
    g->getArgTemp(INT_S);
    // A buffer requested between the two arguments must not show up in the parameter list, which
    // stays int, float.
    g->getTemp(POINTER, 32, IN_USE_TEMP);
    g->getArgTemp(FLOAT);
    SUBPROG* h = unit.createSubprog(VOID, "h", false);
    h->makeExtern();
    CALL* foo = new CALL(INT_S, "foo", {temp(), temp(POINTER)});
    CALL* bar = new CALL(VOID, "bar");
    bar->setStaticCall(true);
    struct Case { std::function<void(DecompileC&)> emit; const char* text; };
    // Prototypes for calls are derived from the call node: its own type is the return type and its
    // arguments give the parameter types. The static call flag alone puts static in front of bar.
    const Case cases[] = {
        {[&](DecompileC& e) { e.emitCallPrototype(foo); }, "int foo(int , char *);\n"},
        {[&](DecompileC& e) { e.emitCallPrototype(bar); }, "static void bar();\n"},
        // A call through a function pointer names no function.
        {[&](DecompileC& e) { e.emitCallPrototype(new CALL(INT_S, temp(POINTER), {temp()})); }, ""},
        {[&](DecompileC& e) { e.emitSubprogPrototype(g); }, "static double g(int , float );\n"},
        {[&](DecompileC& e) { e.emitSubprogPrototype(h); }, "extern void h();\n"},
        {[&](DecompileC& e) { e.emitNamePrototype(unit.getName(SUBPROG_REF, "cb")); }, "void cb();\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        OpenDecompileC e(out, true);
        e.indentLevel = 2; // prototypes are never indented
        c.emit(e);
        e.flushText();
        EXPECT_EQ(out.str(), c.text);
        // Writing a prototype at the left margin must leave the emitter's level as it was, or the
        // code emitted afterwards would be indented wrongly.
        EXPECT_EQ(e.indentLevel, 2u);
    }
}

} // namespace
} // namespace ICR

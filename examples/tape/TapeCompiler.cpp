#include "TapeCompiler.h"

#include <vector>

namespace tape {

namespace {

using namespace ICR;

constexpr unsigned kTapeSize = 4096;

// Builds main's body one command at a time. Statements go to the current
// label; a loop ends it and goes on in a fresh one. Temporaries are shared
// by all their uses, every other node is made for the one place it is in.
class Builder {
public:
    explicit Builder(ICR_file& unit) : unit(unit), main(unit.createSubprog(INT_S, "main", true)) {
        head = main->getTemp(POINTER, 0, IN_USE_TEMP);
        current = main->getStartLabel();
        clearTape();
    }

    void move(long long cells) { add(new MOVE(head, new BINOP(POINTER, PLUS, head, new CONST(INT_S, cells)))); }

    void change(long long amount) {
        add(new MOVE(cell(), new BINOP(CHAR_U, PLUS, cell(), new CONST(CHAR_U, amount & 0xFF))));
    }

    // putchar takes an int: the byte is widened to one first.
    void print() { add(new EXP(call("putchar", {new UNOP(INT_S, CONV4_INT, cell())}))); }

    // getchar answers a negative number at the end of the input: the byte
    // becomes 0 then, otherwise the low byte of the answer.
    void read() {
        TEMP* got = main->getTemp(INT_S, 0, IN_USE_TEMP);
        add(new MOVE(got, call("getchar", {})));
        LABEL* atEnd = main->createNewLabel(REGULAR_LABEL);
        LABEL* store = main->createNewLabel(REGULAR_LABEL);
        add(new CJUMP(LT, got, new CONST(INT_S, 0), atEnd, store));
        continueIn(atEnd);
        add(new MOVE(got, new CONST(INT_S, 0)));
        add(new JUMP(store));
        continueIn(store);
        add(new MOVE(cell(), new UNOP(CHAR_U, CONV6_UCHAR, got)));
    }

    void openLoop() {
        Loop loop{main->createNewLabel(REGULAR_LABEL), main->createNewLabel(REGULAR_LABEL),
                  main->createNewLabel(REGULAR_LABEL)};
        add(new JUMP(loop.test));
        continueIn(loop.test);
        add(new CJUMP(NE, cell(), new CONST(CHAR_U, 0), loop.body, loop.after));
        continueIn(loop.body);
        loops.push_back(loop);
    }

    bool closeLoop() {
        if (loops.empty()) return false;
        add(new JUMP(loops.back().test));
        continueIn(loops.back().after);
        loops.pop_back();
        return true;
    }

    bool allLoopsClosed() const { return loops.empty(); }

    // main returns 0.
    void finish() {
        add(new MOVE(main->getReturnTemp(), new CONST(INT_S, 0)));
        add(new JUMP(main->getReturnLabel()));
    }

private:
    struct Loop {
        LABEL* test;
        LABEL* body;
        LABEL* after;
    };

    void add(StmtBase* s) { current->addStmt(s); }
    void continueIn(LABEL* l) { current = l; }
    MEM* cell() { return new MEM(CHAR_U, head); }

    // A call of a C library function; the unit learns its prototype from
    // the first call.
    CALL* call(const char* name, const std::vector<ExprBase*>& args) {
        CALL* c = new CALL(INT_S, name, args);
        if (!unit.getCallPrototypes().count(name)) unit.addFunctionPrototype(c);
        return c;
    }

    // The tape is a stack buffer: it is cleared byte by byte, then the head
    // goes back to its first cell.
    void clearTape() {
        TEMP* tapeStart = main->getTemp(POINTER, kTapeSize, IN_USE_TEMP);
        TEMP* left = main->getTemp(INT_S, 0, IN_USE_TEMP);
        LABEL* test = main->createNewLabel(REGULAR_LABEL);
        LABEL* body = main->createNewLabel(REGULAR_LABEL);
        LABEL* done = main->createNewLabel(REGULAR_LABEL);
        add(new MOVE(head, tapeStart));
        add(new MOVE(left, new CONST(INT_S, kTapeSize)));
        add(new JUMP(test));
        continueIn(test);
        add(new CJUMP(NE, left, new CONST(INT_S, 0), body, done));
        continueIn(body);
        add(new MOVE(cell(), new CONST(CHAR_U, 0)));
        move(1);
        add(new MOVE(left, new BINOP(INT_S, MINUS, left, new CONST(INT_S, 1))));
        add(new JUMP(test));
        continueIn(done);
        add(new MOVE(head, tapeStart));
    }

    ICR_file& unit;
    SUBPROG* main;
    TEMP* head;
    LABEL* current;
    std::vector<Loop> loops;
};

// Reads the source left to right, keeping the line and column for messages.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text(text) {}

    // The next command letter or brace, or 0 at the end; skips blanks and comments.
    char next() {
        while (pos < text.size()) {
            char c = take();
            if (c == '#') {
                while (pos < text.size() && text[pos] != '\n') take();
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                return c;
            }
        }
        return 0;
    }

    // The decimal count after a command: 1 when there is none; false when
    // it is larger than the tape.
    bool count(long long& n) {
        n = 1;
        if (!digitAhead()) return true;
        for (n = 0; digitAhead();) {
            n = n * 10 + (take() - '0');
            if (n > kTapeSize) return false;
        }
        return true;
    }

    std::string where() const { return "line " + std::to_string(line) + ", column " + std::to_string(column); }

private:
    bool digitAhead() const { return pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; }

    char take() {
        char c = text[pos++];
        column = c == '\n' ? 0 : column + 1;
        line += c == '\n';
        return c;
    }

    const std::string& text;
    size_t pos = 0;
    int line = 1;
    int column = 0;
};

} // namespace

bool compile(const std::string& source, ICR_file& unit, std::string& error) {
    Builder b(unit);
    Scanner in(source);
    auto mistake = [&error](const std::string& text) {
        error = text;
        return false;
    };
    for (char c; (c = in.next()) != 0;) {
        std::string at = in.where();
        long long n = 1;
        bool takesCount = c == 'R' || c == 'L' || c == 'A' || c == 'S';
        if (takesCount && !in.count(n)) return mistake(at + ": a count above " + std::to_string(kTapeSize));
        switch (c) {
        case 'R': b.move(n); break;
        case 'L': b.move(-n); break;
        case 'A': b.change(n); break;
        case 'S': b.change(-n); break;
        case 'P': b.print(); break;
        case 'G': b.read(); break;
        case '{': b.openLoop(); break;
        case '}':
            if (!b.closeLoop()) return mistake(at + ": '}' without a '{' before it");
            break;
        default: return mistake(at + ": '" + std::string(1, c) + "' is not a command");
        }
    }
    if (!b.allLoopsClosed()) return mistake("the program ends before a '}' closes every '{'");
    b.finish();
    return true;
}

} // namespace tape

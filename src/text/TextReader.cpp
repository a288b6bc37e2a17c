#include "TextReader.h"
#include "SubprogramReader.h"

#include <algorithm>
#include <unordered_map>

#include "../ir/Verifier.h"
#include "TextBodyReader.h"
#include "TextLiterals.h"
#include "TextStream.h"

namespace ICR {

using namespace text;

std::string TextDiagnostic::text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + message;
}

namespace {

std::string quotedName(const ArenaString& s) { return "'" + std::string(s.c_str()) + "'"; }

// Builds a unit from a parsed text, in an order that reproduces what the
// text describes through the public interface: detached calls for the
// call-prototype map first (so every one of them is recorded), then the
// global names, with each subprogram created just before the first global
// SUBPROG_REF name of it that is not marked `prototype` (such a name was
// made after its subprogram, so it needs no prototype), then the remaining
// subprograms, then the subprograms' bodies.
class UnitBuilder {
public:
    // A quick builder reads statements straight from the bytes; it gives
    // up at the first error without telling it well, and a careful one
    // (not quick) then reads the text again to report it.
    UnitBuilder(std::string_view source, const TextReadOptions& options, PositionLog& positions, bool quick)
        : source(source), options(options), positions(positions), quick(quick) {}

    std::unique_ptr<ICR_file> build();
    // Quick only. The unit with its names, prototypes and every
    // subprogram's declarations and labels, but no statement yet; each
    // subprogram's statements come with readStatements. It fails (as the
    // quick reading does) for a subprogram that declares anything after a
    // label, which a statement before the declaration could not have used.
    ICR_file& buildOutline();
    void readStatements(size_t k);
    // Hears of each stretch of the text read for now (buildOutline and
    // readStatements only).
    std::function<void(size_t begin, size_t end)> doneWith;

private:
    struct SubprogItem {
        uint32_t item; // position among the unit's items
        Cursor start;  // where its (SUBPROG ...) list begins
        SUBPROG* subprog;
        size_t firstEnd, lastEnd; // where its lists end, in childEnds
    };

    const SNode& parse(Cursor& c, ParseDepth depth, SDocument& into);
    const SNode& parse(Cursor& c, ParseDepth depth) { return parse(c, depth, doc); }
    // Subprogram heads are read into a document of their own: a subprogram
    // may have to be created while a global name's item is being read.
    const SNode& parseHeader(Cursor start) { return parse(start, ParseDepth::Header, headers); }
    const SNode& parseItem(Cursor start) { return parse(start, ParseDepth::Whole); }
    bool readUnitHeader(Cursor& c);
    void collectItems(Cursor& c);
    [[noreturn]] void unexpectedItem(Cursor start);
    void expectEnd(Cursor c);
    void callPrototype(const SNode& n);
    void declaration(const SNode& n);
    void createSubprog(SubprogItem& s);
    std::string subprogName(const SubprogItem& s);
    void createSubprogsUpTo(size_t count);
    void orderSubprogRef(Items& items, const std::string& text, SrcPos at);
    void globalName(const SNode& n, uint32_t item);
    NAME* nameContents(Items& items, Scope& scope, NameKind kind, SrcPos at);
    void readOutline();
    void done(size_t begin, size_t end) {
        if (doneWith) doneWith(begin, end);
    }
    // Where the text of subprogram k ends (the next item begins).
    size_t endOf(size_t k) const { return k + 1 < subprogs.size() ? subprogs[k + 1].start.at : source.size(); }
    Scope scopeOf(const SubprogItem& s);
    void subprogBody(const SubprogItem& s, Scope& scope, bool statements);
    const SNode& parseBody(const SubprogItem& s);
    void createLabels(const SNode& list, SUBPROG* sp, Scope& scope);
    void makeLabels(SUBPROG* sp, Scope& scope, SrcPos listPos);
    bool quickBody(const SubprogItem& s, Scope& scope, bool statements);
    bool scanDeclarations(const SubprogItem& s);
    bool scanTemp(Cursor& c, size_t close, const SUBPROG* sp, uint32_t& next);
    bool scanLabel(Cursor& c, size_t close);
    TEMP* makeTemp(Scope& scope, uint32_t id, DataType type, TempKind kind, TempState state);
    void temp(Items& items, Scope& scope, bool buffer);
    void returnTemp(Items& items, Scope& scope, const SNode& decl);
    void localName(Items& items, Scope& scope);
    LABEL* labelHead(Items& items, const SNode& decl);
    void label(Items& items, Scope& scope, const SNode& decl);
    void laterStatements(Items& items, const SNode& decl);
    void quickStatements(const StatementSpan& span, Scope& scope, LABEL* l);
    TempState tempState(Items& items, TempState byDefault);

    std::string_view source;
    SrcPos unitPos;
    // The item being read; items are parsed one at a time into it.
    SDocument doc;
    SDocument headers;
    TextReadOptions options;
    PositionLog& positions;
    bool quick;
    std::unique_ptr<ICR_file> unit;
    bool gcc = false;
    bool asmMode = false;
    Target target = TARGET_I386;
    std::vector<Cursor> protoItems;
    std::vector<Cursor> declarationItems;
    std::vector<std::pair<uint32_t, Cursor>> globalItems; // (item, start)
    std::vector<SubprogItem> subprogs;
    std::vector<Cursor> childEnds; // quick: where the subprograms' lists end
    size_t createdSubprogs = 0;
    std::unordered_map<std::string, size_t> firstSubprogNamed;
    std::vector<NAME*> globals;
    std::vector<size_t> globalItemOf; // the item that declared each global
    // Per subprogram: next ids the interface will hand out.
    uint32_t nextTemp = 0;
    uint32_t nextName = 0;
    std::vector<TEMP*> availableTemps;
    // buildOutline: each subprogram's temporaries and names, and where its
    // labels' statements begin, until readStatements reads them.
    std::vector<Scope> scopes;
    struct LabelStatements {
        LABEL* label;
        StatementSpan span;
    };
    std::vector<std::vector<LabelStatements>> pendingStatements;
    // The names of data types and operators the quick reading met.
    NameMemo names;
    // The label each (LABEL ...) list of the document made, by node index.
    std::vector<LABEL*> labelOfNode;
    // createLabels: the heads of a subprogram's labels, kept for the next.
    struct LabelDecl {
        uint32_t id;
        LabelKind kind;
        SrcPos at;
        uint32_t node; // the (LABEL ...) list
        LABEL* label;  // what makeLabels made of it
    };
    std::vector<LabelDecl> labelDecls;
    // quickBody: a subprogram's temporaries, and its labels' statements
    // (by label, in the order of the text; a null span's close for none).
    struct TempDecl {
        uint32_t id;
        DataType type;
        TempKind kind;
        TempState state;
    };
    std::vector<TempDecl> tempDecls;
    std::vector<StatementSpan> labelSpans;
};

std::unique_ptr<ICR_file> UnitBuilder::build() {
    readOutline();
    for (const SubprogItem& s : subprogs) {
        Scope scope = scopeOf(s);
        subprogBody(s, scope, true);
    }
    return std::move(unit);
}

ICR_file& UnitBuilder::buildOutline() {
    readOutline();
    scopes.reserve(subprogs.size());
    pendingStatements.reserve(subprogs.size());
    for (size_t k = 0; k < subprogs.size(); ++k) {
        pendingStatements.emplace_back();
        scopes.push_back(scopeOf(subprogs[k]));
        subprogBody(subprogs[k], scopes.back(), false);
        done(subprogs[k].start.at, endOf(k));
    }
    return *unit;
}

// Everything but the subprograms' declarations, labels and statements.
void UnitBuilder::readOutline() {
    Cursor c;
    if (readUnitHeader(c)) collectItems(c);
    expectEnd(c);
    if (options.overrideFlags) {
        gcc = options.gcc;
        asmMode = options.asmMode;
    }
    if (options.overrideTarget) target = options.target;
    unit = std::make_unique<ICR_file>(gcc, asmMode, false, target);
    for (Cursor p : protoItems) callPrototype(parseItem(p));
    for (Cursor d : declarationItems) declaration(parseItem(d));
    for (size_t k = subprogs.size(); k-- > 0;) firstSubprogNamed[subprogName(subprogs[k])] = k;
    for (auto& g : globalItems) globalName(parseItem(g.second), g.first);
    createSubprogsUpTo(subprogs.size());
}

const SNode& UnitBuilder::parse(Cursor& c, ParseDepth depth, SDocument& into) {
    std::string error;
    SrcPos errorPos;
    if (!into.parseAt(source, c, depth, error, errorPos)) fail(errorPos, error);
    return into.root();
}

// "(unit FLAG ..." up to its first item; `c` is left before that item, or
// past the unit when it has none (the answer is then false).
bool UnitBuilder::readUnitHeader(Cursor& c) {
    SDocument::skipBlanks(source, c);
    if (c.at >= source.size()) fail(c.pos, "expected (unit ...), found end of input");
    Cursor start = c;
    const SNode& u = parse(c, ParseDepth::Header);
    if (headOf(doc, u) != "unit") {
        const SNode& whole = parse(start, ParseDepth::Whole);
        Items(doc, whole, 0).unexpected(whole, "(unit ...)");
    }
    Items items(doc, u);
    while (!items.atEnd()) {
        const SNode& n = items.peek();
        std::string_view f = n.kind == SKind::Symbol ? doc.text(n) : std::string_view();
        if (f == "gcc")
            gcc = true;
        else if (f == "asm")
            asmMode = true;
        else if (f.empty() || !targetByName(std::string(f).c_str(), target))
            items.unexpected(n, "a unit flag (gcc, asm or a target) or an item of the unit");
        items.next("a flag");
    }
    unitPos = u.pos;
    return doc.stoppedBeforeList();
}

void UnitBuilder::collectItems(Cursor& c) {
    for (uint32_t item = 0;; ++item) {
        SDocument::skipBlanks(source, c);
        if (c.at >= source.size())
            fail(c.pos, "expected ')' closing the list opened at line " + std::to_string(unitPos.line) +
                            ", column " + std::to_string(unitPos.column) + ", found end of input");
        if (source[c.at] == ')') {
            ++c.at;
            ++c.pos.column;
            return;
        }
        Cursor start = c;
        // Each item is read whole later, in the unit's order of building;
        // here only its shape is checked. A parse finds what is wrong with
        // an item the quick scan refuses.
        std::string_view head = SDocument::headSymbol(source, start);
        size_t ends = childEnds.size();
        if (!SDocument::skipList(source, c, quick && head == "SUBPROG" ? &childEnds : nullptr)) {
            childEnds.resize(ends);
            parse(c, ParseDepth::Outline);
        }
        if (head == "call-prototype")
            protoItems.push_back(start);
        else if (head == "declare")
            declarationItems.push_back(start);
        else if (head == "global")
            globalItems.emplace_back(item, start);
        else if (head == "SUBPROG")
            subprogs.push_back({item, start, nullptr, ends, childEnds.size()});
        else
            unexpectedItem(start);
        done(start.at, c.at);
    }
}

void UnitBuilder::unexpectedItem(Cursor start) {
    const SNode& n = parse(start, ParseDepth::Outline);
    Items(doc, n, 0).unexpected(n, "(call-prototype ...), (declare ...), (global ...) or (SUBPROG ...)");
}

void UnitBuilder::expectEnd(Cursor c) {
    SDocument::skipBlanks(source, c);
    if (c.at >= source.size()) return;
    if (source[c.at] == ')') fail(c.pos, "expected end of input after the unit, found ')'");
    const SNode& n = parse(c, ParseDepth::Whole);
    Items(doc, n, 0).unexpected(n, "end of input after the unit");
}

void UnitBuilder::callPrototype(const SNode& n) {
    Items items(doc, n);
    bool isStatic = items.peekIsSymbol("static");
    if (isStatic) items.next("static");
    auto t = static_cast<DataType>(expectEnum(items, dataTypes(), "a data type"));
    const SNode& nameNode = items.atEnd() ? n : items.peek();
    std::string name = items.string("the quoted name of the called function");
    if (unit->getCallPrototypes().count(name))
        fail(nameNode.pos, "expected one call-prototype per function, found a second one for '" + name + "'");
    // The prototype only reads the arguments' data types; constants carry them.
    std::vector<ExprBase*> args;
    while (!items.atEnd())
        args.push_back(new CONST(static_cast<DataType>(expectEnum(items, dataTypes(),
                                                                  "an argument's data type")),
                                 0LL));
    CALL* c = new CALL(t, name.c_str(), args);
    c->setStaticCall(isStatic);
    positions.record(c, n.pos);
    unit->addFunctionPrototype(c);
}

// (declare TYPE "function" TYPE* [variadic] [header "file.h"])
void UnitBuilder::declaration(const SNode& n) {
    Items items(doc, n);
    auto t = static_cast<DataType>(expectEnum(items, dataTypes(), "the return data type"));
    const SNode& nameNode = items.atEnd() ? n : items.peek();
    std::string name = items.string("the quoted name of the declared function");
    if (unit->getDeclaredPrototype(name))
        fail(nameNode.pos, "expected one declaration per function, found a second one for '" + name + "'");
    std::vector<DataType> params;
    while (!items.atEnd() && !items.peekIsSymbol("variadic") && !items.peekIsSymbol("header"))
        params.push_back(static_cast<DataType>(
            expectEnum(items, dataTypes(), "a parameter's data type, variadic or header")));
    bool variadic = items.peekIsSymbol("variadic");
    if (variadic) items.next("variadic");
    std::string header;
    SrcPos headerPos = n.pos;
    if (items.peekIsSymbol("header")) {
        items.next("header");
        if (!items.atEnd()) headerPos = items.peek().pos;
        header = items.string("the quoted name of the header that declares the function");
    }
    if (!items.atEnd()) items.unexpected(items.peek(), "')' closing the declaration");
    if (!unit->declareFunction(t, name.c_str(), params, variadic, header.c_str())) {
        std::string shown;
        appendQuoted(shown, header);
        fail(headerPos, "expected a header name without '>' or line breaks, found " + shown);
    }
}

void UnitBuilder::createSubprog(SubprogItem& s) {
    const SNode& n = parseHeader(s.start);
    Items items(headers, n);
    std::string name = items.string("the quoted name of the subprogram");
    auto t = static_cast<DataType>(expectEnum(items, dataTypes(), "the return data type"));
    bool flags[4] = {false, false, false, false};
    static const char* const flagNames[4] = {"static", "extern", "resolution", "prototype"};
    while (items.peekIsSymbol()) {
        const SNode& f = items.peek();
        int k = lookupName([](int i) { return flagNames[i]; }, 4, items.symbol("a flag"));
        if (k < 0) items.unexpected(f, "a subprogram flag (static, extern, resolution or prototype)");
        flags[k] = true;
    }
    s.subprog = unit->createSubprog(t, name.c_str(), flags[3]);
    if (flags[0]) s.subprog->makeStatic();
    if (flags[1]) s.subprog->makeExtern();
    if (flags[2]) s.subprog->makeResolutionFunction();
    positions.record(s.subprog, n.pos);
}

std::string UnitBuilder::subprogName(const SubprogItem& s) {
    Items items(headers, parseHeader(s.start));
    return items.string("the quoted name of the subprogram");
}

void UnitBuilder::createSubprogsUpTo(size_t count) {
    while (createdSubprogs < count) createSubprog(subprogs[createdSubprogs++]);
}

// A global SUBPROG_REF name of a function the unit defines needs a
// prototype only when it was made before that function's subprogram.
void UnitBuilder::orderSubprogRef(Items& items, const std::string& text, SrcPos at) {
    bool early = items.peekIsSymbol("prototype");
    if (early) items.next("prototype");
    auto it = firstSubprogNamed.find(text);
    if (it == firstSubprogNamed.end()) return;
    if (!early) return createSubprogsUpTo(it->second + 1);
    if (it->second < createdSubprogs)
        fail(at, "expected this name before every name that needs subprogram '" + text +
                     "' to exist, found it after one (its prototype cannot be reproduced)");
}

void UnitBuilder::globalName(const SNode& n, uint32_t item) {
    Items items(doc, n);
    SrcPos at = items.atEnd() ? n.end : items.peek().pos;
    uint32_t id = expectRef(items, "ng", "a global name (ng0, ng1, ...)");
    if (id != globals.size())
        fail(at, "expected global name ng" + std::to_string(globals.size()) + " (global names are numbered "
                 "in order), found ng" + std::to_string(id));
    auto kind = static_cast<NameKind>(expectEnum(items, nameKinds(), "a name kind"));
    Scope scope;
    scope.unit = unit.get();
    scope.globals = &globals;
    scope.visibleGlobals = globals.size();
    scope.positions = &positions;
    NAME* name = nameContents(items, scope, kind, at);
    if (name->getId() != id)
        fail(at, "expected a name distinct from every earlier one, found ng" + std::to_string(id) +
                     " equal to ng" + std::to_string(name->getId()));
    globals.push_back(name);
    globalItemOf.push_back(item);
}

// The three ways of making a name through the interface: by kind and text,
// by one constant (STATIC_DATA_REF), by a list of elements (CONST_ARRAY_REF).
NAME* UnitBuilder::nameContents(Items& items, Scope& scope, NameKind kind, SrcPos at) {
    auto get = [&](auto&&... args) -> NAME* {
        return scope.subprog ? scope.subprog->getName(args...) : scope.unit->getName(args...);
    };
    NAME* name;
    if (!items.atEnd() && items.peek().kind == SKind::String) {
        if (kind == LABEL_REF) fail(at, "expected a label address written (NAME L...), found a LABEL_REF name with a text");
        std::string s = items.string("the name's text");
        if (kind == SUBPROG_REF && !scope.subprog) orderSubprogRef(items, s, at);
        name = get(kind, s.c_str());
    } else if (kind == STATIC_DATA_REF) {
        const SNode& c = items.sublist("a quoted text or a (CONST ...) value");
        if (headOf(doc, c) != "CONST") items.unexpected(c, "a quoted text or a (CONST ...) value");
        DocText text{doc};
        name = get(BodyReader<DocText>(text, scope).constant(c));
    } else if (kind == CONST_ARRAY_REF) {
        std::list<ExprBase*> elems;
        DocText text{doc};
        BodyReader<DocText> body(text, scope);
        while (!items.atEnd()) elems.push_back(body.element(items.take("an element")));
        if (elems.empty())
            fail(at, "expected a constant array with at least one element, found none");
        name = get(elems);
    } else {
        items.missing(std::string("the quoted text of the ") + nameKindName(kind) + " name");
    }
    items.end("the name");
    positions.record(name, at);
    return name;
}

Scope UnitBuilder::scopeOf(const SubprogItem& s) {
    Scope scope;
    scope.unit = unit.get();
    scope.subprog = s.subprog;
    scope.globals = &globals;
    scope.visibleGlobals = std::lower_bound(globalItemOf.begin(), globalItemOf.end(), s.item) - globalItemOf.begin();
    scope.positions = &positions;
    return scope;
}

const SNode& UnitBuilder::parseBody(const SubprogItem& s) {
    Cursor start = s.start;
    doc.useChildEnds(childEnds.data() + s.firstEnd, childEnds.data() + s.lastEnd);
    return quick ? parse(start, ParseDepth::Declarations) : parseItem(s.start);
}

// The subprogram's declarations and labels, in the order of the text; with
// `statements` the labels' statements too.
void UnitBuilder::subprogBody(const SubprogItem& s, Scope& scope, bool statements) {
    if (quick && quickBody(s, scope, statements)) return;
    SUBPROG* sp = s.subprog;
    const SNode& n = parseBody(s);
    nextTemp = sp->getReturnTemp() ? 1 : 0;
    nextName = 0;
    availableTemps.clear();
    createLabels(n, sp, scope);
    Items items(doc, n);
    items.string("name");
    items.symbol("type");
    while (items.peekIsSymbol()) items.symbol("flag");
    if (sp->getReturnType() != VOID) {
        if (items.atEnd() || headOf(doc, items.peek()) != "temp") {
            std::string expected = "the return temporary (temp t0 " + std::string(dataTypeName(sp->getReturnType())) +
                                   " RETURN_TEMP) of subprogram " + quotedName(sp->getName()) + ", which returns " +
                                   dataTypeName(sp->getReturnType());
            if (items.atEnd()) items.missing(expected);
            items.unexpected(items.peek(), expected);
        }
        const SNode& decl = items.sublist("temp");
        Items t(doc, decl);
        returnTemp(t, scope, decl);
    }
    bool labelSeen = false;
    while (!items.atEnd()) {
        const SNode& d = items.sublist("a declaration or a label");
        std::string_view head = headOf(doc, d);
        Items di(doc, d);
        if (head == "LABEL") {
            if (statements)
                label(di, scope, d);
            else
                laterStatements(di, d);
            labelSeen = true;
            continue;
        }
        if (labelSeen && !statements) fail(d.pos, "a declaration after a label");
        if (head == "temp" || head == "buffer")
            temp(di, scope, head == "buffer");
        else if (head == "name")
            localName(di, scope);
        else
            items.unexpected(d, "(temp ...), (buffer ...), (name ...) or (LABEL ...)");
    }
    // Freed only now, so that no declaration above received a pooled one.
    for (TEMP* t : availableTemps) sp->freeTemp(t);
}

// The common shape of a subprogram, read straight from the bytes with no
// document: temporaries (temp tN TYPE [KIND] [STATE]) first, then labels
// (LABEL Ln [KIND] statement...) in the order of their ids. False, with
// nothing built, for any other shape: the document reading then takes it
// and tells what is wrong where.
bool UnitBuilder::quickBody(const SubprogItem& s, Scope& scope, bool statements) {
    if (!scanDeclarations(s)) return false;
    SUBPROG* sp = s.subprog;
    nextTemp = sp->getReturnTemp() ? 1 : 0;
    nextName = 0;
    availableTemps.clear();
    makeLabels(sp, scope, SrcPos());
    size_t first = 0;
    if (sp->getReturnType() != VOID) {
        TEMP* r = sp->getReturnTemp();
        r->setState(tempDecls[0].state);
        scope.temps = TempTable();
        scope.temps.add(0, r);
        first = 1;
    }
    for (size_t k = first; k < tempDecls.size(); ++k) {
        const TempDecl& d = tempDecls[k];
        TEMP* t = makeTemp(scope, d.id, d.type, d.kind, d.state);
        ++nextTemp;
        scope.temps.add(d.id, t);
    }
    for (size_t k = 0; k < labelDecls.size(); ++k) {
        const StatementSpan& span = labelSpans[k];
        if (span.close == 0) continue;
        if (statements)
            quickStatements(span, scope, labelDecls[k].label);
        else
            pendingStatements.back().push_back({labelDecls[k].label, span});
    }
    for (TEMP* t : availableTemps) sp->freeTemp(t);
    return true;
}

namespace {

// The symbol at `c` ("" when a delimiter is there), `c` moved past it and
// the blanks after it.
std::string_view symbolAt(std::string_view source, Cursor& c) {
    const char* const from = source.data() + c.at;
    const char* const end = source.data() + source.size();
    const char* p = from;
    while (p < end && !isDelimiter(*p)) ++p;
    auto length = static_cast<size_t>(p - from);
    c.at += length;
    c.pos.column += static_cast<uint32_t>(length);
    SDocument::skipBlanks(source, c);
    return std::string_view(from, length);
}

} // namespace

// Fills tempDecls, labelDecls and labelSpans for quickBody, from where the
// subprogram's lists end as the shape scan found them.
bool UnitBuilder::scanDeclarations(const SubprogItem& s) {
    Cursor c = s.start;
    const SNode& h = parse(c, ParseDepth::Header, headers);
    if (!headers.stoppedBeforeList()) return false;
    for (uint32_t k = 3; k < h.size; ++k)
        if (headers.node(headers.child(h, k)).kind != SKind::Symbol) return false;
    tempDecls.clear();
    labelDecls.clear();
    labelSpans.clear();
    bool wantReturn = s.subprog->getReturnType() != VOID;
    uint32_t next = s.subprog->getReturnTemp() ? 1 : 0;
    for (size_t e = s.firstEnd; e < s.lastEnd; ++e) {
        size_t close = childEnds[e].at;
        if (c.at >= close || source[c.at] != '(') return false;
        ++c.at;
        ++c.pos.column;
        SDocument::skipBlanks(source, c);
        std::string_view head = symbolAt(source, c);
        if (head == "temp" && labelDecls.empty()) {
            if (!scanTemp(c, close, s.subprog, next)) return false;
        } else if (head != "LABEL" || !scanLabel(c, close)) {
            return false;
        }
        c = childEnds[e];
        ++c.at;
        ++c.pos.column;
        SDocument::skipBlanks(source, c);
    }
    return c.at < source.size() && source[c.at] == ')' && (!wantReturn || !tempDecls.empty());
}

// (temp tN TYPE [KIND] [STATE]) from past its head up to its ')' at
// `close`; the first one of a subprogram that returns a value is its
// return temporary.
bool UnitBuilder::scanTemp(Cursor& c, size_t close, const SUBPROG* sp, uint32_t& next) {
    std::string_view words[4];
    size_t count = 0;
    for (; c.at != close; ++count)
        if (count == 4 || (words[count] = symbolAt(source, c)).empty()) return false;
    uint32_t id = 0;
    int type = count < 2 ? -1 : dataTypes().find(words[1]);
    if (type < 0 || !parseRef(words[0], "t", id)) return false;
    size_t k = 2;
    int kind = k < count ? tempKinds().find(words[k]) : -1;
    if (kind >= 0) ++k;
    TempKind tempKind = kind < 0 ? REGULAR_TEMP : static_cast<TempKind>(kind);
    TempState state = tempKind == REGULAR_TEMP ? IN_USE_TEMP : PERMANENT_TEMP;
    if (k < count) {
        int named = tempStates().find(words[k++]);
        if (named < 0) return false;
        state = static_cast<TempState>(named);
    }
    if (k != count) return false;
    if (sp->getReturnType() != VOID && tempDecls.empty()) {
        if (id != 0 || type != sp->getReturnType() || tempKind != RETURN_TEMP) return false;
    } else if (id < next || (tempKind != REGULAR_TEMP && tempKind != ARGUMENT_TEMP)) {
        return false;
    } else {
        next = id + 1;
    }
    tempDecls.push_back({id, static_cast<DataType>(type), tempKind, state});
    return true;
}

// (LABEL Ln [KIND] statement...) from past its head up to its ')' at
// `close`, its id above the label's before it.
bool UnitBuilder::scanLabel(Cursor& c, size_t close) {
    uint32_t id = 0;
    if (!parseRef(symbolAt(source, c), "L", id)) return false;
    if (!labelDecls.empty() && labelDecls.back().id >= id) return false;
    LabelKind kind = REGULAR_LABEL;
    if (c.at != close && source[c.at] != '(') {
        int named = labelKinds().find(symbolAt(source, c));
        if (named < 0) return false;
        kind = static_cast<LabelKind>(named);
    }
    if (c.at != close && source[c.at] != '(') return false;
    labelDecls.push_back({id, kind, SrcPos(), 0, nullptr});
    labelSpans.push_back({c, c.at == close ? 0 : close});
    return true;
}

// The labels' statements of a subprogram whose declarations buildOutline read.
void UnitBuilder::readStatements(size_t k) {
    for (const LabelStatements& later : pendingStatements[k]) quickStatements(later.span, scopes[k], later.label);
    std::vector<LabelStatements>().swap(pendingStatements[k]);
    scopes[k] = Scope();
    done(subprogs[k].start.at, endOf(k));
}

// Where the statements of a label begin, for readStatements: a quick
// Declarations parse keeps none of them.
void UnitBuilder::laterStatements(Items& items, const SNode& decl) {
    LABEL* l = labelHead(items, decl);
    if (!items.atEnd()) fail(decl.pos, "statements among the declarations");
    if (const StatementSpan* statements = doc.statementsOf(decl)) pendingStatements.back().push_back({l, *statements});
}

// Labels may be written in any order and referred to before they appear, so
// all of them exist before any statement is read. The interface numbers
// labels in creation order; ids the text skips are consumed unused.
void UnitBuilder::createLabels(const SNode& n, SUBPROG* sp, Scope& scope) {
    std::vector<LabelDecl>& decls = labelDecls;
    decls.clear();
    // Labels are most often written in the order of their ids.
    bool ascending = true;
    for (uint32_t k = 0; k < n.size; ++k) {
        const SNode& d = doc.node(doc.child(n, k));
        if (headOf(doc, d) != "LABEL") continue;
        Items items(doc, d);
        SrcPos at = items.atEnd() ? d.end : items.peek().pos;
        uint32_t id = expectRef(items, "L", "a label (L0, L1, ...)");
        LabelKind kind = REGULAR_LABEL;
        if (items.peekIsSymbol())
            kind = static_cast<LabelKind>(expectEnum(items, labelKinds(), "a label kind"));
        ascending = ascending && (decls.empty() || decls.back().id < id);
        decls.push_back({id, kind, at, doc.indexOf(d), nullptr});
    }
    if (!ascending)
        std::sort(decls.begin(), decls.end(), [](const LabelDecl& a, const LabelDecl& b) { return a.id < b.id; });
    labelOfNode.assign(doc.nodeCount(), nullptr);
    makeLabels(sp, scope, n.pos);
    for (const LabelDecl& d : decls) labelOfNode[d.node] = d.label;
}

// The labels of `labelDecls`, in the order of their ids, which ascend.
void UnitBuilder::makeLabels(SUBPROG* sp, Scope& scope, SrcPos listPos) {
    std::vector<LabelDecl>& decls = labelDecls;
    scope.labels = IdTable<LABEL>();
    bool returnDeclared = false;
    uint32_t nextLabel = 2;
    for (size_t k = 0; k < decls.size(); ++k) {
        uint32_t id = decls[k].id;
        LabelKind kind = decls[k].kind;
        SrcPos at = decls[k].at;
        if (k > 0 && decls[k - 1].id == id) fail(at, "expected each label once, found L" + std::to_string(id) + " again");
        if (id < 2) {
            LabelKind fixed = id == 0 ? PROLOGUE_LABEL : EPILOGUE_LABEL;
            if (kind != fixed)
                fail(at, "expected " + std::string(labelKindName(fixed)) + " for L" + std::to_string(id) +
                             ", the subprogram's " + (id == 0 ? "start" : "return") + " label, found " +
                             labelKindName(kind));
            returnDeclared |= id == 1;
            decls[k].label = sp->getAllLabels().at(id);
        } else {
            if (nextLabel < id) sp->skipLabelIds(id - nextLabel), nextLabel = id;
            decls[k].label = sp->createNewLabel(kind);
            ++nextLabel;
        }
        scope.labels.add(id, decls[k].label);
        positions.record(decls[k].label, at);
    }
    if (decls.empty() || decls[0].id != 0)
        fail(listPos, "expected (LABEL L0 PROLOGUE_LABEL ...), the start label of subprogram " +
                                               quotedName(sp->getName()) + ", found none");
    if (!returnDeclared) sp->freeDeadLabel(sp->getReturnLabel());
}

TempState UnitBuilder::tempState(Items& items, TempState byDefault) {
    if (items.atEnd()) return byDefault;
    return static_cast<TempState>(expectEnum(items, tempStates(), "a temporary state"));
}

void UnitBuilder::returnTemp(Items& items, Scope& scope, const SNode& decl) {
    SUBPROG* sp = scope.subprog;
    std::string expected = "the return temporary (temp t0 " + std::string(dataTypeName(sp->getReturnType())) +
                           " RETURN_TEMP)";
    SrcPos at = items.atEnd() ? decl.end : items.peek().pos;
    uint32_t id = expectRef(items, "t", expected.c_str());
    auto t = static_cast<DataType>(expectEnum(items, dataTypes(), "a data type"));
    bool isReturn = items.peekIsSymbol("RETURN_TEMP");
    if (id != 0 || t != sp->getReturnType() || !isReturn)
        fail(at, "expected " + expected + " of subprogram " + quotedName(sp->getName()) + ", found (temp t" +
                     std::to_string(id) + " " + dataTypeName(t) + (isReturn ? " RETURN_TEMP" : "") + " ...)");
    items.next("RETURN_TEMP");
    TEMP* r = sp->getReturnTemp();
    r->setState(tempState(items, PERMANENT_TEMP));
    items.end("the temporary");
    scope.temps = TempTable();
    scope.temps.add(0, r);
    positions.record(r, at);
}

void UnitBuilder::temp(Items& items, Scope& scope, bool buffer) {
    SUBPROG* sp = scope.subprog;
    SrcPos at = items.atEnd() ? items.listPos() : items.peek().pos;
    uint32_t id = expectRef(items, "t", "a temporary (t0, t1, ...)");
    if (id < nextTemp)
        fail(at, "expected a temporary numbered t" + std::to_string(nextTemp) +
                     " or above (temporaries are declared in the order of their ids), found t" + std::to_string(id));
    TEMP* t;
    if (buffer) {
        if (items.atEnd()) items.missing("the buffer's size in bytes");
        const SNode& sizeNode = items.peek();
        uint32_t size = 0;
        if (!parseUnsigned(items.symbol("the buffer's size in bytes"), UINT32_MAX, size) || size == 0)
            items.unexpected(sizeNode, "a buffer size in bytes from 1 to 4294967294");
        TempState state = tempState(items, IN_USE_TEMP);
        if (nextTemp < id) sp->skipTempIds(id - nextTemp), nextTemp = id;
        t = sp->getTemp(POINTER, size, state == AVAILABLE_TEMP ? IN_USE_TEMP : state);
        if (state == AVAILABLE_TEMP) availableTemps.push_back(t);
    } else {
        auto type = static_cast<DataType>(expectEnum(items, dataTypes(), "a data type"));
        int k = items.peekIsSymbol() ? tempKinds().find(doc.text(items.peek())) : -1;
        auto kind = static_cast<TempKind>(k < 0 ? REGULAR_TEMP : k);
        if (k >= 0) items.next("a temporary kind");
        if (kind == GLOBAL_TEMP)
            fail(at, "expected REGULAR_TEMP or ARGUMENT_TEMP, found GLOBAL_TEMP, which the library never makes");
        if (kind == RETURN_TEMP && sp->getReturnType() == VOID)
            fail(at, "expected no return temporary in subprogram " + quotedName(sp->getName()) +
                         ", which returns VOID, found t" + std::to_string(id));
        if (kind == RETURN_TEMP)
            fail(at, "expected one return temporary, t0, declared first, found another one, t" + std::to_string(id));
        TempState state = tempState(items, kind == REGULAR_TEMP ? IN_USE_TEMP : PERMANENT_TEMP);
        t = makeTemp(scope, id, type, kind, state);
    }
    items.end("the temporary");
    ++nextTemp;
    scope.temps.add(id, t);
    positions.record(t, at);
}

// A regular or argument temporary, its id next or past those skipped.
TEMP* UnitBuilder::makeTemp(Scope& scope, uint32_t id, DataType type, TempKind kind, TempState state) {
    SUBPROG* sp = scope.subprog;
    if (nextTemp < id) sp->skipTempIds(id - nextTemp), nextTemp = id;
    if (kind == ARGUMENT_TEMP) {
        TEMP* t = sp->getArgTemp(type);
        t->setState(state);
        return t;
    }
    TEMP* t = sp->getTemp(type, 0, state == AVAILABLE_TEMP ? IN_USE_TEMP : state);
    if (state == AVAILABLE_TEMP) availableTemps.push_back(t);
    return t;
}

void UnitBuilder::localName(Items& items, Scope& scope) {
    SrcPos at = items.atEnd() ? items.listPos() : items.peek().pos;
    uint32_t id = expectRef(items, "nl", "a local name (nl0, nl1, ...)");
    if (id < nextName)
        fail(at, "expected a local name numbered nl" + std::to_string(nextName) +
                     " or above (names are declared in the order of their ids), found nl" + std::to_string(id));
    auto kind = static_cast<NameKind>(expectEnum(items, nameKinds(), "a name kind"));
    if (nextName < id) scope.subprog->skipNameIds(id - nextName), nextName = id;
    NAME* name = nameContents(items, scope, kind, at);
    if (name->getId() != id)
        fail(at, "expected a name distinct from every earlier one, found nl" + std::to_string(id) +
                     " equal to nl" + std::to_string(name->getId()));
    ++nextName;
    scope.locals.resize(id + 1, nullptr);
    scope.locals[id] = name;
}

// The label createLabels made of `decl`, whose head (the id and the kind
// it read) `items` passes over.
LABEL* UnitBuilder::labelHead(Items& items, const SNode& decl) {
    items.next("a label");
    if (items.peekIsSymbol()) items.next("the label kind");
    return labelOfNode[doc.indexOf(decl)];
}

void UnitBuilder::label(Items& items, Scope& scope, const SNode& decl) {
    LABEL* l = labelHead(items, decl);
    DocText text{doc};
    BodyReader<DocText> body(text, scope);
    while (!items.atEnd()) l->addStmt(body.stmt(items.take("a statement")));
    if (const StatementSpan* statements = doc.statementsOf(decl)) quickStatements(*statements, scope, l);
}

// The statements a Declarations parse skipped, read straight from the text.
void UnitBuilder::quickStatements(const StatementSpan& span, Scope& scope, LABEL* l) {
    StreamText text(source, span.start.at, span.close, names);
    StreamItems items(text);
    BodyReader<StreamText> body(text, scope);
    StreamElem statement;
    while (!items.atEnd())
        l->addStmt(body.stmt(items.enterListHere(statement) ? statement : items.take("a statement")));
}

// A problem of a built unit: the node it concerns and what to say.
using Problems = std::vector<std::pair<TreeBase*, std::string>>;

// Builds the unit of `source`, recording positions into `positions`; null
// after reporting a syntax or reading error.
template <class Report>
std::unique_ptr<ICR_file> buildUnit(std::string_view source, const TextReadOptions& options,
                                    PositionLog& positions, Report& report) {
    // Positions are recorded as the careful reading makes nodes.
    bool quick = !positions.isOn();
    try {
        return UnitBuilder(source, options, positions, quick).build();
    } catch (const ReadFailure& f) {
        if (!quick) {
            report(f.pos, f.message);
            return nullptr;
        }
    }
    try {
        return UnitBuilder(source, options, positions, false).build();
    } catch (const ReadFailure& f) {
        report(f.pos, f.message);
        return nullptr;
    }
}

// What the Verifier, then the caller's further check, find wrong in a unit.
Problems checkUnit(const ICR_file& unit, const TextReadOptions& options) {
    Problems problems;
    Verifier verifier(unit);
    for (const VerifierProblem& p : verifier.getProblems()) problems.emplace_back(p.node, p.message);
    if (!problems.empty() || !options.extraCheck) return problems;
    std::string reason;
    if (TreeBase* beyond = options.extraCheck(unit, reason)) problems.emplace_back(beyond, reason);
    return problems;
}

} // namespace

std::unique_ptr<ICR_file> TextReader::read(std::string_view source, const std::string& fileName,
                                           std::vector<TextDiagnostic>& diagnostics,
                                           const TextReadOptions& options) {
    auto report = [&](SrcPos pos, const std::string& message) {
        diagnostics.push_back({fileName, pos.line, pos.column, message});
    };
    if (source.size() >= UINT32_MAX) {
        report(SrcPos(), "expected a text below 4 GiB, found " + std::to_string(source.size()) + " bytes");
        return nullptr;
    }
    PositionLog positions(options.positions != nullptr);
    std::unique_ptr<ICR_file> unit = buildUnit(source, options, positions, report);
    if (!unit) return nullptr;
    Problems problems = checkUnit(*unit, options);
    if (problems.empty()) {
        if (options.positions)
            for (const auto& entry : positions.firstPositions())
                options.positions->emplace(entry.first, std::make_pair(entry.second.line, entry.second.column));
        return unit;
    }
    // Reading is deterministic, so a second read that records positions
    // builds the same unit and meets the same problems, now with places.
    PositionLog placed(true);
    std::unique_ptr<ICR_file> again;
    if (!positions.isOn() && (again = buildUnit(source, options, placed, report))) {
        Problems placedProblems = checkUnit(*again, options);
        // Only a caller's check that answers differently the second time
        // could break the match; the problems then stay without places.
        if (placedProblems.size() == problems.size()) problems = std::move(placedProblems);
    }
    const auto where = (positions.isOn() ? positions : placed).firstPositions();
    for (const auto& p : problems) {
        auto it = where.find(p.first);
        report(it == where.end() ? SrcPos() : it->second, p.second);
    }
    return nullptr;
}

struct SubprogramReader::Impl {
    Impl(std::string_view source, const TextReadOptions& options,
         std::function<void(size_t begin, size_t end)> doneWith)
        : builder(source, options, positions, true) {
        builder.doneWith = std::move(doneWith);
    }
    PositionLog positions{false};
    UnitBuilder builder;
};

SubprogramReader::SubprogramReader(std::string_view source, const TextReadOptions& options,
                                   std::function<void(size_t begin, size_t end)> doneWith)
    : impl(source.size() < UINT32_MAX ? std::make_unique<Impl>(source, options, std::move(doneWith)) : nullptr) {}

SubprogramReader::~SubprogramReader() = default;

ICR_file* SubprogramReader::readOutline() {
    if (!impl) return nullptr;
    try {
        return &impl->builder.buildOutline();
    } catch (const ReadFailure&) {
        return nullptr;
    }
}

bool SubprogramReader::readStatements(size_t k) {
    try {
        impl->builder.readStatements(k);
        return true;
    } catch (const ReadFailure&) {
        return false;
    }
}


} // namespace ICR

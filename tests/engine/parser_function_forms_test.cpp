// Function definitions written as expressions (JavaScript, TypeScript) and
// constructors (Java, C#): which symbols they give, with their lines and details.
#include <tuple>

#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

// One symbol as found or expected: its details plus the first and last line it spans, counting
// from 1.
struct Found {
    Details details;
    std::uint32_t start_line;
    std::uint32_t end_line;

    // The defaulted comparison covers every field, so a case fails on any difference in details or
    // lines.
    bool operator==(const Found&) const = default;
};

// Lets gtest print a Found when EXPECT_EQ fails, using the Details printer for the details part.
std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.details << " lines " << f.start_line << "-" << f.end_line;
}

// Parses text with a fresh SymbolParser and keeps every symbol except imports, in the parser's
// order. A failed parse is reported through EXPECT_TRUE and gives an empty list.
std::vector<Found> found(std::string_view text, Language language) {
    SymbolParser parser;
    auto result = parser.parse_symbols(text, language);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().text);
    std::vector<Found> out;
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        // Imports are dropped so the cases list only the definitions they are about.
        if (s.kind != model::SymbolKind::Import) out.push_back({details_of(s), s.start_line, s.end_line});
    }
    return out;
}

// what names the case in traces. symbols lists every expected non-import symbol in the parser's
// order.
struct Case {
    std::string what;
    std::string source;
    std::vector<Found> symbols;
};

// Shapes that JavaScript and TypeScript write alike. A function held by a
// statement takes the statement's lines, its first line as signature, the
// JSDoc above the statement and the calls of the whole statement.
const std::vector<Case>& script_cases() {
    // Each expected entry gives kind, name, signature, doc text, parent, visibility and calls,
    // then two fields left empty throughout, then the start and end line. For "let h = function*
    // gen()" the symbol is h, and gen gives nothing. A prototype member such as
    // Layer.prototype.handle becomes a Method with parent Layer. A named module.exports function
    // is named after itself, and an anonymous one is named exports. A named function expression
    // passed as an argument or returned keeps only its header as signature.
    static const std::vector<Case> cases = {
        {"var holding a function expression", "var f = function (a) {\n  return g(a);\n};\n",
         {{{K::Function, "f", "var f = function (a) {", {}, {}, V::Public, {"g"}, {}, {}}, 1, 3}}},
        {"let holding a generator: the variable names it, not the generator's own name",
         "let h = function* gen() { yield k(); };\n",
         {{{K::Function, "h", "let h = function* gen() { yield k(); };", {}, {}, V::Public, {"k"}, {}, {}}, 1, 1}}},
        {"const holding a function expression", "const c = function () {};\n",
         {{{K::Function, "c", "const c = function () {};", {}, {}, V::Public, {}, {}, {}}, 1, 1}}},
        {"bare assignment to a variable", "x = (a) => m(a);\n",
         {{{K::Function, "x", "x = (a) => m(a);", {}, {}, V::Public, {"m"}, {}, {}}, 1, 1}}},
        {"member assignment with a JSDoc; the function's own name is no second symbol",
         "/** Mounts fn. */\napp.use = function use(fn) {\n  mount(fn);\n};\n",
         {{{K::Function, "use", "app.use = function use(fn) {", "Mounts fn.", {}, V::Public, {"mount"}, {}, {}}, 2, 4}}},
        {"exports and module.exports members", "exports.parse = function () { run(); };\nmodule.exports.format = (x) => fmt(x);\n",
         {{{K::Function, "parse", "exports.parse = function () { run(); };", {}, {}, V::Public, {"run"}, {}, {}}, 1, 1},
          {{K::Function, "format", "module.exports.format = (x) => fmt(x);", {}, {}, V::Public, {"fmt"}, {}, {}}, 2, 2}}},
        {"prototype member: a method of the type, named by the member",
         "Layer.prototype.handle = function handle_request(req) {\n  step(req);\n};\n",
         {{{K::Method, "handle", "Layer.prototype.handle = function handle_request(req) {", {}, "Layer", V::Public,
            {"step"}, {}, {}}, 1, 3}}},
        {"prototype of a dotted type: the last name is the parent", "a.B.prototype.go = async () => {};\n",
         {{{K::Method, "go", "a.B.prototype.go = async () => {};", {}, "B", V::Public, {}, {}, {}}, 1, 1}}},
        {"module.exports takes the function's own name", "module.exports = function query(o) { return parseUrl(o); };\n",
         {{{K::Function, "query", "module.exports = function query(o) { return parseUrl(o); };", {}, {}, V::Public,
            {"parseUrl"}, {}, {}}, 1, 1}}},
        {"an anonymous module.exports function is named exports", "module.exports = (req) => {\n  serve(req);\n};\n",
         {{{K::Function, "exports", "module.exports = (req) => {", {}, {}, V::Public, {"serve"}, {}, {}}, 1, 3}}},
        {"object literal keys", "const api = {\n  fetch: function (id) { return load(id); },\n  make: () => 1,\n};\n",
         {{{K::Function, "fetch", "fetch: function (id) { return load(id); },", {}, {}, V::Public, {"load"}, {}, {}}, 2, 2},
          {{K::Function, "make", "make: () => 1,", {}, {}, V::Public, {}, {}, {}}, 3, 3}}},
        {"named function expressions passed or returned",
         "this.on('mount', function onmount(p) { emit(p); });\nfunction outer() {\n  return function inner() { go(); };\n}\n",
         {{{K::Function, "onmount", "function onmount(p)", {}, {}, V::Public, {"emit"}, {}, {}}, 1, 1},
          {{K::Function, "outer", "function outer()", {}, {}, V::Public, {"go"}, {}, {}}, 2, 4},
          {{K::Function, "inner", "function inner()", {}, {}, V::Public, {"go"}, {}, {}}, 3, 3}}},
        {"calls inside a nested assigned function belong to both", "function setup(app) {\n  app.get = function () { read(); };\n}\n",
         {{{K::Function, "setup", "function setup(app)", {}, {}, V::Public, {"read"}, {}, {}}, 1, 3},
          {{K::Function, "get", "app.get = function () { read(); };", {}, {}, V::Public, {"read"}, {}, {}}, 2, 2}}},
        {"no name, or no function: nothing",
         "proto[method] = function () {};\nx.y = 5;\nvar n = 1;\non('a', function () {});\nreturn_(() => 1);\n",
         {}},
    };
    // Built once, on the first call, and shared by the JavaScript and TypeScript runs.
    return cases;
}

// Each case read as JavaScript and as TypeScript.
void expect_script_cases(const std::vector<Case>& cases) {
    // Every case runs under both grammars, so one expected list must hold for both.
    for (Language language : {Language::JavaScript, Language::TypeScript}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(display_name(language)) + ": " + c.what);
            EXPECT_EQ(found(c.source, language), c.symbols);
        }
    }
}

TEST(ParserFunctionForms, JavaScriptAndTypeScriptFunctionExpressions) { expect_script_cases(script_cases()); }

// Assignments that minified code packs into one statement: each of a comma
// expression and each name of a chain holds the function, the first as the
// statement does, every later one from its own assignment on. Object keys may
// be quoted.
const std::vector<Case>& packed_cases() {
    // In a comma expression the first function's signature is the whole statement, and each later
    // one starts at its own target. In "m.a = function (x) { f(x); }, m.b = () => g();" a calls
    // only f and b calls only g. In a chain every link names the same function, so each link gets
    // its calls and lines. "module.exports = exports.only" gives only "only", and a chain inside
    // f(...) gives only its last link, d.
    static const std::vector<Case> cases = {
        {"comma expression: each assignment from its own start",
         "m.a = function (x) { f(x); }, m.b = () => g();\n",
         {{{K::Function, "a", "m.a = function (x) { f(x); }, m.b = () => g();", {}, {}, V::Public, {"f"}, {}, {}}, 1, 1},
          {{K::Function, "b", "m.b = () => g();", {}, {}, V::Public, {"g"}, {}, {}}, 1, 1}}},
        {"chain of two members: both names, the calls of the one function each",
         "/** Sets. */\nm.set = m.header = function header(k) {\n  put(k);\n};\n",
         {{{K::Function, "set", "m.set = m.header = function header(k) {", "Sets.", {}, V::Public, {"put"}, {}, {}}, 2, 4},
          {{K::Function, "header", "m.header = function header(k) {", {}, {}, V::Public, {"put"}, {}, {}}, 2, 4}}},
        {"chain of three variables ending in an arrow function", "x = y = z = () => k();\n",
         {{{K::Function, "x", "x = y = z = () => k();", {}, {}, V::Public, {"k"}, {}, {}}, 1, 1},
          {{K::Function, "y", "y = z = () => k();", {}, {}, V::Public, {"k"}, {}, {}}, 1, 1},
          {{K::Function, "z", "z = () => k();", {}, {}, V::Public, {"k"}, {}, {}}, 1, 1}}},
        {"prototype members in a chain and in a comma expression are methods of the type",
         "A.prototype.p = A.prototype.q = function () {};\nA.prototype.r = function () {}, B.prototype.s = () => 1;\n",
         {{{K::Method, "p", "A.prototype.p = A.prototype.q = function () {};", {}, "A", V::Public, {}, {}, {}}, 1, 1},
          {{K::Method, "q", "A.prototype.q = function () {};", {}, "A", V::Public, {}, {}, {}}, 1, 1},
          {{K::Method, "r", "A.prototype.r = function () {}, B.prototype.s = () => 1;", {}, "A", V::Public, {}, {}, {}}, 2, 2},
          {{K::Method, "s", "B.prototype.s = () => 1;", {}, "B", V::Public, {}, {}, {}}, 2, 2}}},
        {"a chain and a plain assignment in one comma expression",
         "u.a = u.b = function () {}, u.c = function () {};\n",
         {{{K::Function, "a", "u.a = u.b = function () {}, u.c = function () {};", {}, {}, V::Public, {}, {}, {}}, 1, 1},
          {{K::Function, "b", "u.b = function () {}, u.c = function () {};", {}, {}, V::Public, {}, {}, {}}, 1, 1},
          {{K::Function, "c", "u.c = function () {};", {}, {}, V::Public, {}, {}, {}}, 1, 1}}},
        {"quoted object keys, double and single",
         "var o = {\n  \"key\": function (v) { use(v); },\n  'k2': () => 2,\n};\n",
         {{{K::Function, "key", "\"key\": function (v) { use(v); },", {}, {}, V::Public, {"use"}, {}, {}}, 2, 2},
          {{K::Function, "k2", "'k2': () => 2,", {}, {}, V::Public, {}, {}, {}}, 3, 3}}},
        {"a variable that holds a chain, and the first name of the chain",
         "/** Both. */\nvar x = a.b = function () { k(); };\nconst y = c.d = () => 1;\nlet z = E.prototype.m = function () {};\n",
         {{{K::Function, "x", "var x = a.b = function () { k(); };", "Both.", {}, V::Public, {"k"}, {}, {}}, 2, 2},
          {{K::Function, "b", "a.b = function () { k(); };", {}, {}, V::Public, {"k"}, {}, {}}, 2, 2},
          {{K::Function, "y", "const y = c.d = () => 1;", {}, {}, V::Public, {}, {}, {}}, 3, 3},
          {{K::Function, "d", "c.d = () => 1;", {}, {}, V::Public, {}, {}, {}}, 3, 3},
          {{K::Function, "z", "let z = E.prototype.m = function () {};", {}, {}, V::Public, {}, {}, {}}, 4, 4},
          {{K::Method, "m", "E.prototype.m = function () {};", {}, "E", V::Public, {}, {}, {}}, 4, 4}}},
        {"a variable that holds module.exports and its function names the variable alone",
         "var proto = module.exports = function (o) {};\nvar n = a.b = 5;\n",
         {{{K::Function, "proto", "var proto = module.exports = function (o) {};", {}, {}, V::Public, {}, {}, {}}, 1, 1}}},
        {"a chain written inside an expression names its later links",
         "f(a.b = c.d = function () {});\n",
         {{{K::Function, "d", "c.d = function () {});", {}, {}, V::Public, {}, {}, {}}, 1, 1}}},
        {"no function at the end, an empty or escaped key, module.exports: nothing new",
         "m.e = m.f = 5;\nm.g = 1, m.h = m.i;\nvar p = {\"a\\nb\": function () {}, \"\": () => 1, \"n\": 5};\n"
         "module.exports = exports.only = function () {};\n",
         {{{K::Function, "only", "exports.only = function () {};", {}, {}, V::Public, {}, {}, {}}, 4, 4}}},
    };
    return cases;
}

TEST(ParserFunctionForms, CommaExpressionsChainsAndQuotedKeys) { expect_script_cases(packed_cases()); }

// A chain names its function through at most 64 assignments: the names
// further up a longer one are not searched down to it, so a hostile chain
// costs a bounded walk for each of its links.
TEST(ParserFunctionForms, LongChainsAreReadDownAFixedDepth) {
    // Builds n0 = n1 = ... = n69 = function () {}, a chain of seventy assignments.
    std::string source;
    for (int i = 0; i < 70; ++i) {
        source += 'n';
        source += std::to_string(i);
        source += " = ";
    }
    source += "function () {};\n";
    const std::vector<Found> symbols = found(source, Language::JavaScript);
    // The innermost link n69 and the 64 links above it, n5 to n69, give the 65 symbols. n0 to n4
    // lie further up and give none.
    ASSERT_EQ(symbols.size(), 65u);
    EXPECT_EQ(symbols.front().details.name, "n5");
    EXPECT_EQ(symbols.back().details.name, "n69");
}

// A Python function written in an if, try or with block of a class body, or
// in one of their clauses, at any depth, is a method of the class; in a loop,
// or in a method, it stays a function.
TEST(ParserFunctionForms, PythonMethodsInConditionalBlocksOfAClassBody) {
    const std::string source =
        "class A:\n"
        "    if X:\n"
        "        def f(self): pass\n"
        "    elif Y:\n"
        "        def g(self): pass\n"
        "    else:\n"
        "        @staticmethod\n"
        "        def _h(): pass\n"
        "    try:\n"
        "        def i(self): pass\n"
        "    except E:\n"
        "        def j(self): pass\n"
        "    else:\n"
        "        def k(self): pass\n"
        "    finally:\n"
        "        def l(self): pass\n"
        "    with lock:\n"
        "        def m(self): pass\n"
        "    for q in r:\n"
        "        def n(self): pass\n"
        "    def o(self):\n"
        "        if x:\n"
        "            def p(): pass\n"
        "def top():\n"
        "    if x:\n"
        "        def q(): pass\n"
        "class B:\n"
        "    try:\n"
        "        if X:\n"
        "            with y:\n"
        "                @cached\n"
        "                async def r(self): pass\n"
        "    except* E:\n"
        "        if Y:\n"
        "            class C:\n"
        "                if Z:\n"
        "                    def s(self): pass\n"
        "    if W:\n"
        "        for v in w:\n"
        "            def t(self): pass\n"
        "        while v:\n"
        "            pass\n"
        "        else:\n"
        "            def u(self): pass\n";
    const auto method = [](std::string name, std::string parent, std::uint32_t line) {
        // A leading underscore makes the expected visibility Protected, as for _h; any other name
        // is Public.
        const model::Visibility visibility = name.starts_with('_') ? V::Protected : V::Public;
        return std::tuple{K::Method, name, std::optional<std::string>(parent), visibility, line};
    };
    const auto function = [](std::string name, std::uint32_t line) {
        // An expected function has no parent.
        return std::tuple{K::Function, name, std::optional<std::string>(), V::Public, line};
    };
    std::vector<std::tuple<model::SymbolKind, std::string, std::optional<std::string>, model::Visibility,
                           std::uint32_t>> got;
    for (const Found& f : found(source, Language::Python)) {
        // The class symbols A, B and C are skipped, so got holds only functions and methods.
        if (f.details.kind == K::Class) continue;
        got.emplace_back(f.details.kind, f.details.name, f.details.parent, f.details.visibility, f.start_line);
    }
    EXPECT_EQ(got, (std::vector{method("f", "A", 3), method("g", "A", 5), method("_h", "A", 8), method("i", "A", 10),
                                method("j", "A", 12), method("k", "A", 14), method("l", "A", 16),
                                method("m", "A", 18), function("n", 20), method("o", "A", 21), function("p", 23),
                                function("top", 24), function("q", 26), method("r", "B", 32),
                                method("s", "C", 37), function("t", 40), function("u", 44)}));
}

// Function forms found before keep every field: a const arrow function and a
// declaration next to the new shapes.
TEST(ParserFunctionForms, EarlierFormsAreUnchanged) {
    // A const arrow function takes its whole statement as signature. A declaration takes only its
    // header. A var holding a function expression takes its statement.
    const std::string source = "const arrow = (a) => g(a);\nfunction plain(b) { h(b); }\nvar v = function () {};\n";
    EXPECT_EQ(found(source, Language::JavaScript),
              (std::vector<Found>{
                  {{K::Function, "arrow", "const arrow = (a) => g(a);", {}, {}, V::Public, {"g"}, {}, {}}, 1, 1},
                  {{K::Function, "plain", "function plain(b)", {}, {}, V::Public, {"h"}, {}, {}}, 2, 2},
                  {{K::Function, "v", "var v = function () {};", {}, {}, V::Public, {}, {}, {}}, 3, 3}}));
}

// Constructors are methods named after their class, with the class as parent;
// a Java constructor's header ends at its constructor body, and its calls are
// read inside it (this(...) and super(...) are no method invocations).
TEST(ParserFunctionForms, JavaConstructors) {
    const std::string source =
        "class Box {\n"
        "    /** Makes a box. */\n"
        "    public Box(int w)\n"
        "            throws IOException {\n"
        "        this(w, 0);\n"
        "        init(w);\n"
        "    }\n"
        "    Box() { reset(); }\n"
        "    enum Mode { ON; private Mode() { arm(); } }\n"
        "    record Pair(int a) { Pair { check(a); } }\n"
        "}\n";
    // The first constructor's signature covers both header lines and stops before the body. Its
    // calls list init but not this(w, 0). Mode's constructor and the compact constructor Pair both
    // get Box as parent; Pair's signature is the bare name. A member without a modifier is
    // Internal.
    EXPECT_EQ(found(source, Language::Java),
              (std::vector<Found>{
                  {{K::Class, "Box", "class Box {", {}, {}, V::Internal, {}, {}, {}}, 1, 11},
                  {{K::Method, "Box", "public Box(int w)             throws IOException", "Makes a box.", "Box",
                    V::Public, {"init"}, {}, {}}, 3, 7},
                  {{K::Method, "Box", "Box()", {}, "Box", V::Internal, {"reset"}, {}, {}}, 8, 8},
                  {{K::Enum, "Mode", "enum Mode { ON; private Mode() { arm(); } }", {}, {}, V::Internal, {}, {}, {}}, 9, 9},
                  {{K::Method, "Mode", "private Mode()", {}, "Box", V::Private, {"arm"}, {}, {}}, 9, 9},
                  {{K::Method, "Pair", "Pair", {}, "Box", V::Internal, {"check"}, {}, {}}, 10, 10}}));
}

TEST(ParserFunctionForms, CSharpConstructors) {
    const std::string source =
        "class Box {\n"
        "    /// Makes a box.\n"
        "    public Box(int w) : base(w) { Init(w); }\n"
        "    static Box() => Setup();\n"
        "}\n";
    // base(w) stays in the signature and is no call. The expression-bodied static constructor
    // keeps its whole line, with Setup as its call. The /// line becomes the doc text.
    EXPECT_EQ(found(source, Language::CSharp),
              (std::vector<Found>{
                  {{K::Class, "Box", "class Box {", {}, {}, V::Internal, {}, {}, {}}, 1, 5},
                  {{K::Method, "Box", "public Box(int w) : base(w)", "Makes a box.", "Box", V::Public, {"Init"}, {}, {}}, 3, 3},
                  {{K::Method, "Box", "static Box() => Setup();", {}, "Box", V::Internal, {"Setup"}, {}, {}}, 4, 4}}));
}

}  // namespace
}  // namespace tarvelline::parser::details_test

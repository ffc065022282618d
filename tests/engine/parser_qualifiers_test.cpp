// Qualified calls on the definition side and the call side: the names a path
// may put before a Rust or C++ function's name, and the C++ callees written
// with a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/definition_details.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

using Names = std::vector<std::string>;

// A function's name, its qualifiers, and how many of the last of them name modules or namespaces.
struct Qualified {
    std::string name;
    Names qualifiers;
    // Compared with the symbol's module_qualifiers; a case that leaves it out expects 0, so
    // {"helper", {"ns"}} says the written path `ns::` counts as no module.
    std::uint32_t modules = 0;

    // The defaulted equality compares name, qualifiers and modules in that order, which lets
    // EXPECT_EQ compare whole vectors of results.
    bool operator==(const Qualified&) const = default;
};

// Prints the name in quotes, the qualifiers through print_list and then the module count, so a
// failed EXPECT_EQ on these vectors shows every field.
std::ostream& operator<<(std::ostream& os, const Qualified& q) {
    os << "{\"" << q.name << "\" ";
    return print_list(os, q.qualifiers) << " modules " << q.modules << "}";
}

// Each function and method of `text` with its qualifiers, in the parser's order.
std::vector<Qualified> qualified_functions(std::string_view text, Language language) {
    // A fresh parser per call keeps the cases independent of each other.
    SymbolParser parser;
    auto result = parser.parse_symbols(text, language);
    // EXPECT_TRUE records the failure but goes on; the early return that follows hands back an
    // empty vector, so the comparison in the caller fails too instead of reading a missing value.
    EXPECT_TRUE(result.ok());
    std::vector<Qualified> out;
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        // Only functions and methods are collected; any other symbol must carry no qualifiers at
        // all, which the else branch checks and reports by name.
        if (s.kind == K::Function || s.kind == K::Method) out.push_back({s.name, s.qualifiers, s.module_qualifiers});
        else EXPECT_TRUE(s.qualifiers.empty()) << s.name;
    }
    // Kept in the order the parser returned them, so the expected lists follow the parser's order.
    return out;
}

// One table row; `what` labels failures through SCOPED_TRACE, and `expected` lists only the
// functions and methods of `text`.
struct QualifierCase {
    const char* what;
    Language language;
    std::string text;
    std::vector<Qualified> expected;
};

TEST(ParserQualifiers, NamesAPathMayPutBeforeADefinition) {
    // Qualifiers run innermost first and `modules` counts how many of the last ones are modules or
    // namespaces: {"c", {"S", "inner", "outer"}, 2} has the impl type S and then two modules,
    // while {"Count", {"WriteBatchInternal", "leveldb"}, 1} puts the out-of-class qualifier first
    // and counts only the enclosing namespace.
    const std::vector<QualifierCase> cases = {
        // A trait names its implementations only where their type has no name.
        {"rust: a free function, an impl, a generic impl, trait impls, a trait's default method", Language::Rust,
         "fn free() {}\nimpl Budget { fn has_remaining(&self) {} }\nimpl<T> Slab<T> { fn new() {} }\n"
         "impl fmt::Debug for Budget { fn fmt(&self) {} }\nimpl Read for &[u8] { fn read(&self) {} }\n"
         "trait Link { fn pointers() {} }\n",
         {{"free", {}},
          {"has_remaining", {"Budget"}},
          {"new", {"Slab"}},
          {"fmt", {"Budget"}},
          {"read", {"Read"}},
          {"pointers", {"Link"}}}},
        {"rust: inline modules, innermost first, and an impl inside one", Language::Rust,
         "mod outer {\n  pub fn a() {}\n  mod inner {\n    fn b() {}\n    impl S { fn c() {} }\n  }\n}\n",
         {{"a", {"outer"}, 1}, {"b", {"inner", "outer"}, 2}, {"c", {"S", "inner", "outer"}, 2}}},
        {"rust: a function inside a function is named by no path", Language::Rust,
         "impl S { fn run() { fn helper() {} } }\n", {{"run", {"S"}}, {"helper", {}}}},
        {"rust: an impl for a path type or a reference; a name met twice", Language::Rust,
         "impl crate::io::Stdout { fn lock() {} }\nimpl Trait for &Foo { fn go() {} }\n"
         "mod m { impl m::Thing for Thing { fn t() {} } }\n",
         {{"lock", {"Stdout"}}, {"go", {"Foo"}}, {"t", {"Thing", "m"}, 1}}},
        {"c++: class and struct methods, a template class, namespaces", Language::Cpp,
         "namespace testing {\nnamespace internal {\nclass Box {\n  int get() { return 0; }\n};\n"
         "template <class T> struct Cell { void set() {} };\nint free_fn() { return 1; }\n}\n}\n",
         {{"get", {"Box", "internal", "testing"}, 2},
          {"set", {"Cell", "internal", "testing"}, 2},
          {"free_fn", {"internal", "testing"}, 2}}},
        {"c++: out-of-class definitions name their qualifier first", Language::Cpp,
         "namespace leveldb {\nint WriteBatchInternal::Count(const WriteBatch* b) { return 0; }\n}\n"
         "void ns::helper() {}\ntemplate <class T> void Box<T>::put(T v) {}\n",
         {{"Count", {"WriteBatchInternal", "leveldb"}, 1}, {"helper", {"ns"}}, {"put", {"Box"}}}},
        {"c++: a nested namespace definition and an anonymous one", Language::Cpp,
         "namespace a::b::c { void f() {} }\nnamespace { void g() {} }\n", {{"f", {"c", "b", "a"}, 3}, {"g", {}}}},
        {"c: nothing", Language::C, "struct S { int x; };\nint f(void) { return 0; }\n", {{"f", {}}}},
        {"python: nothing", Language::Python, "class A:\n    def m(self):\n        pass\n", {{"m", {}}}},
        // A function declaration assigned to a member under its own name belongs
        // to that object, as a function assigned by its definition does.
        {"javascript: declarations assigned by their own name", Language::JavaScript,
         "function next(err) {}\nfunction handle(req) {\n  req.next = next;\n}\n"
         "function foo() {}\nexports.foo = foo;\nfunction bar() {}\nmodule.exports.bar = bar;\n"
         "function first() {}\na.first = first;\nb.first = first;\nx.assigned = function () {};\n",
         {{"next", {"req"}}, {"handle", {}}, {"foo", {"exports"}}, {"bar", {"exports"}}, {"first", {"a"}},
          {"assigned", {"x"}}}},
        {"javascript: another property name, another value, no object name, an expression", Language::JavaScript,
         "function helper() {}\nexports.aid = helper;\nfunction own() {}\nexports.own = other;\n"
         "function self() {}\nthis.self = self;\nfunction at() {}\nlist[0].at = at;\n"
         "var q = function () {};\no.q = q;\nvar s = \"o.helper = helper\";\n",
         {{"helper", {}}, {"own", {}}, {"self", {}}, {"at", {}}, {"q", {}}}},
        // A property of an object literal belongs to the literal, named by
        // what holds it; a member assigned to `this` to the object that the
        // nearest function, method or class makes (an arrow keeps its surroundings').
        {"javascript: properties of literals held by a variable, a member, a property, nothing", Language::JavaScript,
         "var Chrome = {\n  select: function (e) {},\n  'quoted': () => 1,\n  inner: { deep: function () {} }\n};\n"
         "Firebug.Editor = {\n  update: function () {}\n};\n"
         "jQuery.extend({\n  each: function () {}\n});\nfunction f() {\n  return { made: () => 2 };\n}\n",
         {{"select", {"Chrome"}}, {"quoted", {"Chrome"}}, {"deep", {"inner"}}, {"update", {"Editor"}},
          {"each", {""}}, {"f", {}}, {"made", {""}}}},
        {"javascript: members assigned to this in constructors, a literal's function, a class, an arrow",
         Language::JavaScript,
         "function Panel(el) {\n  this.show = function () {};\n  var g = () => { this.hide = function () {}; };\n}\n"
         "var Tip = function () {\n  this.place = function () {};\n};\n"
         "var o = {\n  init: function () {\n    this.reset = function () {};\n  }\n};\n"
         "class View {\n  constructor() {\n    this.draw = function () {};\n  }\n}\n"
         "this.top = function () {};\n",
         {{"Panel", {}}, {"show", {"Panel"}}, {"g", {}}, {"hide", {"Panel"}}, {"Tip", {}}, {"place", {"Tip"}},
          {"init", {"o"}}, {"reset", {"o"}}, {"constructor", {}}, {"draw", {"View"}}, {"top", {""}}}},
        {"javascript: a property descriptor's accessors belong to no object", Language::JavaScript,
         "Object.defineProperty(this, 'router', {\n  get: function getrouter() {}\n});\n"
         "Object.defineProperties(o, {\n  a: { set: function (v) {} }\n});\n"
         "Object.create(p, {\n  b: { value: function () {} }\n});\nthing.define(o, {\n  c: function () {}\n});\n",
         {{"get", {}}, {"set", {}}, {"value", {}}, {"c", {""}}}},
        {"typescript: an exported literal with a type assertion", Language::TypeScript,
         "export const nodeOps = {\n  insert: (child: Node) => {},\n  remove: function (c: Node) {}\n} as const;\n",
         {{"insert", {"nodeOps"}}, {"remove", {"nodeOps"}}}},
        {"typescript: an exported declaration assigned by its own name", Language::TypeScript,
         "export function f(x: number) {}\nns.f = f;\nfunction g() {}\n", {{"f", {"ns"}}, {"g", {}}}},
    };
    // Every case runs even after one fails, because EXPECT_EQ does not stop the loop.
    for (const QualifierCase& c : cases) {
        // Names the case in any failure reported inside this iteration.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qualified_functions(c.text, c.language), c.expected);
    }
}

// The survey keeps a bounded number of names, whatever the nesting.
TEST(ParserQualifiers, DeepNestingKeepsTheInnermostNames) {
    // Builds forty nested modules m0 to m39 around a single function.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "mod m" + std::to_string(i) + " {\n";
    text += "fn deep() {}\n";
    for (int i = 0; i < 40; ++i) text += "}\n";
    const auto functions = qualified_functions(text, Language::Rust);
    ASSERT_EQ(functions.size(), 1u);
    // Only the eight innermost names survive, m39 first, so the outer thirty-two are dropped
    // rather than the inner ones.
    EXPECT_EQ(functions[0].qualifiers, (Names{"m39", "m38", "m37", "m36", "m35", "m34", "m33", "m32"}));
    // All eight kept names are modules, so the count equals the number kept and not the forty
    // written.
    EXPECT_EQ(functions[0].modules, 8u);
}

// A definition filled on its own, without the file's survey, climbs to the
// same qualifiers.
TEST(ParserQualifiers, OneDefinitionAloneGetsTheSameQualifiers) {
    // `type` is a tree-sitter node type and `nth` selects which node of that type tree.find
    // returns.
    struct Alone {
        Language language;
        std::string text;
        std::string type;
        std::size_t nth;
    };
    const std::vector<Alone> cases = {
        {Language::Rust, "mod outer {\n  mod inner {\n    impl S { fn c() {} }\n  }\n}\n", "function_item", 0},
        {Language::Rust, "impl S { fn run() { fn helper() {} } }\n", "function_item", 1},
        {Language::Cpp, "namespace a::b { class Box { int get() { return 0; } }; }\n", "function_definition", 0},
        {Language::Cpp, "namespace leveldb {\nint WriteBatchInternal::Count() { return 0; }\n}\n",
         "function_definition", 0},
        {Language::JavaScript, "function run() {\n  req.next = next;\n}\nfunction next() {}\n", "function_declaration",
         1},
    };
    for (const Alone& c : cases) {
        SCOPED_TRACE(c.text);
        SymbolParser parser;
        // The whole-file survey gives the reference answer that the single definition must
        // reproduce.
        auto surveyed = parser.parse_symbols(c.text, c.language);
        ASSERT_TRUE(surveyed.ok());
        const ParsedTree tree(c.text, c.language);
        const TSNode node = tree.find(c.type, c.nth);
        // A null node means the case's type or index matches nothing in the text.
        ASSERT_FALSE(ts_node_is_null(node));
        // Matches the surveyed symbol by start byte; the kind check skips any other symbol that
        // starts at the same byte.
        const auto same = std::find_if(surveyed.value().begin(), surveyed.value().end(), [&](const model::Symbol& s) {
            return s.start_byte == ts_node_start_byte(node) && (s.kind == K::Function || s.kind == K::Method);
        });
        ASSERT_NE(same, surveyed.value().end());
        // Starts from only name and kind, so whatever qualifiers it ends up with come from
        // fill_definition_details climbing from the node.
        model::Symbol alone;
        alone.name = same->name;
        alone.kind = same->kind;
        fill_definition_details(alone, node, c.text, c.language);
        // Both the qualifier list and the module count must agree with the survey.
        EXPECT_EQ(alone.qualifiers, same->qualifiers);
        EXPECT_EQ(alone.module_qualifiers, same->module_qualifiers);
    }
}

TEST(ParserQualifiers, CppCalleesKeepTheirPath) {
    // The call list holds qualified calls, a global-scope call, a member call, a plain call and a
    // call with template arguments.
    const Details run = definition(
        "void Run(WriteBatch* b) {\n  int n = WriteBatchInternal::Count(b);\n  ns::f();\n  ::g();\n"
        "  std::move(b);\n  b->Put(n);\n  plain();\n  ns::h<int>(n);\n}\n",
        Language::Cpp, K::Function, "Run");
    Names calls = run.calls;
    // Sorted so the check does not depend on the order calls are collected.
    std::sort(calls.begin(), calls.end());
    // A written path stays whole, including a leading `::` and template arguments as in
    // `ns::h<int>`; the member call `b->Put` keeps only `Put`.
    EXPECT_EQ(calls, (Names{"::g", "Put", "WriteBatchInternal::Count", "ns::f", "ns::h<int>", "plain", "std::move"}));
}

}  // namespace
}  // namespace tarvelline::parser::details_test

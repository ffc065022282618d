// Visibility from modifiers and naming conventions, and the enclosing type of methods.
#include <gtest/gtest.h>

#include "parser/definition_details.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

// text is parsed in language, the symbol with this kind and name is looked up, and its visibility
// must equal the last field.
struct VisibilityCase {
    const char* what;
    Language language;
    std::string text;
    model::SymbolKind kind;
    std::string name;
    model::Visibility visibility;
};

TEST(ParserDetailsVisibility, Rules) {
    // Python names with a double leading underscore are private unless they also end in one, while
    // "_" and "__" fall to protected; Go decides by the case of the first letter, also for
    // multibyte UTF-8 names, and a leading underscore counts as public; Rust maps pub(crate) and
    // pub(super) to internal, pub(in path) to public and a bare fn to private.
    const std::vector<VisibilityCase> cases = {
        {"python dunder", Language::Python, "def __init__(): pass\n", K::Function, "__init__", V::Protected},
        {"python private", Language::Python, "def __secret(): pass\n", K::Function, "__secret", V::Private},
        {"python protected", Language::Python, "def _util(): pass\n", K::Function, "_util", V::Protected},
        {"python single underscore", Language::Python, "def _(): pass\n", K::Function, "_", V::Protected},
        {"python two underscores only", Language::Python, "def __(): pass\n", K::Function, "__", V::Protected},
        {"python public", Language::Python, "def run(): pass\n", K::Function, "run", V::Public},
        {"go lower", Language::Go, "package p\nfunc main() {}\n", K::Function, "main", V::Private},
        {"go upper", Language::Go, "package p\nfunc Main() {}\n", K::Function, "Main", V::Public},
        {"go underscore", Language::Go, "package p\nfunc _cache() {}\n", K::Function, "_cache", V::Public},
        {"go non-ascii lower", Language::Go, "package p\nfunc \xC3\xA9t\xC3\xA9() {}\n", K::Function,
         "\xC3\xA9t\xC3\xA9", V::Private},
        {"go greek lower", Language::Go, "package p\nfunc \xCE\xB1() {}\n", K::Function, "\xCE\xB1", V::Private},
        {"go type declaration has no name field", Language::Go, "package p\ntype s struct{}\n", K::Struct, "s",
         V::Public},
        {"rust pub", Language::Rust, "pub fn f() {}\n", K::Function, "f", V::Public},
        {"rust pub(crate)", Language::Rust, "pub(crate) fn f() {}\n", K::Function, "f", V::Internal},
        {"rust pub(super)", Language::Rust, "pub(super) fn f() {}\n", K::Function, "f", V::Internal},
        {"rust pub(in path)", Language::Rust, "pub(in crate::net) fn f() {}\n", K::Function, "f", V::Public},
        {"rust private", Language::Rust, "fn f() {}\n", K::Function, "f", V::Private},
        {"java default", Language::Java, "class A { void f() {} }\n", K::Method, "f", V::Internal},
        {"java static public", Language::Java, "class A { static public void f() {} }\n", K::Method, "f",
         V::Public},
        {"java annotation mentions private", Language::Java, "class A { @X(\"private\") public void f() {} }\n",
         K::Method, "f", V::Private},
        {"c# protected internal", Language::CSharp, "class A { protected internal void F() {} }\n", K::Method, "F",
         V::Protected},
        {"c# private protected", Language::CSharp, "class A { private protected void F() {} }\n", K::Method, "F",
         V::Private},
        {"c# static then public", Language::CSharp, "class A { static public void F() {} }\n", K::Method, "F",
         V::Public},
        {"c# default", Language::CSharp, "class A { void F() {} }\n", K::Method, "F", V::Internal},
        {"swift fileprivate", Language::Swift, "fileprivate func f() {}\n", K::Function, "f", V::Private},
        {"swift open", Language::Swift, "open func f() {}\n", K::Function, "f", V::Internal},
        {"kotlin default", Language::Kotlin, "fun f() {}\n", K::Function, "f", V::Internal},
        {"scala default", Language::Scala, "object O { def f() = 1 }\n", K::Function, "f", V::Internal},
        {"c static", Language::C, "static void f(void) {}\n", K::Function, "f", V::Private},
        {"c inline", Language::C, "inline void f(void) {}\n", K::Function, "f", V::Public},
        {"c extern", Language::C, "extern void f(void) {}\n", K::Function, "f", V::Public},
        {"typescript public", Language::TypeScript, "class A { public f() {} }\n", K::Method, "f", V::Public},
        {"typescript private", Language::TypeScript, "class A { private f() {} }\n", K::Method, "f", V::Private},
        {"php without modifier", Language::PHP, "<?php\nclass A { function f() {} }\n", K::Method, "f", V::Public},
        {"php protected", Language::PHP, "<?php\nclass A { protected function f() {} }\n", K::Method, "f",
         V::Protected},
        {"ruby underscore", Language::Ruby, "def _internal; end\n", K::Function, "_internal", V::Private},
        {"bash has no rule", Language::Bash, "_f() { :; }\n", K::Function, "_f", V::Public},
    };
    // Across these cases, Java, C#, Kotlin and Scala give internal with no modifier, PHP gives
    // public, a C static function is private while inline and extern stay public, and Bash keeps
    // an underscored name public.
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).visibility, c.visibility);
    }
}

// Members that no query captures still follow the rule when handed over directly.
TEST(ParserDetailsVisibility, UncapturedTypeScriptMembers) {
    // The class holds a private readonly field, a method named with #, and a field with no
    // modifier, in that order.
    ParsedTree tree("class A {\n  private readonly x = 1;\n  #count() {}\n  y = 2;\n}\n", Language::TypeScript);
    // find takes the node type and an index among nodes of that type; the method lookup takes the
    // first.
    const TSNode field = tree.find("public_field_definition", 0);
    const TSNode hash_method = tree.find("method_definition");
    const TSNode plain_field = tree.find("public_field_definition", 1);
    ASSERT_FALSE(ts_node_is_null(field) || ts_node_is_null(hash_method) || ts_node_is_null(plain_field));
    // extract_visibility is handed each node directly, so these three results come from the nodes
    // themselves.
    EXPECT_EQ(extract_visibility(field, tree.text(), Language::TypeScript), V::Private);
    // A name beginning with # gives private with no keyword present.
    EXPECT_EQ(extract_visibility(hash_method, tree.text(), Language::TypeScript), V::Private);
    // With no modifier and no # prefix, the TypeScript result is public.
    EXPECT_EQ(extract_visibility(plain_field, tree.text(), Language::TypeScript), V::Public);
}

// parent is the expected name of the enclosing type, or nullopt where none is expected.
struct ParentCase {
    const char* what;
    Language language;
    std::string text;
    std::string method;
    std::optional<std::string> parent;
};

// The nearest class wins: a method of a Java enum nested in a class reports the class, a Python
// method in a nested class reports the inner class, one in a class inside a function reports that
// local class, and a C# class inside a namespace is found past the namespace.
TEST(ParserDetailsParent, EnclosingTypes) {
    const std::vector<ParentCase> cases = {
        {"java class", Language::Java, "class Shape {\n  void area() {}\n}\n", "area", "Shape"},
        {"typescript class name is a type_identifier", Language::TypeScript, "class Box {\n  area() {}\n}\n", "area",
         "Box"},
        {"java enum nested in a class", Language::Java,
         "class Outer {\n  enum Mode {\n    ON;\n    void flip() {}\n  }\n}\n", "flip", "Outer"},
        {"java interface is no enclosing type", Language::Java, "interface Runner {\n  void run();\n}\n", "run",
         std::nullopt},
        {"php class name is a name node", Language::PHP, "<?php\nclass Circle {\n  function area() {}\n}\n", "area",
         std::nullopt},
        {"python method of a top-level class", Language::Python, "class C:\n    def m(self): pass\n", "m", "C"},
        {"python decorated method", Language::Python, "class C:\n    @staticmethod\n    def m(): pass\n", "m", "C"},
        {"python method of a nested class", Language::Python,
         "class Outer:\n    class Inner:\n        def m(self): pass\n", "m", "Inner"},
        {"python method of a class inside a function", Language::Python,
         "def make():\n    class Local:\n        def m(self): pass\n", "m", "Local"},
        {"go method has no enclosing type", Language::Go, "package p\nfunc (s S) M() {}\n", "M", std::nullopt},
        {"c# class", Language::CSharp, "namespace N {\n  class Circle {\n    void Area() {}\n  }\n}\n", "Area",
         "Circle"},
    };
    // Every case looks its method up as K::Method, whatever kind the language would give it.
    for (const ParentCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, K::Method, c.method).parent, c.parent);
    }
}

// The same impl text is checked twice: once by calling find_parent_name on the node, once through
// definition, which reports no parent for a Function symbol.
TEST(ParserDetailsParent, RustImplBlockAndOnlyMethodsAskIt) {
    // find_parent_name walks past the node's own parent up to the impl block.
    ParsedTree tree("impl Stack {\n    fn push(&self) {}\n}\n", Language::Rust);
    // The first function_item is push inside the impl block.
    const TSNode function = tree.find("function_item");
    ASSERT_FALSE(ts_node_is_null(function));
    EXPECT_EQ(find_parent_name(function, tree.text()), "Stack");
    // Rust functions are Function symbols, which get no parent.
    EXPECT_EQ(definition(tree.text(), Language::Rust, K::Function, "push").parent, std::nullopt);
}

}  // namespace
}  // namespace tarvelline::parser::details_test

// Base types: which header nodes name them and which becomes `extends`.
#include <gtest/gtest.h>

#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

using Names = std::vector<std::string>;

// One row of the table: a source text, the kind and name that pick its first matching definition,
// and the base fields that definition must carry.
struct BaseCase {
    // Label that SCOPED_TRACE attaches to any failure, so a failing row can be told apart inside
    // the single loop.
    const char* what;
    Language language;
    std::string text;
    model::SymbolKind kind;
    std::string name;
    // Empty where no base is chosen, as for Java generic bases, qualified C++, Ruby and PHP names,
    // JavaScript heritage, and the Swift and Rust rows.
    std::optional<std::string> extends;
    // Other base names in source order, duplicates kept: "class A(B, B)" yields extends "B" and
    // implements {"B"}.
    Names implements;
};

// All languages share one table, so one rule change shows up as failures across several rows at
// once.
TEST(ParserDetailsInheritance, Rules) {
    // The C# rows show the split: in "IFoo, Base", "IFoo" goes to implements and "Base" to
    // extends; "Item" goes only to implements; a lone "I" becomes extends. In the grouped Go
    // declaration, B's list also holds A's embedded field X.
    const std::vector<BaseCase> cases = {
        {"python keyword argument is no base", Language::Python, "class A(B, C, metaclass=M):\n    pass\n",
         K::Class, "A", "B", {"C"}},
        {"python dotted base", Language::Python, "class A(models.Model):\n    pass\n", K::Class, "A",
         "models.Model", {}},
        {"python generic subscript is skipped", Language::Python, "class A(Generic[T], Base):\n    pass\n",
         K::Class, "A", "Base", {}},
        {"python repeated base is kept twice", Language::Python, "class A(B, B):\n    pass\n", K::Class, "A", "B",
         {"B"}},
        {"python no bases", Language::Python, "class A:\n    pass\n", K::Class, "A", std::nullopt, {}},
        {"typescript extends and implements", Language::TypeScript, "class A extends B implements C, D {}\n",
         K::Class, "A", "B", {"C", "D"}},
        {"typescript generic base", Language::TypeScript, "class A extends B<T> {}\n", K::Class, "A", "B", {}},
        {"javascript heritage has no extends clause", Language::JavaScript, "class A extends B {}\n", K::Class, "A",
         std::nullopt, {}},
        {"java", Language::Java, "class A extends B implements C, D {}\n", K::Class, "A", "B", {"C", "D"}},
        {"java generic types are no type identifiers", Language::Java,
         "class A extends B<T> implements Comparable<A> {}\n", K::Class, "A", std::nullopt, {}},
        {"java interface declaration", Language::Java, "interface A extends B {}\n", K::Interface, "A",
         std::nullopt, {}},
        {"c++ access specifiers", Language::Cpp, "class A : public B, private C {};\n", K::Class, "A", "B", {"C"}},
        {"c++ struct", Language::Cpp, "struct S : Base {};\n", K::Struct, "S", "Base", {}},
        {"c++ qualified base", Language::Cpp, "class A : public ns::B {};\n", K::Class, "A", std::nullopt, {}},
        {"c# base then interface", Language::CSharp, "class A : Base, IDisposable {}\n", K::Class, "A", "Base",
         {"IDisposable"}},
        {"c# interface then base", Language::CSharp, "class A : IFoo, Base {}\n", K::Class, "A", "Base", {"IFoo"}},
        {"c# a name starting with I", Language::CSharp, "class A : Item {}\n", K::Class, "A", std::nullopt,
         {"Item"}},
        {"c# single-letter I", Language::CSharp, "class A : I {}\n", K::Class, "A", "I", {}},
        {"c# generic base", Language::CSharp, "class A : List<int> {}\n", K::Class, "A", "List<int>", {}},
        {"ruby", Language::Ruby, "class A < B\nend\n", K::Class, "A", "B", {}},
        {"ruby scoped constant", Language::Ruby, "class A < Mod::B\nend\n", K::Class, "A", std::nullopt, {}},
        {"ruby module", Language::Ruby, "module M\nend\n", K::Class, "M", std::nullopt, {}},
        {"php", Language::PHP, "<?php\nclass A extends B implements C, D {}\n", K::Class, "A", "B", {"C", "D"}},
        {"php qualified name", Language::PHP, "<?php\nclass A extends \\App\\B {}\n", K::Class, "A", std::nullopt,
         {}},
        {"scala", Language::Scala, "class A extends B with C\n", K::Class, "A", "B", {"C"}},
        {"kotlin", Language::Kotlin, "class A : B, C\n", K::Class, "A", "B", {"C"}},
        {"go embedded fields", Language::Go,
         "package p\ntype S struct {\n\tBase\n\t*Other\n\tname string\n}\n", K::Struct, "S", std::nullopt,
         {"Base", "Other"}},
        {"go grouped declaration shares one list", Language::Go,
         "package p\ntype (\n\tA struct{ X }\n\tB struct{ Y }\n)\n", K::Struct, "B", std::nullopt, {"X", "Y"}},
        {"go interface", Language::Go, "package p\ntype I interface {\n\tOther\n}\n", K::Interface, "I",
         std::nullopt, {}},
        {"swift reads no bases", Language::Swift, "class A: B, C {}\n", K::Class, "A", std::nullopt, {}},
        {"rust reads no bases", Language::Rust, "struct S;\n", K::Struct, "S", std::nullopt, {}},
    };
    // Each row parses its text from scratch through definition(), so rows share no parser state.
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // When no definition matches, definition() records a failure and returns a placeholder
        // with empty base fields, so the two checks below can fail as well.
        const Details d = definition(c.text, c.language, c.kind, c.name);
        EXPECT_EQ(d.extends, c.extends);
        // Compared as whole vectors, so order and repeats count, not just membership.
        EXPECT_EQ(d.implements, c.implements);
    }
}

}  // namespace
}  // namespace tarvelline::parser::details_test

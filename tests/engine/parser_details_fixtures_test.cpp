// Every detail field of every definition in one small file per language.
#include <gtest/gtest.h>

#include "text/utf8.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

struct FixtureCase {
    Language language;
    std::string file;
    std::vector<Details> definitions;
};

const std::vector<FixtureCase>& fixture_cases() {
    static const std::vector<FixtureCase> cases = {
        // A method is its own definition: its header, docstring, calls and name, with the class around it as
        // parent (the innermost one for a nested class). Keyword arguments and subscripts are no bases; a later
        // bare string is a docstring; a raw string keeps r""".
        {Language::Python, "details.py",
         {{K::Class, "Shape", "class Shape(Base, Mixin, metaclass=Meta):", "A shape.", {}, V::Public, {}, "Base", {"Mixin"}},
          {K::Method, "__init__", "def __init__(self, r):", {}, "Shape", V::Protected, {"save"}, {}, {}},
          {K::Method, "_helper", "def _helper(self):", {}, "Shape", V::Protected, {}, {}, {}},
          {K::Method, "__secret", "def __secret(self, x=make()):", {}, "Shape", V::Private, {"make"}, {}, {}},
          {K::Function, "area", "def area(self, r:", "r\"\"\"Raw docstring.", {}, V::Public, {"finish", "scale", "compute"}, {}, {}},
          {K::Function, "late", "def late():", "late string", {}, V::Public, {"second", "first", "helper"}, {}, {}},
          {K::Class, "Outer", "class Outer:", {}, {}, V::Public, {}, {}, {}},
          {K::Class, "Inner", "class Inner(Generic[T], models.Model):", {}, {}, V::Public, {}, "models.Model", {}},
          {K::Method, "method", "def method(self):", {}, "Inner", V::Public, {"nested_call"}, {}, {}}}},
        // The header runs to the first "{", also one inside a default value; a line comment and a JSDoc
        // above an export are no docstring; the JavaScript grammar has no extends_clause.
        {Language::JavaScript, "details.js",
         {{K::Function, "add", "function add(a, b =", "Adds two numbers.", {}, V::Public, {"then", "fetchUser"}, {}, {}},
          {K::Function, "util", "function util()", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "exported", "function exported()", {}, {}, V::Public, {}, {}, {}},
          {K::Class, "Base", "class Base {}", {}, {}, V::Public, {}, {}, {}},
          {K::Class, "Child", "class Child extends Base {", {}, {}, V::Public, {}, {}, {}},
          {K::Method, "make", "static make(o =", {}, "Child", V::Public, {}, {}, {}},
          {K::Function, "arrow", "const arrow = (a) => g(a);", {}, {}, V::Public, {"g"}, {}, {}},
          {K::Function, "load", "async function load(url)", {}, {}, V::Public, {}, {}, {}}}},
        {Language::TypeScript, "details.ts",
         {{K::Interface, "Shape", "interface Shape { area(): number; }", {}, {}, V::Public, {}, {}, {}},
          {K::Class, "A", "class A extends B implements C, D {", "A with bases.", {}, V::Public, {}, "B", {"C", "D"}},
          {K::Method, "run", "protected run(): void", {}, "A", V::Protected, {"go"}, {}, {}},
          {K::Method, "show", "public show()", {}, "A", V::Public, {}, {}, {}},
          {K::Method, "plain", "plain()", {}, "A", V::Public, {}, {}, {}},
          {K::Class, "E", "class E extends F<T> {}", {}, {}, V::Public, {}, "F", {}},
          {K::Function, "f", "export const f = (a: number) => a + helper(a);", {}, {}, V::Public, {"helper"}, {}, {}},
          {K::Function, "f", "const f = (a: number) => a + helper(a);", {}, {}, V::Public, {"helper"}, {}, {}},
          {K::Function, "f2", "function f2(o =", {}, {}, V::Public, {}, {}, {}}}},
        // A two-line header is folded; /// runs cross blank lines; an attribute or //! ends them.
        {Language::Rust, "details.rs",
         {{K::Function, "add", "pub fn add(a: i32,     b: i32) -> i32", "Adds. Returns the sum.", {}, V::Public, {"Vec::new", "helper", "log_event!", "Some", "checked_add"}, {}, {}},
          {K::Function, "crate_only", "pub(crate) fn crate_only()", {}, {}, V::Internal, {}, {}, {}},
          {K::Function, "parent_only", "pub(super) fn parent_only()", {}, {}, V::Internal, {}, {}, {}},
          {K::Struct, "Point", "pub(in crate::net) struct Point {", "A point.", {}, V::Public, {}, {}, {}},
          {K::Function, "indented", "fn indented()", "Indented.", {}, V::Private, {}, {}, {}},
          {K::Function, "a", "fn a()", {}, {}, V::Private, {}, {}, {}},
          {K::Function, "b", "fn b()", {}, {}, V::Private, {}, {}, {}}}},
        // Only the comment line directly above counts; embedded fields (the pointer star is no part of the
        // type) are appended; a grouped declaration shares one list; visibility from the first letter.
        {Language::Go, "details.go",
         {{K::Struct, "Stack", "type Stack struct {", "Stack holds values.", {}, V::Public, {}, {}, {"Base", "Other", "pkg.Embedded"}},
          {K::Struct, "A", "type (", {}, {}, V::Public, {}, {}, {"X", "Y"}},
          {K::Struct, "B", "type (", {}, {}, V::Public, {}, {}, {"X", "Y"}},
          {K::Interface, "Shape", "type Shape interface {", {}, {}, V::Public, {}, {}, {}},
          {K::Method, "Push", "func (s *Stack) Push(v int)", "Push adds v.", {}, V::Public, {"Save", "validate"}, {}, {}},
          {K::Function, "main", "func main()", {}, {}, V::Private, {}, {}, {}},
          {K::Function, "_cache", "func _cache()", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "éclair", "func éclair()", {}, {}, V::Private, {}, {}, {}},
          {K::Function, "Élan", "func Élan()", {}, {}, V::Public, {}, {}, {}}}},
        // A line comment is no docstring; a method of an enum nested in a class has the class as parent.
        {Language::Java, "Details.java",
         {{K::Class, "Outer", "public class Outer extends Base implements Runnable, Closeable {", "Outer class.", {}, V::Public, {}, "Base", {"Runnable", "Closeable"}},
          {K::Method, "plain", "void plain()", {}, "Outer", V::Internal, {"save"}, {}, {}},
          {K::Method, "run", "static public int run()", "Documented.", "Outer", V::Public, {"helper"}, {}, {}},
          {K::Method, "annotated", "@Note(\"private\")     protected void annotated()", {}, "Outer", V::Private, {}, {}, {}},
          {K::Enum, "Mode", "enum Mode {", {}, {}, V::Internal, {}, {}, {}},
          {K::Method, "flip", "private void flip()", {}, "Outer", V::Private, {"toggle"}, {}, {}},
          {K::Class, "Generic", "class Generic extends Base<T> implements Comparable<Generic> {}", {}, {}, V::Internal, {}, {}, {}},
          {K::Interface, "Runner", "interface Runner extends Base {}", {}, {}, V::Internal, {}, {}, {}}}},
        // A struct in a parameter list only names its type; "/*" comments are cleaned like "/**".
        {Language::C, "details.c",
         {{K::Function, "free_list", "static void free_list(struct node *n)", "frees the list", {}, V::Private, {"release", "destroy"}, {}, {}},
          {K::Struct, "point", "struct point {", "Point in space.", {}, V::Public, {}, {}, {}},
          {K::Function, "twice", "inline int twice(int x)", "plain block", {}, V::Public, {}, {}, {}},
          {K::Function, "ext", "extern int ext(void)", {}, {}, V::Public, {}, {}, {}}}},
        // A /// line keeps one slash; a qualified base is no type_identifier.
        {Language::Cpp, "details.cc",
         {{K::Class, "Widget", "class Widget : public Base, private Other {", "/ frees", {}, V::Public, {}, "Base", {"Other"}},
          {K::Struct, "Pair", "struct Pair : Base {};", {}, {}, V::Public, {}, "Base", {}},
          {K::Class, "Qualified", "class Qualified : public ns::B {};", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "helper", "static int helper(int x)", {}, {}, V::Private, {"method", "compute"}, {}, {}}}},
        // Names of two or more characters beginning with I are interfaces, wherever they stand.
        {Language::CSharp, "details.cs",
         {{K::Class, "Circle", "public class Circle : Shape, IDisposable, IComparable<Circle> {", "<summary> A circle. </summary>", {}, V::Public, {}, "Shape", {"IDisposable", "IComparable<Circle>"}},
          {K::Method, "A", "protected internal void A()", {}, "Circle", V::Protected, {"Foo"}, {}, {}},
          {K::Method, "B", "private protected void B()", {}, "Circle", V::Private, {}, {}, {}},
          {K::Method, "C", "static public void C()", {}, "Circle", V::Public, {}, {}, {}},
          {K::Method, "D", "void D()", {}, "Circle", V::Internal, {}, {}, {}},
          {K::Class, "Items", "class Items : Item {}", {}, {}, V::Internal, {}, {}, {"Item"}},
          {K::Class, "Letter", "class Letter : I {}", {}, {}, V::Internal, {}, "I", {}},
          {K::Class, "Listy", "class Listy : IFoo, List<int> {}", {}, {}, V::Internal, {}, "List<int>", {"IFoo"}}}},
        // The first method's comment is a child of the class, not its previous sibling.
        {Language::Ruby, "details.rb",
         {{K::Class, "Admin", "class Admin < User", "Twice marked", {}, V::Public, {}, "User", {}},
          {K::Function, "greet", "def greet(name)", {}, {}, V::Public, {"save", "notify"}, {}, {}},
          {K::Function, "_internal", "def _internal; end", "Internal helper.", {}, V::Private, {}, {}, {}},
          {K::Class, "Scoped", "class Scoped < Mod::Base", {}, {}, V::Public, {}, {}, {}},
          {K::Class, "Tools", "module Tools", {}, {}, V::Public, {}, {}, {}}}},
        // Every command is a call; the header runs to the brace, on the next line too.
        {Language::Bash, "details.sh",
         {{K::Function, "deploy", "deploy()", "Deploys the app.", {}, V::Public, {"echo", "cd", "build_app"}, {}, {}},
          {K::Function, "setup", "function setup", {}, {}, V::Public, {"mkdir"}, {}, {}}}},
        // The class name is a "name" node, so methods get no parent; PHP calls are no listed call types.
        {Language::PHP, "details.php",
         {{K::Class, "Circle", "class Circle extends Shape implements Countable, Jsonable {", "A circle.", {}, V::Public, {}, "Shape", {"Countable", "Jsonable"}},
          {K::Method, "area", "public function area()", "Area of it.", {}, V::Public, {}, {}, {}},
          {K::Method, "grow", "protected function grow()", {}, {}, V::Protected, {}, {}, {}},
          {K::Method, "hide", "private function hide()", {}, {}, V::Private, {}, {}, {}},
          {K::Method, "plain", "function plain()", {}, {}, V::Public, {}, {}, {}},
          {K::Class, "Qualified", "class Qualified extends \\App\\Base {}", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "helper", "function helper()", {}, {}, V::Public, {}, {}, {}}}},
        // A constructor invocation is no direct user_type, so the first plain type becomes extends.
        {Language::Kotlin, "details.kt",
         {{K::Class, "Box", "open class Box(val w: Int) : Base(), Shape, Named {", "A box.", {}, V::Internal, {}, "Shape", {"Named"}},
          {K::Function, "area", "private fun area(): Int", {}, {}, V::Private, {"g"}, {}, {}},
          {K::Function, "inside", "internal fun inside()", {}, {}, V::Internal, {"compute"}, {}, {}},
          {K::Function, "guarded", "protected fun guarded()", {}, {}, V::Protected, {}, {}, {}},
          {K::Function, "open", "public fun open()", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "plain", "fun plain()", {}, {}, V::Internal, {}, {}, {}},
          {K::Interface, "Shape", "interface Shape", {}, {}, V::Internal, {}, {}, {}}}},
        // Swift reads no bases and its callee nodes are no identifiers.
        {Language::Swift, "details.swift",
         {{K::Class, "Circle", "class Circle: Shape, Named {", "A circle.", {}, V::Internal, {}, {}, {}},
          {K::Function, "area", "fileprivate func area() -> Double", {}, {}, V::Private, {}, {}, {}},
          {K::Function, "spin", "open func spin()", {}, {}, V::Internal, {}, {}, {}},
          {K::Function, "show", "public func show()", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "plain", "func plain()", {}, {}, V::Internal, {}, {}, {}}}},
        {Language::Scala, "details.scala",
         {{K::Class, "Circle", "class Circle(r: Double) extends Shape with Named {", "A circle.", {}, V::Internal, {}, "Shape", {"Named"}},
          {K::Function, "area", "private def area: Double = compute(r)", {}, {}, V::Private, {"compute"}, {}, {}},
          {K::Function, "grow", "protected def grow(): Unit =", {}, {}, V::Protected, {"scale"}, {}, {}},
          {K::Function, "plain", "def plain(): Unit =", {}, {}, V::Internal, {}, {}, {}},
          {K::Trait, "Shape", "trait Shape", {}, {}, V::Internal, {}, {}, {}}}},
        // "-- |" comments are haddock nodes in this grammar; they count as comments.
        {Language::Haskell, "details.hs",
         {{K::Function, "one", "one :: Int", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "add", "add :: Int -> Int -> Int", "Adds two numbers", {}, V::Public, {}, {}, {}},
          {K::Function, "add", "add x y =", "Block note", {}, V::Public, {}, {}, {}},
          {K::Function, "double", "double :: Int -> Int", "| Haddock", {}, V::Public, {}, {}, {}},
          {K::Function, "double", "double x =", {}, {}, V::Public, {}, {}, {}}}},
        // The body is the whole call, so def and the function's own head are recorded.
        {Language::Elixir, "details.ex",
         {{K::Class, "Greeter", "defmodule Greeter do", {}, {}, V::Public, {}, {}, {}},
          {K::Function, "hello", "def hello(name) do", "Says hello.", {}, V::Public, {"def", "hello", "format"}, {}, {}},
          {K::Function, "secret", "defp secret(x), do: x", {}, {}, V::Public, {"defp", "secret"}, {}, {}}}},
        {Language::Clojure, "details.clj",
         {{K::Function, "greet", "(defn greet", {}, {}, V::Public, {}, {}, {}}}},
        {Language::OCaml, "details.ml",
         {{K::Function, "head", "let head l =", "Returns the head.", {}, V::Public, {}, {}, {}},
          {K::Function, "add", "let add a b =", "plain", {}, V::Public, {}, {}, {}}}},
        {Language::Lua, "details.lua",
         {{K::Function, "greet", "function greet(name)", "Block note", {}, V::Public, {"print", "helper"}, {}, {}},
          {K::Method, "M.util", "function M.util(x)", "Line note", {}, V::Public, {}, {}, {}}}},
        {Language::R, "details.R",
         {{K::Function, "add", "add <- function(a, b) {", "Adds numbers.", {}, V::Public, {"helper", "sum"}, {}, {}},
          {K::Function, "mul", "mul =", {}, {}, V::Public, {}, {}, {}}}},
    };
    return cases;
}

TEST(ParserDetailsFixtures, EveryFieldOfEveryDefinition) {
    ASSERT_EQ(fixture_cases().size(), kLanguageCount - 1);
    for (const FixtureCase& c : fixture_cases()) {
        SCOPED_TRACE(c.file);
        const std::string text = read_details_fixture(c.file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(definitions(text, c.language), c.definitions);
    }
}

// The same text parsed twice, by one parser and by two, gives the same details:
// nothing of one parse leaks into the next.
TEST(ParserDetailsFixtures, RepeatedParsesAgree) {
    SymbolParser shared;
    for (const FixtureCase& c : fixture_cases()) {
        SCOPED_TRACE(c.file);
        const std::string text = read_details_fixture(c.file);
        std::vector<std::vector<Details>> runs;
        for (int i = 0; i < 2; ++i) {
            auto result = shared.parse_symbols(text, c.language);
            ASSERT_TRUE(result.ok());
            std::vector<Details> run;
            for (const model::Symbol& s : result.value()) {
                if (s.kind != model::SymbolKind::Import) run.push_back(details_of(s));
            }
            runs.push_back(std::move(run));
        }
        EXPECT_EQ(runs[0], c.definitions);
        EXPECT_EQ(runs[1], c.definitions);
    }
}

// Cut and corrupted fixtures, each parsed as every language: details never
// break the parse and every text they hold is valid UTF-8.
TEST(ParserDetailsFixtures, DamagedTextsGiveValidDetails) {
    SymbolParser parser;
    std::uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const auto valid = [](const std::optional<std::string>& text) { return !text || text::is_valid_utf8(*text); };
    for (const FixtureCase& c : fixture_cases()) {
        const std::string text = read_details_fixture(c.file);
        std::vector<std::string> variants;
        for (std::size_t cut = 1; cut < text.size(); cut += 1 + text.size() / 5) variants.push_back(text.substr(0, cut));
        for (int round = 0; round < 3; ++round) {
            std::string damaged = text;
            for (int k = 0; k < 8; ++k) damaged[next() % damaged.size()] = static_cast<char>(next() >> 13);
            variants.push_back(std::move(damaged));
        }
        for (const std::string& variant : variants) {
            for (std::size_t l = 0; l < kLanguageCount; ++l) {
                auto result = parser.parse_symbols(variant, static_cast<Language>(l));
                if (!result.ok()) continue;
                for (const model::Symbol& s : result.value()) {
                    EXPECT_TRUE(valid(s.signature) && valid(s.docstring) && valid(s.parent) && valid(s.extends));
                    for (const auto& name : s.calls) EXPECT_TRUE(text::is_valid_utf8(name));
                    for (const auto& name : s.implements) EXPECT_TRUE(text::is_valid_utf8(name));
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarvelline::parser::details_test

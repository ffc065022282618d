// C and C++ definition shapes: which functions and methods extraction finds,
// under which name, kind and parent, and that the shapes found before keep
// exactly the symbols they had.
#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/compiled_query.hpp"
#include "parser/grammars.hpp"
#include "parser/language_setup.hpp"
#include "parser/query_texts.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

// What places a definition: kind, name, lines and parent.
struct Placed {
    // Kind as the parser reports it; Import never appears here because placed_definitions drops
    // imports.
    model::SymbolKind kind;
    std::string name;
    // Lines are one-based. placed_definitions copies them from Symbol, and plain_pattern_symbols
    // adds one to tree-sitter's zero-based row.
    std::uint32_t start_line;
    std::uint32_t end_line;
    // Set only for methods in these tables. Outline comparisons reset it before comparing.
    std::optional<std::string> parent;

    // Defaulted equality compares all five fields, so EXPECT_EQ on vectors of Placed fails on any
    // difference in kind, name, line range or parent.
    bool operator==(const Placed&) const = default;
};

// Lets gtest print a Placed when a comparison fails: the kind name, the quoted name and the line
// range such as 1-1, with the parent added only when present.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
    os << "{" << model::symbol_kind_name(p.kind) << " \"" << p.name << "\" " << p.start_line << "-" << p.end_line;
    return (p.parent ? os << " parent " << *p.parent : os) << "}";
}

// Parses the text with SymbolParser at the given detail level and keeps every non-import symbol in
// the parser's order, reduced to kind, name, lines and parent. A failed parse records a failure
// and returns an empty list, so the caller's comparison fails too instead of reading value() of an
// error.
std::vector<Placed> placed_definitions(std::string_view text, Language language,
                                       model::SymbolDetail detail = model::SymbolDetail::Full) {
    SymbolParser parser;
    auto result = parser.parse_symbols(text, language, detail);
    EXPECT_TRUE(result.ok());
    std::vector<Placed> out;
    if (!result.ok()) return out;
    for (const model::Symbol& s : result.value()) {
        // Imports are dropped so the tables need list only definitions.
        if (s.kind != K::Import) out.push_back({s.kind, s.name, s.start_line, s.end_line, s.parent});
    }
    return out;
}

// One table row: a description used as the scoped trace, the language to parse with, the source
// text and the symbols expected, in order.
struct ShapeCase {
    const char* what;
    Language language;
    std::string text;
    std::vector<Placed> expected;
};

// Each row lists the exact symbols, in order, for one declarator shape: pointer and reference
// returns, parenthesized names, qualified names, operators, members in class bodies,
// specializations. A qualified name becomes a Method with that parent when the text shows the
// qualifier to be a class: a class in the file, a constructor or destructor, template arguments or
// a forward declaration. An unknown qualifier stays a Function, and a macro-built name or a
// conversion operator yields no symbol.
TEST(ParserCDefinitions, ShapesTable) {
    const std::optional<std::string> none;
    const std::vector<ShapeCase> cases = {
        {"c: a function returning a pointer", Language::C, "char *dup(const char *s) { return 0; }\n",
         {{K::Function, "dup", 1, 1, none}}},
        {"c: static, two pointers, the return type on its own line", Language::C,
         "static fixS **\nnew_fix (int where)\n{\n  return 0;\n}\n", {{K::Function, "new_fix", 1, 5, none}}},
        {"c: three pointers", Language::C, "int ***p3(void) { return 0; }\n", {{K::Function, "p3", 1, 1, none}}},
        {"c: a parenthesized name", Language::C, "int (isalpha)(int c) { return c; }\n",
         {{K::Function, "isalpha", 1, 1, none}}},
        {"c: a function returning a function pointer", Language::C,
         "void (*handler(int sig, void (*fn)(int)))(int) { return fn; }\n", {{K::Function, "handler", 1, 1, none}}},
        {"c: the plain shape keeps its own pattern and is found once", Language::C,
         "int add(int a, int b) { return a + b; }\nint *ptr(void) { return 0; }\n",
         {{K::Function, "add", 1, 1, none}, {K::Function, "ptr", 2, 2, none}}},
        {"c: a macro-built name shows no declarator and yields nothing", Language::C,
         "int UNDEF(chgat)(int n) { return n; }\n", {}},
        {"c++: pointer and reference returns", Language::Cpp,
         "const T* first() { return 0; }\nT& second() { return x; }\nT&& third() { return y; }\n",
         {{K::Function, "first", 1, 1, none}, {K::Function, "second", 2, 2, none}, {K::Function, "third", 3, 3, none}}},
        {"c++: methods of a class of the file, out of class and through pointers", Language::Cpp,
         "class Reader { void fail(); };\nvoid Reader::fail(int a) { log(a); }\n"
         "const char* Reader::peek() { return 0; }\nReader& Reader::self() { return *this; }\n",
         {{K::Class, "Reader", 1, 1, none},
          {K::Method, "fail", 2, 2, "Reader"},
          {K::Method, "peek", 3, 3, "Reader"},
          {K::Method, "self", 4, 4, "Reader"}}},
        {"c++: a constructor or destructor shows its qualifier is a class", Language::Cpp,
         "Reader::Reader(int n) {}\nReader::~Reader() {}\nint Reader::size() const { return 0; }\n",
         {{K::Method, "Reader", 1, 1, "Reader"}, {K::Method, "~Reader", 2, 2, "Reader"},
          {K::Method, "size", 3, 3, "Reader"}}},
        {"c++: template arguments show the qualifier is a class", Language::Cpp,
         "template <class T>\nvoid Box<T>::put(T v) { store(v); }\n", {{K::Method, "put", 2, 2, "Box"}}},
        {"c++: an unknown qualifier may be a namespace: a function", Language::Cpp,
         "int util::clamp(int v) { return v; }\nT& ns::inner::get() { return t; }\n",
         {{K::Function, "clamp", 1, 1, none}, {K::Function, "get", 2, 2, none}}},
        {"c++: a name qualified by the global scope alone is a function", Language::Cpp,
         "void ::f() {}\nint ::g::h() { return 0; }\n",
         {{K::Function, "f", 1, 1, none}, {K::Function, "h", 2, 2, none}}},
        // The forward declaration defines nothing, yet shows Inner to be a class.
        {"c++: the last qualifier names the class", Language::Cpp,
         "struct Inner;\nvoid outer::Inner::run() {}\n", {{K::Method, "run", 2, 2, "Inner"}}},
        {"c++: operators, qualified and free", Language::Cpp,
         "struct P {};\nbool P::operator==(const P& o) const { return true; }\n"
         "bool operator<(const P& a, const P& b) { return false; }\n",
         {{K::Struct, "P", 1, 1, none},
          {K::Method, "operator==", 2, 2, "P"},
          {K::Function, "operator<", 3, 3, none}}},
        // The grammar names a member template by an identifier, as at namespace
        // scope: like the constructor, it keeps the plain shape's kind.
        {"c++: methods in a class body; a friend, the constructor and member templates stay functions",
         Language::Cpp,
         "class K {\n public:\n  K() {}\n  ~K() {}\n  int get() const { return v; }\n"
         "  const int* ptr() { return &v; }\n  K& operator=(const K& o) { return *this; }\n"
         "  template <class T> void each(T t) { t(v); }\n  template <class T> T* cast() { return 0; }\n"
         "  friend bool operator<(K a, K b) { return false; }\n  struct In { void f() {} };\n  int v;\n};\n",
         {{K::Class, "K", 1, 13, none},
          {K::Function, "K", 3, 3, none},
          {K::Method, "~K", 4, 4, "K"},
          {K::Method, "get", 5, 5, "K"},
          {K::Method, "ptr", 6, 6, "K"},
          {K::Method, "operator=", 7, 7, "K"},
          {K::Function, "each", 8, 8, none},
          {K::Function, "cast", 9, 9, none},
          {K::Function, "operator<", 10, 10, none},
          {K::Struct, "In", 11, 11, none},
          {K::Method, "f", 11, 11, "In"}}},
        {"c++: a method in a class body behind a preprocessor conditional", Language::Cpp,
         "class W {\n#ifdef X\n  void on() {}\n#endif\n};\n",
         {{K::Class, "W", 1, 5, none}, {K::Method, "on", 3, 3, "W"}}},
        {"c++: template specializations are named by the template", Language::Cpp,
         "template <> void f<int>() {}\ntemplate <> int* g<int>() { return 0; }\n",
         {{K::Function, "f", 1, 1, none}, {K::Function, "g", 2, 2, none}}},
        {"c++: a conversion operator has no name of its own and yields nothing", Language::Cpp,
         "struct B { operator bool() const { return true; } };\n", {{K::Struct, "B", 1, 1, none}}},
    };
    // Every row runs twice: at Full detail against the table, then at Outline detail against the
    // same list with parents cleared.
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placed_definitions(c.text, c.language), c.expected);
        // Kinds and names are settled before the details: the outline agrees
        // (it never holds a parent).
        std::vector<Placed> outline = c.expected;
        // Outline symbols carry no parent, so the expected list is copied and its parents reset
        // before the second comparison.
        for (Placed& p : outline) p.parent.reset();
        EXPECT_EQ(placed_definitions(c.text, c.language, model::SymbolDetail::Outline), outline);
    }
}

// An annotation macro after a function's parameters (thread-safety
// attributes, lock annotations) is no name: the function is named by its own
// declarator, in a class body and at namespace scope, wherever the grammar
// puts the macro. A macro before the name changes nothing.
TEST(ParserCDefinitions, AnnotationMacrosAfterTheParameters) {
    const std::optional<std::string> none;
    // Rows put annotation macros after the parameter list, with or without arguments, after const,
    // before override or on the next line. Only definitions with a body are expected, so the Reset
    // declaration yields nothing. Mu::Lock has an unknown qualifier and stays a Function.
    const std::vector<ShapeCase> cases = {
        {"c++: lock annotations on methods of a mutex header", Language::Cpp,
         "class Mutex {\n public:\n  void Lock() EXCLUSIVE_LOCK_FUNCTION() { mu_.lock(); }\n"
         "  void Unlock() UNLOCK_FUNCTION() { mu_.unlock(); }\n  void AssertHeld() ASSERT_EXCLUSIVE_LOCK() {}\n"
         "  void Reset() GTEST_LOCK_EXCLUDED_(mutex_);\n  std::mutex mu_;\n};\n",
         {{K::Class, "Mutex", 1, 8, none},
          {K::Method, "Lock", 3, 3, "Mutex"},
          {K::Method, "Unlock", 4, 4, "Mutex"},
          {K::Method, "AssertHeld", 5, 5, "Mutex"}}},
        {"c++: after const, with arguments, before override, on a later line", Language::Cpp,
         "class C {\n  void f() const GTEST_LOCK_EXCLUDED_(mu) { g(); }\n"
         "  int x() const LOCKS_EXCLUDED(mu_) { return 1; }\n  virtual void v() ANNOT(x) override {}\n"
         "  void F4()\n      EXCLUSIVE_LOCKS_REQUIRED(mu_) {\n    x();\n  }\n"
         "  void Held2() const ASSERT_EXCLUSIVE_LOCK() {}\n};\n",
         {{K::Class, "C", 1, 10, none},
          {K::Method, "f", 2, 2, "C"},
          {K::Method, "x", 3, 3, "C"},
          {K::Method, "v", 4, 4, "C"},
          {K::Method, "F4", 5, 8, "C"},
          {K::Method, "Held2", 9, 9, "C"}}},
        {"c++: free and out-of-class functions of a .cc file", Language::Cpp,
         "int Free() LOCKS_EXCLUDED(x) { return 1; }\n"
         "bool TryLock() EXCLUSIVE_TRYLOCK_FUNCTION(true) { return 1; }\n"
         "void g() ATTR { }\nvoid Mu::Lock() EXCLUSIVE_LOCK_FUNCTION() { x(); }\n",
         {{K::Function, "Free", 1, 1, none},
          {K::Function, "TryLock", 2, 2, none},
          {K::Function, "g", 3, 3, none},
          {K::Function, "Lock", 4, 4, none}}},
        // Like the plain constructor, one named by an identifier stays a function.
        {"c++: a constructor and a destructor with annotations", Language::Cpp,
         "class L {\n  explicit L(M* mu) EXCLUSIVE_LOCK_FUNCTION(mu) : mu_(mu) { mu_->Lock(); }\n"
         "  ~L() UNLOCK_FUNCTION() { mu_->Unlock(); }\n};\n",
         {{K::Class, "L", 1, 4, none}, {K::Function, "L", 2, 2, none}, {K::Method, "~L", 3, 3, "L"}}},
        {"c++: a template's method defined out of its class: its arguments show a class", Language::Cpp,
         "template <typename R>\nR Mocker<R>::InvokeWith(Args&& args)\n    GTEST_LOCK_EXCLUDED_(g_mutex) {\n  run();\n}\n",
         {{K::Method, "InvokeWith", 1, 5, "Mocker"}}},
        {"c++: export macros before the name keep the name", Language::Cpp,
         "GTEST_API_ void f() { }\nvoid GTEST_ATTRIBUTE_UNUSED_ f2() { }\n",
         {{K::Function, "f", 1, 1, none}, {K::Function, "f2", 2, 2, none}}},
        {"c: the grammar's own reading of the same forms", Language::C,
         "void lock(void) EXCLUSIVE_LOCK_FUNCTION() { x(); }\nint held(void) ATTR(y) { return 1; }\n",
         {{K::Function, "lock", 1, 1, none}, {K::Function, "held", 2, 2, none}}},
    };
    // Same two-level check as the shapes table: Full detail as listed, Outline detail with parents
    // cleared.
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placed_definitions(c.text, c.language), c.expected);
        std::vector<Placed> outline = c.expected;
        for (Placed& p : outline) p.parent.reset();
        EXPECT_EQ(placed_definitions(c.text, c.language, model::SymbolDetail::Outline), outline);
    }
    // The head is the function's own, wherever the grammar put the macro:
    // signature, comment above and "static" as for a plain function.
    const std::string mutex =
        "class M {\n  // Asserts.\n  static void AssertHeld() ASSERT_EXCLUSIVE_LOCK() {}\n"
        "  // Locks.\n  void Lock() EXCLUSIVE_LOCK_FUNCTION() { acquire(); }\n};\n";
    // The signature runs to the end of the annotation macro. The comment above appears without its
    // slashes, and static makes the member Private. The function's empty body gives an empty call
    // list.
    EXPECT_EQ(definition(mutex, Language::Cpp, K::Method, "AssertHeld"),
              (Details{K::Method, "AssertHeld", "static void AssertHeld() ASSERT_EXCLUSIVE_LOCK()", "Asserts.", "M",
                       V::Private, {}, std::nullopt, {}}));
    // Lock has no static and is reported as Public, under the class's public default. Its body's
    // single call, acquire, is recorded.
    EXPECT_EQ(definition(mutex, Language::Cpp, K::Method, "Lock"),
              (Details{K::Method, "Lock", "void Lock() EXCLUSIVE_LOCK_FUNCTION()", "Locks.", "M", V::Public,
                       {"acquire"}, std::nullopt, {}}));
    // The body's calls belong to the function named by its declarator.
    EXPECT_EQ(definition("class M {\n  void Lock() EXCLUSIVE_LOCK_FUNCTION() { acquire(); }\n};\n", Language::Cpp,
                         K::Method, "Lock")
                  .calls,
              (std::vector<std::string>{"acquire"}));
}

// An export or visibility macro between `class`/`struct` and the name
// (`class GTEST_API_ TestInfo {`) leaves the class its name and its members,
// and what follows in the file keeps its reading. Where the grammar reads the
// head right (`__declspec`, a brace-initialized variable in a function body,
// a name in lower case) nothing changes.
TEST(ParserCDefinitions, ExportMacrosBeforeTheClassName) {
    const std::optional<std::string> none;
    // A macro between class or struct and the name leaves the name and members intact. Rows cover
    // macros with arguments, two macros, final, bases on a later line, and nesting in a namespace,
    // a class or a template. The last row marks the boundary: the forward declaration yields
    // nothing, and with a lower-case word before the name only the member function a is found, as
    // a plain function.
    const std::vector<ShapeCase> cases = {
        {"c++: a class and a struct behind one macro each", Language::Cpp,
         "class GTEST_API_ TestInfo {\n public:\n  int count() const { return n_; }\n};\n"
         "struct ABSL_MUST_USE_RESULT Status {\n  bool ok() { return true; }\n};\n",
         {{K::Class, "TestInfo", 1, 4, none},
          {K::Method, "count", 3, 3, "TestInfo"},
          {K::Struct, "Status", 5, 7, none},
          {K::Method, "ok", 6, 6, "Status"}}},
        {"c++: with bases, the rest of the file read as before", Language::Cpp,
         "class GTEST_API_ Foo : public Bar {\n public:\n  void go() { helper(); }\n};\n"
         "int after() { return 1; }\n",
         {{K::Class, "Foo", 1, 4, none}, {K::Method, "go", 3, 3, "Foo"}, {K::Function, "after", 5, 5, none}}},
        {"c++: a macro with arguments, final, two macros, bases on the next line", Language::Cpp,
         "class EXPORT_MACRO(x) Z final {\n  void z() {}\n};\n"
         "struct ABSL_MUST_USE_RESULT ABSL_ATTRIBUTE_TRIVIAL_ABI S final\n    : Base {\n  void s() {}\n};\n",
         {{K::Class, "Z", 1, 3, none},
          {K::Method, "z", 2, 2, "Z"},
          {K::Struct, "S", 4, 7, none},
          {K::Method, "s", 6, 6, "S"}}},
        {"c++: nested in a namespace and in a class, in a template", Language::Cpp,
         "namespace testing {\nclass GTEST_API_ Outer {\n  class GTEST_API_ Inner {\n    void in() {}\n  };\n"
         "  void out() {}\n};\ntemplate <class T>\nclass GTEST_API_ Box {\n  T get() { return t; }\n};\n}\n",
         {{K::Class, "Outer", 2, 7, none},
          {K::Class, "Inner", 3, 5, none},
          {K::Method, "in", 4, 4, "Inner"},
          {K::Method, "out", 6, 6, "Outer"},
          {K::Class, "Box", 9, 11, none},
          {K::Method, "get", 10, 10, "Box"}}},
        {"c++: the grammar's own reading of __declspec", Language::Cpp,
         "class __declspec(dllexport) Y {\n  void y() {}\n};\n",
         {{K::Class, "Y", 1, 3, none}, {K::Method, "y", 2, 2, "Y"}}},
        {"c++: variables initialized with braces in a function body stay variables", Language::Cpp,
         "void f() {\n  struct RECT r {0, 0};\n  struct MSG m {};\n}\n", {{K::Function, "f", 1, 4, none}}},
        {"c++: a forward declaration and a lower-case word are left to the grammar", Language::Cpp,
         "class GTEST_API_ Gone;\nclass my_api Foo {\n  void a() {}\n};\n", {{K::Function, "a", 3, 3, none}}},
    };
    // Same two-level check as the shapes table: Full detail as listed, Outline detail with parents
    // cleared.
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placed_definitions(c.text, c.language), c.expected);
        std::vector<Placed> outline = c.expected;
        for (Placed& p : outline) p.parent.reset();
        EXPECT_EQ(placed_definitions(c.text, c.language, model::SymbolDetail::Outline), outline);
    }
    // The class's details read the original text, macro included, and its bases.
    EXPECT_EQ(definition("class GTEST_API_ Foo : public Bar {\n  void go() { helper(); }\n};\n", Language::Cpp,
                         K::Class, "Foo"),
              (Details{K::Class, "Foo", "class GTEST_API_ Foo : public Bar {", std::nullopt, std::nullopt, V::Public,
                       {}, "Bar", {}}));
}

// Only a struct, class or enum specifier with a body defines its type; one
// without (a parameter, a variable, a cast, a forward or friend declaration,
// an opaque enum) mentions it.
TEST(ParserCDefinitions, TypeMentionsAreNoDefinitions) {
    const std::optional<std::string> none;
    // Only specifiers with a body yield a Struct, Class or Enum, including one inside a typedef, a
    // variable declaration or a parameter list. In the last case the type follows the function g
    // whose parameter holds it, on the same line.
    const std::vector<ShapeCase> cases = {
        {"c: a struct parameter, an enum variable, a forward declaration, a typedef of a tag", Language::C,
         "int dtoa(struct dtoa_context *C, double d);\nenum color c;\nstruct X;\ntypedef struct X X_t;\n"
         "static int f(struct dtoa_context *C) { return (int) sizeof (struct X); }\n",
         {{K::Function, "f", 5, 5, none}}},
        {"c: definitions, also inside a typedef, a declaration and a parameter list", Language::C,
         "struct X { int a; };\nenum color { RED };\ntypedef struct node { struct node *next; } node_t;\n"
         "struct point { int x; } origin;\nvoid g(struct arg { int v; } a) {}\n",
         {{K::Struct, "X", 1, 1, none},
          {K::Enum, "color", 2, 2, none},
          {K::Struct, "node", 3, 3, none},
          {K::Struct, "point", 4, 4, none},
          {K::Function, "g", 5, 5, none},
          {K::Struct, "arg", 5, 5, none}}},
        {"c++: forward declarations, an elaborated parameter, an opaque enum, a friend", Language::Cpp,
         "class Foo;\nstruct Bar;\nenum class Mode : int;\nvoid use(class Foo* f, struct Bar& b);\n"
         "class Host {\n  friend class Foo;\n};\n",
         {{K::Class, "Host", 5, 7, none}}},
        {"c++: definitions with bases, a scoped enum, a template", Language::Cpp,
         "class Foo : public Base {};\nenum class Mode : int { A, B };\ntemplate <class T> struct Box { T v; };\n",
         {{K::Class, "Foo", 1, 1, none}, {K::Enum, "Mode", 2, 2, none}, {K::Struct, "Box", 3, 3, none}}},
    };
    // No row expects a parent, so the Outline result must equal the Full list unchanged.
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placed_definitions(c.text, c.language), c.expected);
        EXPECT_EQ(placed_definitions(c.text, c.language, model::SymbolDetail::Outline), c.expected);
    }
}

// A macro call with no semicolon before a statement makes the grammar read
// the statement's keyword as a name: `GET_NUMERIC_TYPE(prev)` then
// `if (prev != ll) {` is a function `if` whose body is the if's block. No
// definition named by a keyword of its language is a symbol, and the calls
// of its block are the calls of the function around it. The keywords of
// one language only, and words that are keywords only in places, stay names.
TEST(ParserCDefinitions, KeywordsReadAsNamesAreNoDefinitions) {
    const std::optional<std::string> none;
    // Extends a shape row with a function of the text and the calls its details must list, in
    // order.
    struct KeywordCase {
        const char* what;
        Language language;
        std::string text;
        std::vector<Placed> expected;
        const char* caller;  // a function of the text, and the calls it holds
        // Expected calls of caller, compared in order and in full.
        std::vector<std::string> calls;
    };
    // In the C rows, a macro call without a semicolon makes the grammar read if, else if, switch
    // or while as a function name. None of these appear as symbols, and their blocks' calls move
    // to the enclosing function. C++ keywords used as names in C stay symbols. In C++, operator
    // new and operator delete stay methods, as do final and override, which are keywords only in
    // places.
    const std::vector<KeywordCase> cases = {
        {"c: a macro call before an if block", Language::C,
         "static int setNumericType(int config, long long ll) {\n    return config;\n}\n\n"
         "static int numericConfigSet(int config, long long ll) {\n    GET_NUMERIC_TYPE(prev)\n"
         "    if (prev != ll) {\n        return setNumericType(config, ll);\n    }\n    return 0;\n}\n",
         {{K::Function, "setNumericType", 1, 3, none}, {K::Function, "numericConfigSet", 5, 11, none}},
         "numericConfigSet",
         {"setNumericType"}},
        {"c: else if after a block, twice", Language::C,
         "static sds get(int flags) {\n    char buf[8];\n    GET_NUMERIC_TYPE(value)\n"
         "    if (flags & 1) {\n        signed_text(buf, value);\n    }\n    else if (flags & 2) {\n"
         "        unsigned_text(buf, value);\n    } else if (flags & 4) {\n        octal_text(buf, value);\n"
         "    }\n    return sdsnew(buf);\n}\n",
         {{K::Function, "get", 1, 13, none}},
         "get",
         {"signed_text", "unsigned_text", "octal_text", "sdsnew"}},
        {"c: a macro before a switch and a while", Language::C,
         "static void destruct(int type, value *v)\n{\n  BEGIN_QUIET\n  switch (type)\n    {\n    case 4:\n"
         "      jv_free(v);\n      break;\n    }\n  END_QUIET\n}\nvoid loops(int n) {\n  LOCK(m)\n"
         "  while (n > 0) { step(n); n--; }\n}\n",
         {{K::Function, "destruct", 1, 11, none}, {K::Function, "loops", 12, 15, none}},
         "destruct",
         {"jv_free"}},
        {"c: the keywords of C++ name C functions", Language::C,
         "struct node *new(void) { return make(); }\nint class(int this) { return this; }\n",
         {{K::Function, "new", 1, 1, none}, {K::Function, "class", 2, 2, none}},
         "new",
         {"make"}},
        {"c++: operators and words that are keywords only in places", Language::Cpp,
         "struct P {\n  void* operator new(unsigned long n) { return grab(n); }\n"
         "  void operator delete(void* p) { drop(p); }\n  void final() {}\n  void override() {}\n};\n",
         {{K::Struct, "P", 1, 6, none},
          {K::Method, "operator new", 2, 2, "P"},
          {K::Method, "operator delete", 3, 3, "P"},
          {K::Method, "final", 4, 4, "P"},
          {K::Method, "override", 5, 5, "P"}},
         "operator new",
         {"grab"}},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placed_definitions(c.text, c.language), c.expected);
        std::vector<Placed> outline = c.expected;
        for (Placed& p : outline) p.parent.reset();
        EXPECT_EQ(placed_definitions(c.text, c.language, model::SymbolDetail::Outline), outline);
        // definitions returns the details of every definition in the text. The caller is looked up
        // by name and must exist; ASSERT stops the row before the iterator is dereferenced.
        const std::vector<Details> all = definitions(c.text, c.language);
        const auto caller = std::find_if(all.begin(), all.end(), [&](const Details& d) { return d.name == c.caller; });
        ASSERT_NE(caller, all.end());
        // For get, the calls of all three if blocks appear in source order, followed by sdsnew
        // from the return statement.
        EXPECT_EQ(caller->calls, c.calls);
    }
}

// The details of the new shapes are read as those of the plain one:
// signature before the body, the comment above, "static" as private, and the
// calls of the body, which now have a caller.
TEST(ParserCDefinitions, DetailsOfTheNewShapes) {
    EXPECT_EQ(definition("/* Copies S. */\nstatic char *\ncopy (const char *s)\n{\n  return xstrdup (s);\n}\n",
                         Language::C, K::Function, "copy"),
              (Details{K::Function, "copy", "static char * copy (const char *s)", "Copies S.", std::nullopt, V::Private,
                       {"xstrdup"}, std::nullopt, {}}));
    EXPECT_EQ(definition("struct R {};\n// Reads one.\nconst R* R::next(int n) const {\n  return step(n);\n}\n",
                         Language::Cpp, K::Method, "next"),
              (Details{K::Method, "next", "const R* R::next(int n) const", "Reads one.", "R", V::Public, {"step"},
                       std::nullopt, {}}));
    EXPECT_EQ(definition("class C {\n  static int& twice(int v) { return helper(v); }\n};\n", Language::Cpp,
                         K::Method, "twice"),
              (Details{K::Method, "twice", "static int& twice(int v)", std::nullopt, "C", V::Private, {"helper"},
                       std::nullopt, {}}));
}

// The symbols of the patterns that existed before the declarator pattern:
// the same query without that pattern, read as extraction reads a match.
std::vector<Placed> plain_pattern_symbols(std::string_view text, Language language) {
    // Copies the language's query text and removes the paragraph holding the declarator pattern.
    // The cut runs from the blank line before the pattern up to the blank line after it, so one
    // separator stays and the other patterns keep their order.
    std::string query_text(query_texts(language)->super);
    // The search text must match the query source exactly, indentation included; the test fails
    // when it is absent.
    const std::size_t from = query_text.find("(function_definition\n          declarator: (_) @declarator)");
    EXPECT_NE(from, std::string::npos);
    const std::size_t comment = query_text.rfind("\n\n", from);
    query_text.erase(comment, query_text.find("\n\n", from) - comment);
    // The reduced query is compiled against the same grammar extraction uses, and must compile for
    // the comparison to mean anything.
    auto query = compile_query(grammar_for(language), query_text);
    EXPECT_TRUE(query.ok());
    // Parses the text and runs the reduced query over the whole tree with a fresh cursor, released
    // by TsQueryCursorPtr.
    ParsedTree tree(std::string(text), language);
    TsQueryCursorPtr cursor(ts_query_cursor_new());
    ts_query_cursor_exec(cursor.get(), query.value()->query.get(), tree.root());
    std::vector<Placed> out;
    TSQueryMatch match;
    // Each match is read in capture order. The first Name capture gives the name, the first
    // Definition capture gives the kind, and the widest capture gives the lines. A match without
    // both a name and a kind is skipped.
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        const CompiledQuery& q = *query.value();
        std::optional<std::string> name;
        std::optional<model::SymbolKind> kind;
        TSNode widest = match.captures[0].node;
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            const TSNode node = capture.node;
            // Captures from the first import capture onward are not read for this match.
            if (q.capture_roles[capture.index] == CaptureRole::Import) break;
            if (!name && q.capture_roles[capture.index] == CaptureRole::Name) {
                name = tree.text().substr(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node));
            }
            if (!kind && q.capture_roles[capture.index] == CaptureRole::Definition) {
                kind = q.capture_kinds[capture.index];
            }
            // With >=, a later capture of equal width replaces an earlier one, so ties go to the
            // last capture.
            if (ts_node_end_byte(node) - ts_node_start_byte(node) >= ts_node_end_byte(widest) - ts_node_start_byte(widest)) {
                widest = node;
            }
        }
        if (!name || !kind) continue;
        // tree-sitter rows are zero-based; adding one matches Symbol's one-based lines. No parent
        // is set, because these patterns never produce one.
        out.push_back({*kind, *name, ts_node_start_point(widest).row + 1, ts_node_end_point(widest).row + 1, std::nullopt});
    }
    return out;
}

// Every symbol that the plain patterns find is found as before, in the same
// order; the declarator pattern only adds symbols.
TEST(ParserCDefinitions, SymbolsOfThePlainPatternsAreUnchanged) {
    // One text to check, with the language to parse it as.
    struct Text {
        Language language;
        std::string text;
        // Whether the text holds shapes only the declarator pattern finds; decides between a
        // strict gain and an equal count below.
        bool has_new_shapes = true;
    };
    // The sample fixtures hold no new shapes, so their symbol count must stay the same.
    std::vector<Text> texts = {
        {Language::C, read_details_fixture("../parser/sample.c"), false},
        {Language::Cpp, read_details_fixture("../parser/sample.cc"), false},
    };
    // Every shape of the table above, in one file per language.
    std::string c_mix, cpp_mix;
    // The same parts go into both mixes, so the C++ mix also checks these shapes under the C++
    // grammar.
    for (const char* part : {"int add(int a) { return a; }\n", "char *dup(void) { return 0; }\n",
                             "static int **two(void) { return 0; }\n", "int (paren)(int c) { return c; }\n",
                             "struct s { int x; };\n", "void (*handler(int s))(int) { return 0; }\n",
                             "enum e { A };\n", "int UNDEF(m)(int n) { return n; }\n"}) {
        c_mix += part;
        cpp_mix += part;
    }
    // C++-only shapes are appended to the C++ mix: class-body members, qualified definitions, a
    // specialization, a template's out-of-class method and free operators.
    cpp_mix +=
        "class K {\n  K() {}\n  ~K() {}\n  int get() const { return v; }\n  friend bool operator<(K, K) { return 0; }\n"
        "  template <class T> void each(T t) {}\n};\nvoid K::put(int v) {}\nK::K(int) {}\nint ns::f() { return 0; }\n"
        "template <> void f<int>() {}\ntemplate <class T> void Box<T>::put(T v) {}\nbool operator==(K, K) { return 1; }\n";
    texts.push_back({Language::C, c_mix});
    texts.push_back({Language::Cpp, cpp_mix});
    // The same texts with CRLF line ends.
    for (std::size_t i = 0, n = texts.size(); i < n; ++i) {
        std::string crlf;
        // Each \n becomes \r\n; every other byte is copied unchanged.
        for (char ch : texts[i].text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        texts.push_back({texts[i].language, crlf, texts[i].has_new_shapes});
    }
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        const std::vector<Placed> before = plain_pattern_symbols(t.text, t.language);
        // If the plain patterns found nothing, the subsequence check would pass trivially, so the
        // case stops here.
        ASSERT_FALSE(before.empty());
        std::vector<Placed> now = placed_definitions(t.text, t.language);
        for (Placed& p : now) p.parent.reset();  // the plain patterns never yield a method
        // `before` is a subsequence of `now`, and whatever else `now` holds is new.
        std::size_t next = 0;
        // Greedy walk: each element of now that equals the next element of before advances next.
        // For example, before [a, b] and now [a, x, b] end with next at 2, a full match.
        for (const Placed& p : now) {
            if (next < before.size() && p == before[next]) ++next;
        }
        // On failure, the message names the first element of before that was not found in order.
        EXPECT_EQ(next, before.size()) << "first symbol lost or changed: "
                                       << (next < before.size() ? before[next] : Placed{});
        // Texts with new shapes must gain at least one symbol; the fixtures must keep exactly the
        // count the plain patterns give.
        if (t.has_new_shapes) EXPECT_GT(now.size(), before.size());
        else EXPECT_EQ(now.size(), before.size());
    }
}

}  // namespace
}  // namespace tarvelline::parser::details_test

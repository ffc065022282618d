// Callee names: which nodes are calls, how the name is taken, built-ins left out,
// each name once in first-seen order.
#include <gtest/gtest.h>

#include "parser/definition_details.hpp"
#include "parser/details/builtin_callees.hpp"
#include "parser_details_support.hpp"
#include "small_stack.hpp"

namespace tarvelline::parser::details_test {
namespace {

using Names = std::vector<std::string>;

// One row of a call table: the source text and its language, plus the kind and name handed to
// definition() to choose the definition whose calls are compared.
struct CallCase {
    // Label shown by SCOPED_TRACE, so a failing row can be told apart in the test output.
    const char* what;
    Language language;
    std::string text;
    model::SymbolKind kind;
    std::string name;
    // Expected callee names in order of first appearance; an empty list means the definition
    // records no calls at all.
    Names calls;
};

// Each row pins one rule of callee naming. db.store.save() yields only "save", the last part of
// the chain. In obj.first().second() the outer call second(...) is met before first() inside its
// callee, so "second" is listed first. Rust keeps a path such as "Vec::new" whole and gives a
// macro a trailing "!", while println!, vec! and x.unwrap() are left out, and None::<i32> is no
// call at all.
TEST(ParserDetailsCalls, Rules) {
    const std::vector<CallCase> cases = {
        {"python attribute calls name their last part", Language::Python,
         "def f():\n    self.save()\n    db.store.save()\n", K::Function, "f", {"save"}},
        {"python built-ins", Language::Python, "def f(x):\n    print(x)\n    len(x)\n", K::Function, "f", {}},
        {"python repeated call listed once", Language::Python,
         "def f():\n    g()\n    g()\n    g()\n    g()\n    g()\n", K::Function, "f", {"g"}},
        {"python default value found by the whole-node walk", Language::Python, "def f(x=make()):\n    pass\n",
         K::Function, "f", {"make"}},
        {"python default value ignored when the body has calls", Language::Python,
         "def f(x=make()):\n    run()\n", K::Function, "f", {"run"}},
        {"python chained calls, outer first", Language::Python, "def f():\n    obj.first().second()\n",
         K::Function, "f", {"second", "first"}},
        {"python nested function and lambda belong to the outer one", Language::Python,
         "def f():\n    def g():\n        inner()\n    h = lambda: deeper()\n", K::Function, "f",
         {"inner", "deeper"}},
        {"python subscript callee gives no name", Language::Python, "def f():\n    table[0]()\n", K::Function, "f",
         {}},
        {"rust paths, macros and constructors", Language::Rust,
         "fn f() {\n    Vec::new();\n    x.unwrap();\n    Some(v);\n    println!(\"a\");\n    vec![1];\n"
         "    log_event!(x);\n    obj.run();\n    None::<i32>;\n}\n",
         K::Function, "f", {"Vec::new", "Some", "log_event!", "run"}},
        {"rust calls with a turbofish, plain, qualified and of a method", Language::Rust,
         "fn f() {\n    raw::vtable::<T, S>(p);\n    helper::<u8>();\n    x.parse_as::<u8>();\n"
         "    Vec::<u8>::with_capacity(1);\n}\n",
         K::Function, "f", {"raw::vtable", "helper", "parse_as", "Vec::<u8>::with_capacity"}},
        {"go", Language::Go, "package p\nfunc f() {\n\tfmt.Println(x)\n\ts.Push(v)\n\tmake([]int, 1)\n\tlen(x)\n}\n",
         K::Function, "f", {"Push"}},
        {"java", Language::Java, "class A {\n  void f() {\n    list.add(x);\n    repo.save(x);\n  }\n}\n", K::Method,
         "f", {"save"}},
        {"c# needs a direct identifier child", Language::CSharp, "class A {\n  void F() {\n    Foo();\n    obj.Bar();\n  }\n}\n",
         K::Method, "F", {"Foo"}},
        {"javascript", Language::JavaScript, "function f() {\n  console.log(x);\n  api.fetchUser(id);\n}\n",
         K::Function, "f", {"fetchUser"}},
        {"javascript arrow constant walks the whole declaration", Language::JavaScript,
         "const f = (a) => g(a);\n", K::Function, "f", {"g"}},
        {"typescript exported arrow", Language::TypeScript, "export const f = () => run();\n", K::Function, "f",
         {"run"}},
        {"ruby", Language::Ruby, "def f\n  puts x\n  user.save\nend\n", K::Function, "f", {"save"}},
        {"bash records every command", Language::Bash, "f() {\n  echo hi\n  cd /tmp\n  echo again\n}\n",
         K::Function, "f", {"echo", "cd"}},
        {"php call nodes are no listed call types", Language::PHP,
         "<?php\nfunction f() { g(); $o->m(); A::s(); }\n", K::Function, "f", {}},
        {"c and c++", Language::Cpp, "void f() {\n  printf(\"x\");\n  obj.draw();\n  p->free_all();\n}\n",
         K::Function, "f", {"draw", "free_all"}},
        {"lua", Language::Lua, "function f()\n  print(1)\n  helper()\nend\n", K::Function, "f",
         {"print", "helper"}},
        {"r", Language::R, "f <- function(x) {\n  sum(x)\n}\n", K::Function, "f", {"sum"}},
        {"kotlin", Language::Kotlin, "fun f() {\n  g(1)\n  println(2)\n  a.b()\n}\n", K::Function, "f", {"g"}},
        {"rust macro name with space before the bang", Language::Rust,
         "fn f() {\n    spaced !(1);\n    tight!(2);\n    println !(\"a\");\n    spaced!(3);\n}\n", K::Function, "f",
         {"spaced!", "tight!"}},
    };
    // Every row runs even after one fails, and EXPECT_EQ compares whole vectors, so a wrong order,
    // a duplicate or a missing name each make a row fail.
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the calls field of the chosen definition is checked here; the other detail fields
        // are covered by the fixture tests.
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).calls, c.calls);
    }
}

// A macro's arguments are unparsed tokens: the calls written there are read
// from them as a call node gives its callee, nested groups and macros
// included, in the order they are written.
TEST(ParserDetailsCalls, CallsInsideRustMacroArguments) {
    // Each expected list starts with the outer macro's own name when it is no built-in, then the
    // calls read from its tokens. "m!" holding only declarations, attributes, fields and bare
    // paths adds nothing more, and the body of a macro_rules! definition adds nothing to f, which
    // records only "m!".
    const std::vector<CallCase> cases = {
        {"ready! around a method chain", Language::Rust, "fn f() {\n    ready!(self.as_mut().flush_buf(cx))?;\n}\n",
         K::Function, "f", {"ready!", "as_mut", "flush_buf"}},
        {"assert_eq! and a nested macro, built-ins left out", Language::Rust,
         "fn f() {\n    assert_eq!(parse(x), 1);\n    println!(\"{}\", assert_ne!(parse(2), Self::k(3)));\n"
         "    vec![g(h(1))];\n}\n",
         K::Function, "f", {"parse", "Self::k", "g", "h"}},
        {"paths, turbofish and receivers in a list of arguments", Language::Rust,
         "fn f() {\n    try_join!(a(), crate::b::c(), W::new::<u8>(), x.y.z(1), Vec::<u8>::with(2), "
         "v.collect::<Vec<(u8, u16)>>());\n}\n",
         K::Function, "f", {"try_join!", "a", "crate::b::c", "W::new", "z", "Vec::<u8>::with"}},
        {"names declared, a nested macro's name, attributes, fields and paths without a group", Language::Rust,
         "fn f() {\n    m!(#[cfg(feature(x))] fn decl(a: u8) {} struct Tup(u8); inner!(y); x.field; a::b; "
         "Type::CONST);\n}\n",
         K::Function, "f", {"m!"}},
        {"a closure and a group that is no parenthesis", Language::Rust,
         "fn f() {\n    m!(xs.iter().map(|v| parse(*v)), idx[0], g {1});\n}\n", K::Function, "f",
         {"m!", "parse"}},
        {"a macro's own definition records nothing", Language::Rust,
         "macro_rules! m { ($x:expr) => { helper($x) }; }\nfn f() { m!(1); }\n", K::Function, "f", {"m!"}},
    };
    // Same comparison as the rule table, so the order of names read from macro tokens is checked
    // exactly.
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).calls, c.calls);
    }
}

// The call walk passes over subtrees too small to hold a call: calls in the
// tightest places (a bare call statement, a call as the only argument, a
// call as a callee, a tagged template) are still found.
TEST(ParserDetailsCalls, SmallestCallsInTheTightestPlacesAreFound) {
    // Each snippet puts the smallest possible call where a walk that skips small subtrees could
    // miss it. In "d()()" the name "d" comes from the inner call serving as callee, and a
    // JavaScript tagged template such as t`x` counts as a call of "t".
    const std::vector<CallCase> cases = {
        {"python", Language::Python, "def f():\n    a()\n    b(c())\n    d()()\n    x = e()\n    [g()]\n", K::Function,
         "f", {"a", "b", "c", "d", "e", "g"}},
        {"python body of one call", Language::Python, "def f(): a()\n", K::Function, "f", {"a"}},
        {"javascript", Language::JavaScript, "function f() {\n  a()\n  b(c())\n  t`x`\n  u(v`y`)\n}\n", K::Function, "f",
         {"a", "b", "c", "t", "u", "v"}},
        {"typescript", Language::TypeScript, "function f() { a(b()) }\n", K::Function, "f", {"a", "b"}},
        {"rust", Language::Rust, "fn f() { a(); b(c()); m!(); n!(k()); }\n", K::Function, "f",
         {"a", "b", "c", "m!", "n!", "k"}},
        {"go", Language::Go, "package p\nfunc f() { a(); b(c()) }\n", K::Function, "f", {"a", "b", "c"}},
        {"java", Language::Java, "class A { void f() { a(); b(c()); } }\n", K::Method, "f", {"a", "b", "c"}},
        {"c", Language::C, "void f() { a(); b(c()); }\n", K::Function, "f", {"a", "b", "c"}},
        {"c++", Language::Cpp, "void f() { a(); b(c()); }\n", K::Function, "f", {"a", "b", "c"}},
        {"ruby call without arguments", Language::Ruby, "def f\n  a.b\nend\n", K::Function, "f", {"b"}},
        {"bash one-word command", Language::Bash, "f() {\n  ls\n}\n", K::Function, "f", {"ls"}},
    };
    // A missing name here means a subtree holding a call was skipped.
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(definition(c.text, c.language, c.kind, c.name).calls, c.calls);
    }
}

// The built-in tables as listed, case included.
TEST(ParserDetailsCalls, BuiltinTables) {
    using details::is_builtin_callee;
    // The tables match by exact case: Rust's lowercase "some" is listed, so the constructor "Some"
    // is kept as a callee in the rows above.
    EXPECT_TRUE(is_builtin_callee(Language::Rust, "some"));
    EXPECT_FALSE(is_builtin_callee(Language::Rust, "Some"));
    // Rust macro entries carry the bang, so "println" without it is not listed.
    EXPECT_TRUE(is_builtin_callee(Language::Rust, "println!"));
    EXPECT_FALSE(is_builtin_callee(Language::Rust, "println"));
    EXPECT_TRUE(is_builtin_callee(Language::TypeScript, "setTimeout"));
    EXPECT_TRUE(is_builtin_callee(Language::Cpp, "strlen"));
    // C's table holds "cout" too.
    EXPECT_TRUE(is_builtin_callee(Language::C, "cout"));
    EXPECT_TRUE(is_builtin_callee(Language::Ruby, "include?"));
    // C# entries keep their capitals, so "getHashCode" does not match "GetHashCode".
    EXPECT_TRUE(is_builtin_callee(Language::CSharp, "GetHashCode"));
    EXPECT_FALSE(is_builtin_callee(Language::CSharp, "getHashCode"));
    EXPECT_TRUE(is_builtin_callee(Language::Scala, "foldRight"));
    // Bash and Lua have no entry for echo or print, which is why those names appear in the call
    // lists above.
    EXPECT_FALSE(is_builtin_callee(Language::Bash, "echo"));
    EXPECT_FALSE(is_builtin_callee(Language::Lua, "print"));
    // An empty name is never reported as a built-in.
    EXPECT_FALSE(is_builtin_callee(Language::Python, ""));
}

// Three rounds of the same 100 distinct calls make 300 call lines. Only round 0 fills expected, so
// the result must be call_0 through call_99, each once and in order.
TEST(ParserDetailsCalls, ManyDistinctNamesStayInFirstSeenOrderOnce) {
    std::string text = "def f():\n";
    Names expected;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) {
            text += "    call_" + std::to_string(i) + "()\n";
            if (round == 0) expected.push_back("call_" + std::to_string(i));
        }
    }
    // Every repeat after the first round must be dropped, and no later line may reorder the list.
    EXPECT_EQ(definition(text, Language::Python, K::Function, "f").calls, expected);
}

// Deeply nested calls are walked with the cursor's heap stack, not recursion.
TEST(ParserDetailsCalls, DeepNestingDoesNotExhaustTheStack) {
    // 20000 levels: the Python text nests "a(" that deep inside one return, and the JavaScript
    // text chains that many arrows before g(x).
    const std::size_t depth = 20000;
    std::string text = "def f():\n    return ";
    for (std::size_t i = 0; i < depth; ++i) text += "a(";
    text += std::string(depth, ')') + "\n";
    std::string arrows = "const f = ";
    for (std::size_t i = 0; i < depth; ++i) arrows += "x => ";
    arrows += "g(x);\n";
    Names python_calls, js_calls;
    // The parses run inside run_with_small_stack. Results are copied out only when a parse
    // succeeds and returns at least one symbol, so a failed parse leaves its vector empty and the
    // expectations below fail instead of reading front() of an empty list.
    run_with_small_stack([&] {
        SymbolParser parser;
        auto python = parser.parse_symbols(text, Language::Python);
        if (python.ok() && !python.value().empty()) python_calls = python.value().front().calls;
        auto js = parser.parse_symbols(arrows, Language::JavaScript);
        if (js.ok() && !js.value().empty()) js_calls = js.value().front().calls;
    });
    // All 20000 nested calls share the name "a", so only one entry remains; the arrows' only call
    // is g.
    EXPECT_EQ(python_calls, Names{"a"});
    EXPECT_EQ(js_calls, Names{"g"});
}

}  // namespace
}  // namespace tarvelline::parser::details_test

// Call edges that a caller's view of the names limits: a built-in name links
// only to a definition the caller can see, a function nested in another
// function only to calls from within it, and a C caller never to a C++
// namespace or class, save to a function with C linkage. Each case names the
// edge the looser rules used to add.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "index/builder/core.hpp"
#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

void write_repository(const TempDir& repo) {
    // Python: a set() nested in a test, one of the caller's own file, a
    // built-in name imported by name, and one of a module imported whole.
    repo.write("tests/test_cli.py", "def test_values():\n    def set(key):\n        pass\n    set(1)\n");
    repo.write("app.py", "def run():\n    set(1)\n");
    repo.write("own.py", "def sorted(x):\n    pass\n\ndef use():\n    sorted(2)\n");
    repo.write("store.py", "def open(p):\n    pass\n");
    repo.write("reader.py", "from store import open\n\ndef read():\n    open(1)\n");
    repo.write("util.py", "def format(k):\n    pass\n");
    repo.write("cfg.py", "import util\n\ndef configure():\n    util.format(1)\n");
    repo.write("nest.py",
               "def outer():\n    def helper():\n        pass\n    helper()\n\ndef other():\n    helper()\n");
    // C and C++: printf of a formatting library's namespace, a C++ namespace
    // and a global C++ function called from C, and a C file's own printf.
    repo.write("fmt/printf.cc", "namespace fmt {\nint printf(const char* f) { return 0; }\n}\n");
    repo.write("c/main.c", "#include <stdio.h>\nint main(void) { printf(\"x\"); return 0; }\n");
    repo.write("cc/helper.cc", "#include <cstdio>\nvoid log_line() { printf(\"y\"); }\n");
    repo.write("cc/ns.cc", "namespace util {\nvoid flush_all() {}\n}\nvoid reset_all() {}\n");
    repo.write("c/use.c", "void go(void) { flush_all(); reset_all(); }\n");
    repo.write("c/own.c", "int printf(const char* f) { return 0; }\nvoid say(void) { printf(\"z\"); }\n");
    // C and C++: functions of a C++ namespace with C linkage (extern "C" on
    // the definition, an extern "C" block), beside an ordinary one, a static
    // one of the block and a member of a class in it.
    repo.write("cc/expression.cc",
               "namespace gold {\nextern \"C\" Expression*\nscript_exp_integer(uint64_t val)\n{\n  return 0;\n}\n"
               "extern \"C\" {\nint script_exp_string(const char* s) { return 0; }\n"
               "static int get_input_section_count(int h) { return h; }\n"
               "struct Lexer {\n  int token() { return 0; }\n};\n}\n"
               "int script_exp_binary(int op) { return op; }\n}\n");
    repo.write("c/yyscript.c", "void yyparse(void) {\n  script_exp_integer(1);\n  script_exp_string(\"a\");\n"
                               "  script_exp_binary(2);\n  get_input_section_count(3);\n  token();\n}\n");
    // Java: Object's own getClass() beside a utility's static getClass(...),
    // and a class that defines one of its own.
    repo.write("java/ClassUtils.java",
               "class ClassUtils {\n  static Class<?> getClass(ClassLoader l, String n) { return null; }\n}\n");
    repo.write("java/Widget.java", "class Widget {\n  String name() { return getClass().getName(); }\n}\n");
    repo.write("java/Node.java", "class Node {\n  Object getClass(int x) { return null; }\n"
                                 "  void show() { getClass(1); }\n}\n");
    // Java: an inner class's method calls its outer class's own size().
    repo.write("java/Outer.java", "class Outer {\n  int size() { return 0; }\n  class Itr {\n"
                                  "    boolean hasNext() {\n      return size() > 0;\n    }\n  }\n}\n");
    // Java: a class inherits its base's size(), not its base's private isEmpty().
    repo.write("java/Base.java", "class Base {\n  int size() { return 1; }\n"
                                 "  private boolean isEmpty() { return true; }\n}\n");
    repo.write("java/Derived.java", "class Derived extends Base<String> implements Sized {\n  void f() {\n"
                                    "    size();\n    isEmpty();\n  }\n}\n");
    // Rust: iter imported from outside the repository, a function nested in a
    // benchmark, a Self:: path, and a method called inside ready!.
    repo.write("rs/Cargo.toml", "[package]\nname = \"rs\"\n");
    repo.write("rs/src/lib.rs", "use futures::stream::iter;\npub fn stream_all() {\n    iter(vec![1]);\n}\n");
    repo.write("rs/benches/bench.rs", "fn bench_iter() {\n    fn iter(x: u32) {}\n    iter(1);\n}\n");
    repo.write("rs/src/list.rs", "pub struct List;\nimpl List {\n    pub fn iter(&self) {}\n"
                                 "    pub fn walk(&self) {\n        Self::iter(self);\n    }\n}\n");
    repo.write("rs/src/io.rs", "struct W;\nimpl W {\n    fn flush_buf(&mut self) {}\n"
                               "    fn poll_flush(&mut self) {\n        ready!(self.flush_buf(cx))?;\n    }\n}\n");
    // TypeScript: an aliased import, a name from an outside package, another
    // package's parse and warn, and a warn imported from the file defining it.
    repo.write("ts/compiler/src/parser.ts", "export function baseParse(s: string) {}\n");
    repo.write("ts/other/src/parse.ts", "export function parse(s: string) {}\nexport function warn(m: string) {}\n");
    repo.write("ts/compiler/test/parse.spec.ts",
               "import { baseParse as parse } from '../src/parser'\nimport { warn } from '@vue/shared'\n"
               "function check(t: string) {\n  parse(t)\n  warn(t)\n}\n");
    repo.write("ts/lib/log.ts", "export function warn(m: string) {}\n");
    repo.write("ts/lib/use.ts", "import { warn } from './log'\nfunction note() {\n  warn('x')\n}\n");
    // Built-in names imported under them from things of other names, one
    // defined elsewhere under another name, a default import, and a
    // TypeScript name the file imports nothing under.
    repo.write("fmtlib.py", "def render(x):\n    pass\n\ndef draw(x):\n    pass\n");
    repo.write("shows.py", "def one():\n    from fmtlib import render as format\n    format(1)\n\n"
                           "def two():\n    from fmtlib import draw as format\n    format(2)\n");
    repo.write("show.py", "from fmtlib import render as format\n\ndef show():\n    format(1)\n");
    repo.write("fallback.py", "try:\n    from fastfmt import render as format\nexcept ImportError:\n"
                              "    def format(x):\n        pass\n\ndef show():\n    format(1)\n");
    repo.write("js/paths.js", "function pathJoin(a) {}\nmodule.exports = { pathJoin };\n");
    repo.write("js/route.js", "const { pathJoin: join } = require('./paths');\nfunction route(p) {\n  join(p);\n}\n");
    repo.write("js/map.js", "export default function map(o, f) {}\n");
    repo.write("js/each.js", "import map from './map.js';\nfunction each(o) {\n  map(o, 1);\n}\n");
    repo.write("ts/lib/quiet.ts", "import { note } from './log'\nfunction hush() {\n  warn('x')\n}\n");
    repo.write("rs/src/stream.rs", "pub fn make_iter(v: Vec<u32>) {}\n");
    repo.write("rs/src/walk.rs", "use crate::stream::make_iter as iter;\npub fn walk_all() {\n    iter(vec![1]);\n}\n");
    // JavaScript: an ES class's method and an object's method shorthand.
    repo.write("js/shapes.js", "class Shape {\n  area() { return 0; }\n}\nconst api = {\n  h() {}\n};\n"
                               "function draw(s) {\n  s.area();\n  api.h();\n}\n");
    // JavaScript, minified: a function that begins on another's last line is not nested in it.
    repo.write("js/min.js", "function q(){\nreturn 1}function b(n){return n}\nfunction c(){return b(1)}\n");
    // JavaScript: a function assigned inside one method to a variable of the
    // closure around it, called from a sibling method; a local one is not.
    repo.write("js/xhr.js", "function transport(o) {\n  var callback;\n  return {\n    send: function() {\n"
                            "      callback = function(type) {\n        return type;\n      };\n"
                            "      function local() {\n        return 1;\n      }\n    },\n"
                            "    abort: function() {\n      callback();\n      local();\n    }\n  };\n}\n");
    // JavaScript: a parameter named like another function's local one, and
    // like an object's property in another file: neither stands for it.
    repo.write("js/serialize.js", "function param(a) {\n  var add = function(k) {\n    return k;\n  };\n}\n"
                                  "function build(prefix, add) {\n  add(prefix);\n}\n");
    repo.write("js/traversing.js", "var api = {\n  add: function(s) {\n    return s;\n  }\n};\n");
    // Rust: two helpers of one name, each nested in its own function.
    repo.write("rs/src/time.rs", "fn duration() {\n    fn check(s: u64) {\n        s;\n    }\n    check(1);\n}\n"
                                 "fn system_time() {\n    fn check(s: u64) {\n        s;\n    }\n    check(2);\n}\n");
    // Go: a built-in name defined by the caller's package, seen from another.
    repo.write("go/a.go", "package p\n\nfunc copy(x int) {}\n");
    repo.write("go/b.go", "package p\n\nfunc use() {\n\tcopy(1)\n}\n");
    repo.write("go/sub/c.go", "package sub\n\nfunc other() {\n\tcopy(2)\n}\n");
}

struct ScopeCase {
    const char* what;
    const char* path;
    const char* caller;
    CallTargets expected;
    const char* wrong;  // the edge the looser rules added, or empty
};

// Each case's callees are the ones expected, never the wrong one.
void expect_cases(const BuiltIndex& b, std::span<const ScopeCase> cases) {
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CallTargets got = callees(b, c.path, c.caller);
        EXPECT_EQ(got, c.expected);
        if (*c.wrong != '\0') {
            EXPECT_EQ(got.count(c.wrong), 0u);
        }
    }
}

TEST(IndexCallScopeRules, CallsReachOnlyWhatTheCallerSees) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const ScopeCase cases[] = {
        {"Python set() in another module, nested in a test", "app.py", "run", {}, "tests/test_cli.py:set"},
        {"Python set() inside the test that nests it", "tests/test_cli.py", "test_values",
         {"tests/test_cli.py:set"}, ""},
        {"Python built-in name of the caller's own file", "own.py", "use", {"own.py:sorted"}, ""},
        {"Python built-in name imported by name", "reader.py", "read", {"store.py:open"}, ""},
        {"Python built-in name on an imported module", "cfg.py", "configure", {"util.py:format"}, ""},
        {"Python nested function called from outside its function", "nest.py", "other", {}, "nest.py:helper"},
        {"Python nested function called from its function", "nest.py", "outer", {"nest.py:helper"}, ""},
        {"C printf, a C++ namespace's printf", "c/main.c", "main", {}, "fmt/printf.cc:printf"},
        {"C++ printf, another file's namespace printf", "cc/helper.cc", "log_line", {}, "fmt/printf.cc:printf"},
        {"C call to a C++ namespace's function; a global one links", "c/use.c", "go", {"cc/ns.cc:reset_all"},
         "cc/ns.cc:flush_all"},
        {"C printf of the caller's own file", "c/own.c", "say", {"c/own.c:printf"}, ""},
        {"C calls to a C++ namespace's functions with C linkage; not its others", "c/yyscript.c", "yyparse",
         {"cc/expression.cc:script_exp_integer", "cc/expression.cc:script_exp_string"},
         "cc/expression.cc:script_exp_binary"},
        {"Java getClass(), a utility class's static getClass", "java/Widget.java", "name", {},
         "java/ClassUtils.java:getClass"},
        {"Java getClass of the caller's own class", "java/Node.java", "show", {"java/Node.java:getClass"}, ""},
        {"Java built-in name of the class around an inner class", "java/Outer.java", "hasNext",
         {"java/Outer.java:size"}, ""},
        {"Java built-in names of the class a class extends, not its private one", "java/Derived.java", "f",
         {"java/Base.java:size"}, ""},
        {"Rust iter imported from outside, a function nested in a benchmark", "rs/src/lib.rs", "stream_all", {},
         "rs/benches/bench.rs:iter"},
        {"Rust nested iter inside its benchmark", "rs/benches/bench.rs", "bench_iter", {"rs/benches/bench.rs:iter"},
         ""},
        {"Rust Self:: path", "rs/src/list.rs", "walk", {"rs/src/list.rs:iter"}, ""},
        {"Rust method inside ready!", "rs/src/io.rs", "poll_flush", {"rs/src/io.rs:flush_buf"}, ""},
        {"TypeScript aliased and outside imports, another package's parse and warn", "ts/compiler/test/parse.spec.ts",
         "check", {"ts/compiler/src/parser.ts:baseParse"}, "ts/other/src/parse.ts:parse"},
        {"TypeScript warn imported from the file defining it, not another package's", "ts/lib/use.ts", "note",
         {"ts/lib/log.ts:warn"}, "ts/other/src/parse.ts:warn"},
        {"TypeScript warn of a file imported for another name", "ts/lib/quiet.ts", "hush", {}, "ts/lib/log.ts:warn"},
        {"JavaScript built-in name destructured from a require under another", "js/route.js", "route",
         {"js/paths.js:pathJoin"}, ""},
        {"JavaScript built-in name of a default import", "js/each.js", "each", {"js/map.js:map"}, ""},
        {"Python built-in name imported under it from another name", "show.py", "show", {"fmtlib.py:render"},
         "util.py:format"},
        {"Python alias imported inside the caller, not inside another function", "shows.py", "two",
         {"fmtlib.py:draw"}, "fmtlib.py:render"},
        {"Python alias from outside beside a definition of the name in the file", "fallback.py", "show",
         {"fallback.py:format"}, ""},
        {"Rust built-in name a use renames another to", "rs/src/walk.rs", "walk_all", {"rs/src/stream.rs:make_iter"},
         "rs/benches/bench.rs:iter"},
        {"JavaScript ES class method and method shorthand", "js/shapes.js", "draw",
         {"js/shapes.js:area", "js/shapes.js:h"}, ""},
        {"JavaScript function sharing a line with the end of another", "js/min.js", "c", {"js/min.js:b"}, ""},
        {"JavaScript function assigned to a closure's variable, and a local one", "js/xhr.js", "abort",
         {"js/xhr.js:callback"}, "js/xhr.js:local"},
        {"JavaScript name of another function's local: no other file's symbol instead", "js/serialize.js", "build",
         {}, "js/serialize.js:add"},
        {"Go built-in name of the caller's package", "go/b.go", "use", {"go/a.go:copy"}, ""},
        {"Go built-in name of another package", "go/sub/c.go", "other", {}, "go/a.go:copy"},
    };
    expect_cases(b, cases);
}

// A bare call of any name an import binds to a thing of another name stands
// for that thing: in the file the import resolves to, else (the file passes
// it on) any of its name; never another definition of the name called, and
// nothing for an import from outside the repository.
TEST(IndexCallScopeRules, AnImportAliasStandsForTheNameItImports) {
    TempDir repo;
    repo.write("ts/factory.ts", "export function createParser() {}\n");
    repo.write("ts/other/make.ts", "export function make() {}\nexport function helper() {}\n");
    repo.write("ts/use.ts", "import { createParser as make } from './factory'\nfunction build() {\n  make()\n}\n");
    repo.write("ts/impl/helper.ts", "export function helper() {}\n");
    repo.write("ts/impl/index.ts", "export { helper } from './helper'\n");
    repo.write("ts/pass.ts", "import { helper as h } from './impl/index'\nfunction go() {\n  h()\n}\n");
    repo.write("js/nodes/TextureNode.js", "import { nodeProxy } from './proxy.js';\nexport const texture = nodeProxy(1);\n");
    repo.write("js/nodes/proxy.js", "export function nodeProxy(t) {}\n");
    repo.write("js/nodes/MipNode.js", "class MipNode {\n  get texture() {\n    return 1;\n  }\n}\n");
    repo.write("js/nodes/legacy.js", "function texture(t) {}\n");
    repo.write("js/cube.js", "import { texture as tslTexture } from './nodes/TextureNode.js';\n"
                             "function fromTexture(t) {\n  tslTexture(t);\n}\n");
    repo.write("store.py", "def open_db(p):\n    pass\n");
    repo.write("net.py", "def connect(p):\n    pass\n\ndef arr(x):\n    pass\n");
    repo.write("app.py", "from store import open_db as connect\nfrom numpy import array as arr\n\n"
                         "def main():\n    connect(1)\n    arr(2)\n");
    repo.write("testing.py", "class Client:\n    pass\n\nclass Runner:\n    pass\n");
    repo.write("factory.py", "def client():\n    from testing import Client as cls\n    return cls()\n\n"
                             "def runner():\n    from testing import Runner as cls\n    return cls()\n");
    repo.write("Cargo.toml", "[package]\nname = \"rs\"\n");
    repo.write("src/stream.rs", "pub fn make_stream() {}\n");
    repo.write("src/build.rs", "pub fn build() {}\n");
    repo.write("src/run.rs", "use crate::stream::make_stream as build;\npub fn run() {\n    build();\n}\n");
    const BuiltIndex b = build_fixture_index(repo);
    const ScopeCase cases[] = {
        {"TypeScript aliased import", "ts/use.ts", "build", {"ts/factory.ts:createParser"}, "ts/other/make.ts:make"},
        {"TypeScript aliased import a file passes on", "ts/pass.ts", "go", {"ts/impl/helper.ts:helper"}, ""},
        {"JavaScript aliased import of a name its file holds as no symbol", "js/cube.js", "fromTexture", {},
         "js/nodes/legacy.js:texture"},
        {"Python from import as, and one from outside", "app.py", "main", {"store.py:open_db"}, "net.py:connect"},
        {"Python class imported under one name by two functions", "factory.py", "runner", {"testing.py:Runner"},
         "testing.py:Client"},
        {"Rust use as", "src/run.rs", "run", {"src/stream.rs:make_stream"}, "src/build.rs:build"},
    };
    expect_cases(b, cases);
}

// C and C++ nest no functions: a span that holds the definitions after it
// comes from a misparse (a macro in a string concatenation carries a function
// over the rest of its file), and those definitions stay the file's own, for
// callers before the stretched function, after it and in other files.
TEST(IndexCallScopeRules, CAndCppFunctionsAfterAStretchedOneStayInReach) {
    TempDir repo;
    const char* const stretching_switch =
        "  switch (ls->t.token) {\n    case '=': fornum(ls, line); break;\n"
        "    default: luaX_syntaxerror(ls, LUA_QL(\"=\") \" or \" LUA_QL(\"in\") \" expected\");\n  }\n"
        "  check_match(ls, line);\n";
    repo.write("lua/lparser.c", std::string("static void chunk (LexState *ls);\n\n"
                                            "static void block (LexState *ls) {\n  chunk(ls);\n}\n\n"
                                            "static void forstat (LexState *ls, int line) {\n") +
                                    stretching_switch +
                                    "}\n\nstatic void chunk (LexState *ls) {\n  forstat(ls, 1);\n}\n\n"
                                    "Proto *luaY_parser (lua_State *L) {\n  chunk(L);\n  return 0;\n}\n\n"
                                    "static void close_func (LexState *ls) {\n}\n");
    repo.write("lua/ldo.c", "static void f_parser (lua_State *L) {\n  luaY_parser(L);\n}\n");
    repo.write("fmt/format.cc", std::string("namespace fmt {\nint get_id(const char* s);\n\n"
                                            "int parse_arg_id(const char* s) {\n  return get_id(s);\n}\n\n"
                                            "void check_char(LexState* ls, int line) {\n") +
                                    stretching_switch +
                                    "}\n\nint get_id(const char* s) {\n  return 1;\n}\n\n"
                                    "int format_to(const char* s) {\n  return get_id(s);\n}\n\n"
                                    "void end_of_file() {}\n}\n");
    const BuiltIndex b = build_fixture_index(repo);
    // The premise: each switch's function ends as late as the file's last definition.
    const auto last_line = [&](std::string_view path, std::string_view name) {
        for (const IndexSymbol& s : b.index.symbols) {
            if (s.name == name && b.index.files[s.file_id].path == path) return s.span.end_line;
        }
        throw std::runtime_error("no symbol " + std::string(name));
    };
    EXPECT_EQ(last_line("lua/lparser.c", "forstat"), last_line("lua/lparser.c", "close_func"));
    EXPECT_EQ(last_line("fmt/format.cc", "check_char"), last_line("fmt/format.cc", "end_of_file") + 1);
    const ScopeCase cases[] = {
        {"C function before the stretched one", "lua/lparser.c", "block", {"lua/lparser.c:chunk"}, ""},
        {"C function after it", "lua/lparser.c", "luaY_parser", {"lua/lparser.c:chunk"}, ""},
        {"C function of another file", "lua/ldo.c", "f_parser", {"lua/lparser.c:luaY_parser"}, ""},
        {"C++ function before the stretched one", "fmt/format.cc", "parse_arg_id", {"fmt/format.cc:get_id"}, ""},
        {"C++ function after it", "fmt/format.cc", "format_to", {"fmt/format.cc:get_id"}, ""},
    };
    expect_cases(b, cases);
}

// Two helpers of one name, each nested in its own function: each function
// calls its own, the second one too, though the first has the lower id.
TEST(IndexCallScopeRules, ANestedHelperOfTheCallersOwnIsTakenOverAnotherOfItsName) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    std::set<std::pair<std::uint32_t, std::uint32_t>> lines;  // (caller's first line, callee's)
    for (const Edge& edge : b.graph.symbol_calls) {
        const IndexSymbol& from = b.index.symbols[edge.first];
        const IndexSymbol& to = b.index.symbols[edge.second];
        if (b.index.files[from.file_id].path == "rs/src/time.rs") {
            lines.emplace(from.span.start_line, to.span.start_line);
        }
    }
    EXPECT_EQ(lines, (std::set<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {7, 8}}));
}

}  // namespace

// Call edges by how the call is written: a call on a receiver reaches a
// method (or, in Python, JavaScript, TypeScript and Go, a free function of a
// module the file imports under the receiver's name), calls stay within their
// language family, and a built-in name that the repository defines is linked
// where it is called bare or through the repository's own class or module.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "index/builder/core.hpp"
#include "index/lookups.hpp"
#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

using Targets = CallTargets;

void write_repository(const TempDir& repo) {
    // Rust: a method and free functions of the same names.
    repo.write("rs/src/lib.rs", "struct Rt;\nimpl Rt {\n    fn block_on(&self) {}\n}\n"
                                "fn run(rt: Rt) {\n    rt.block_on();\n}\n");
    repo.write("rs/src/helpers.rs", "fn block_on() {}\nfn enter() {}\n"
                                    "fn plain(g: G) {\n    g.enter();\n    block_on();\n}\n");
    // C++ beside a Python function of the name its method call uses.
    repo.write("cc/p.cc", "struct P {\n  void reset() {}\n};\nvoid use(P p_) { p_.reset(); }\n"
                          "void free_only(P* p) { p->close(); }\nvoid bare() { reset(); }\n");
    repo.write("cc/q.cc", "void close() {}\nstruct Q {\n  void flush() {}\n};\n");
    repo.write("cc/r.cc", "void flush() {}\nvoid sync(Q* q) { q->flush(); }\n");
    repo.write("c/io.c", "void write(int x) {}\nvoid put(struct ops* o) { o->write(1); }\n");
    // C++ classes behind export macros, in a header beside a free function of
    // a method's name; a file-local function and a C function, never members.
    repo.write("cc/info.h", "class GTEST_API_ TestInfo {\n public:\n  void Run() {}\n};\n");
    repo.write("cc/info.cc", "void Run() {}\nvoid run_all(TestInfo* t) { t->Run(); }\n");
    repo.write("cc/box.hpp", "struct ABSL_MUST_USE_RESULT Box final : Base {\n  int size() const { return 0; }\n};\n");
    repo.write("cc/box.cc", "int size() { return 1; }\nint measure(Box b) { return b.size(); }\n"
                            "static void drain() {}\nvoid empty(Box* b) { b->drain(); b->stop(); }\n");
    repo.write("c/stop.c", "void stop(void) {}\n");
    repo.write("py/r.py", "def reset():\n    pass\n");
    // Java: a free-standing method and a builtin name of the repository's own.
    repo.write("java/StringUtils.java",
               "class StringUtils {\n  static boolean isEmpty(String s) { return s == null; }\n"
               "  static boolean blank(String s) { return isEmpty(s); }\n}\n");
    repo.write("java/User.java",
               "class User {\n  void use(String s, java.util.List<String> l) {\n"
               "    StringUtils.isEmpty(s);\n  }\n  void other(java.util.List<String> l, Other o) {\n"
               "    l.isEmpty();\n    Other.isEmpty(o);\n    o.close();\n  }\n}\n");
    repo.write("java/Closer.java", "class Closer {\n  void close() {}\n}\n");
    // Python: a module the file imports, and a value.
    repo.write("py/helpers.py", "def url_for():\n    pass\n\ndef print():\n    pass\n");
    repo.write("py/examples.py", "def update(x):\n    pass\n");
    repo.write("py/views.py", "import helpers\n\ndef view(values):\n    helpers.url_for()\n    values.update(1)\n"
                              "\ndef show():\n    helpers.print()\n\ndef opener():\n    open(1)\n    print(2)\n\ndef log(out):\n    out.print()\n"
                              "\nclass Box:\n    def fill(self):\n        self.update()\n\n    def update(self):\n"
                              "        pass\n\n    def open(self):\n        pass\n");
    // JavaScript: required modules, member-assigned functions, a value.
    repo.write("js/u.js", "function create() {}\nexports.f = function () {};\n");
    repo.write("js/lo.js", "var _ = {};\n_.each = function (x) {};\napp.render = function render() {};\n");
    repo.write("js/main.js", "const u = require('./u');\n"
                             "function g() {\n  Object.create(1);\n  _.each(2);\n  app.render();\n}\n"
                             "function h() {\n  u.f();\n  u.create();\n}\n");
    // JavaScript: declarations assigned to a member by their own name, one by
    // another name, and free functions of the same names.
    repo.write("js/router.js", "function next(err) {}\nfunction handle(req) {\n  req.next = next;\n  next();\n}\n"
                               "function helper() {}\nexports.aid = helper;\nfunction bar() {}\n"
                               "module.exports.bar = bar;\n");
    repo.write("js/response.js", "function render(req, x) {\n  req.next(1);\n  x.bar();\n  x.helper();\n}\n");
    repo.write("js/free.js", "function next() {}\nfunction go() {\n  next();\n}\n");
    repo.write("ts/t.ts", "export function each(x: number) {}\nfunction k() {\n  each(1);\n}\n");
    // Go: a package the file imports, and a value.
    repo.write("go/go.mod", "module ex.com/m\n");
    repo.write("go/pkg/p.go", "package pkg\n\nfunc F() {}\n");
    repo.write("go/main.go", "package main\n\nimport \"ex.com/m/pkg\"\n\nfunc main() {\n\tpkg.F()\n}\n"
                             "\nfunc other(x T) {\n\tx.F()\n}\n");
}

TEST(IndexCallReceivers, CallsResolveByHowTheyAreWritten) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"Rust method call", "rs/src/lib.rs", "run", {"rs/src/lib.rs:block_on"}},
        {"Rust method call with no method of its name", "rs/src/helpers.rs", "plain", {"rs/src/helpers.rs:block_on"}},
        {"C++ method call, a Python function of the name", "cc/p.cc", "use", {"cc/p.cc:reset"}},
        {"C++ call through a pointer: a method beside a free function", "cc/r.cc", "sync", {"cc/q.cc:flush"}},
        // No method has the name: a class whose body the parser could not read
        // may hold it as a function, which is taken; never a file-local or C one.
        {"C++ call through a pointer, no method of the name", "cc/p.cc", "free_only", {"cc/q.cc:close"}},
        {"C++ calls through a pointer: a static and a C function of the names", "cc/box.cc", "empty", {}},
        {"C++ method of a class behind an export macro, not the free function", "cc/info.cc", "run_all",
         {"cc/info.h:Run"}},
        {"C++ method of a struct behind a macro, final, with bases", "cc/box.cc", "measure", {"cc/box.hpp:size"}},
        {"C calls through a field as before", "c/io.c", "put", {"c/io.c:write"}},
        {"C++ bare call, a C++ method and a Python function", "cc/p.cc", "bare", {"cc/p.cc:reset"}},
        {"Java builtin name through its class, and bare", "java/User.java", "use", {"java/StringUtils.java:isEmpty"}},
        {"Java builtin name bare", "java/StringUtils.java", "blank", {"java/StringUtils.java:isEmpty"}},
        {"Java builtin on a value or another class; a method call", "java/User.java", "other",
         {"java/Closer.java:close"}},
        {"Python imported module; a value, whose call reaches a method", "py/views.py", "view",
         {"py/helpers.py:url_for", "py/views.py:update"}},
        {"Python builtin name through an imported module", "py/views.py", "show", {"py/helpers.py:print"}},
        {"Python builtin name on a value", "py/views.py", "log", {}},
        // `import helpers` brings no bare print into view: print() is the built-in.
        {"Python builtin name bare reaches no method, nor a function of a module imported whole", "py/views.py",
         "opener", {}},
        {"Python method call on self", "py/views.py", "fill", {"py/views.py:update"}},
        {"JavaScript member-assigned functions, a builtin object", "js/main.js", "g",
         {"js/lo.js:each", "js/lo.js:render"}},
        {"JavaScript declarations assigned to a member by their own name; one by another name", "js/response.js",
         "render", {"js/router.js:next", "js/router.js:bar"}},
        {"JavaScript bare call beside the assignment", "js/router.js", "handle", {"js/router.js:next"}},
        {"JavaScript bare call to a same-named free function", "js/free.js", "go", {"js/free.js:next"}},
        {"JavaScript required module", "js/main.js", "h", {"js/u.js:f", "js/u.js:create"}},
        {"TypeScript bare call", "ts/t.ts", "k", {"ts/t.ts:each"}},
        {"Go imported package", "go/main.go", "main", {"go/pkg/p.go:F"}},
        {"Go call on a value", "go/main.go", "other", {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

}  // namespace

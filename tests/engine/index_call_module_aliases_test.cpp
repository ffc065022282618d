// A call on a receiver reaches a free function of a module only when the
// receiver is a name the file's imports bind to that module, in each
// language's own forms (aliases included); a value of the same name, or a
// name that is bound to no module, reaches members only.
#include <gtest/gtest.h>

#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

void write_repository(const TempDir& repo) {
    // Python: a package with a module, a value of a module, and a free function of the same name elsewhere.
    repo.write("py/pkg/__init__.py", "");
    repo.write("py/pkg/helpers.py", "def url_for():\n    pass\n");
    repo.write("py/pkg/vals.py", "values = {}\n");
    repo.write("py/other.py", "def url_for():\n    pass\n\ndef update():\n    pass\n");
    repo.write("py/views.py",
               "import pkg.helpers as h\nfrom pkg import helpers as hh\nfrom pkg.vals import values as v\n"
               "import pkg.helpers\n\n"
               "def alias():\n    h.url_for()\n\ndef from_alias():\n    hh.url_for()\n\n"
               "def value_alias():\n    v.update()\n\ndef dotted():\n    pkg.helpers.url_for()\n\n"
               "def unbound(helpers):\n    helpers.url_for()\n");
    // A module alias and a value both call the name: the module's function and the method.
    repo.write("py/box.py", "class Box:\n    def url_for(self):\n        pass\n");
    repo.write("py/mixed.py", "import pkg.helpers as h\n\ndef both(self):\n    h.url_for()\n    self.box.url_for()\n");
    // JavaScript: a CommonJS module with a free and a member-assigned function.
    repo.write("js/u.js", "function f() {}\nexports.g = function () {};\n");
    repo.write("js/other.js", "function f() {}\n");
    repo.write("js/esm.js", "import * as ns from './u';\nimport dd, { x } from './u';\n"
                            "function star() { ns.f(); }\nfunction dflt() { dd.f(); }\nfunction named() { x.f(); }\n");
    repo.write("js/cjs.js", "const r = require('./u');\nconst { g: gg } = require('./u');\n"
                            "var made = require('./u')();\n"
                            "function req() { r.f(); }\nfunction destructured() { gg.f(); }\n"
                            "function called() { made.f(); }\nfunction path() { u.f(); }\n");
    repo.write("ts/t.ts", "import uu = require('../js/u');\nfunction ts() { uu.f(); }\n");
    // Go: an alias, and a package whose clause differs from its path's last element.
    repo.write("go/go.mod", "module ex.com/m\n");
    repo.write("go/pkg/p.go", "package pkg\n\nfunc F() {}\n");
    repo.write("go/ver/v.go", "package other\n\nfunc G() {}\n");
    repo.write("go/free.go", "package main\n\nfunc F() {}\n\nfunc G() {}\n");
    repo.write("go/main.go", "package main\n\nimport (\n\tf \"ex.com/m/pkg\"\n\t\"ex.com/m/ver\"\n)\n\n"
                             "func alias() { f.F() }\nfunc clause() { other.G() }\nfunc path() { ver.G() }\n"
                             "func original() { pkg.F() }\n");
}

TEST(IndexCallModuleAliases, ReceiversNameModulesByTheirImportBindings) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        {"Python import a.b as c", "py/views.py", "alias", {"py/pkg/helpers.py:url_for"}},
        {"Python from pkg import module as alias", "py/views.py", "from_alias", {"py/pkg/helpers.py:url_for"}},
        {"Python from m import value as alias: no module", "py/views.py", "value_alias", {}},
        {"Python import a.b, called as a.b.f()", "py/views.py", "dotted", {"py/pkg/helpers.py:url_for"}},
        {"Python parameter named like the module: the method", "py/views.py", "unbound", {"py/box.py:url_for"}},
        {"Python module alias and a value call the name", "py/mixed.py", "both",
         {"py/pkg/helpers.py:url_for", "py/box.py:url_for"}},
        {"JavaScript import * as ns", "js/esm.js", "star", {"js/u.js:f"}},
        {"JavaScript default import of a CommonJS module", "js/esm.js", "dflt", {"js/u.js:f"}},
        {"JavaScript named import binds no module", "js/esm.js", "named", {}},
        {"JavaScript const r = require()", "js/cjs.js", "req", {"js/u.js:f"}},
        {"JavaScript destructured require binds no module", "js/cjs.js", "destructured", {}},
        {"JavaScript result of require() called", "js/cjs.js", "called", {}},
        {"JavaScript path's last segment is no binding", "js/cjs.js", "path", {}},
        {"TypeScript import x = require()", "ts/t.ts", "ts", {"js/u.js:f"}},
        {"Go import alias", "go/main.go", "alias", {"go/pkg/p.go:F"}},
        {"Go package clause differs from the path", "go/main.go", "clause", {"go/ver/v.go:G"}},
        {"Go path's last element is not the package's name", "go/main.go", "path", {}},
        {"Go aliased package's own name is not bound", "go/main.go", "original", {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

}  // namespace

// The call rules find the candidates a caller may reach through tables (a
// name's nested functions by body, its symbols by the scopes around them)
// rather than by trying each one. Files here hold many symbols of one name
// that are out of the caller's reach before the one it reaches, so the
// tables' answers are what each case reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "call_edges_support.hpp"
#include "index/builder/core.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

void write_repository(const TempDir& repo) {
    // Python: siblings with a nested helper each, a body nested in the
    // caller, a caller nested in the body, and a caller that reaches none.
    repo.write("nest.py", "def one():\n    def helper():\n        pass\n    helper()\n\n"
                          "def two():\n    def helper():\n        pass\n    helper()\n\n"
                          "def outer():\n    def inner():\n        def helper():\n            pass\n        pass\n"
                          "    helper()\n\n"
                          "def around():\n    def helper():\n        pass\n    def deep():\n        helper()\n"
                          "    deep()\n\n"
                          "def stray():\n    helper()\n");
    // Python: another body's helper first, then one at the top of the file.
    repo.write("later.py", "def first():\n    def helper():\n        pass\n    return 1\n\n"
                           "def caller():\n    helper()\n\ndef helper():\n    pass\n");
    // Python built-in names: nested set()s in siblings, a set() at the top
    // further down, one imported by name, and a nested len() of another body.
    repo.write("sets.py", "def a():\n    def set():\n        pass\n    set()\n\n"
                          "def b():\n    def set():\n        pass\n    set()\n\n"
                          "def c():\n    set()\n\ndef set():\n    pass\n");
    repo.write("mine.py", "def set():\n    pass\n");
    repo.write("takes.py", "from mine import set\n\ndef d():\n    def len():\n        pass\n    return 1\n\n"
                           "def e():\n    set()\n    len()\n");
    // JavaScript: sibling functions with a nested helper each.
    repo.write("n.js", "function p() {\n  function helper() {\n  }\n  helper();\n}\n"
                       "function q() {\n  function helper() {\n  }\n  helper();\n}\n"
                       "function r() {\n  helper();\n}\n");
    // C++ namespaces' helper before a global one; C reaches neither from
    // another file (the global one is in no file the C file imports).
    repo.write("ns.cpp", "namespace a {\nvoid helper() {\n}\n}\nnamespace b {\nvoid helper() {\n}\n}\n"
                         "void helper() {\n}\n");
    repo.write("use.c", "void go(void) {\n    helper();\n}\n");
    // An import alias reaches the top-level definition, not one nested before it.
    repo.write("src.py", "def outer():\n    def run():\n        pass\n    run()\n\ndef run():\n    pass\n");
    repo.write("alias.py", "from src import run as go\n\ndef main():\n    go()\n");
    // C++: a built-in name as a method of a class of another file, called
    // bare by a method of a class of the same name and of another class.
    repo.write("k1.cpp", "namespace w {\nclass K {\n  void printf() {\n  }\n};\n}\n");
    repo.write("k2.cpp", "namespace w {\nclass K {\n  void use() {\n    printf();\n  }\n};\n"
                         "class J {\n  void use() {\n    printf();\n  }\n};\n}\n");
}

// "file:name@line" of every symbol the function of `path` beginning on `line` calls.
CallTargets callees_at(const BuiltIndex& b, const std::string& path, std::uint32_t line) {
    const auto at = [&](const IndexSymbol& s) {
        return b.index.files[s.file_id].path == path && s.span.start_line == line &&
               (s.kind == IndexSymbolKind::Function || s.kind == IndexSymbolKind::Method);
    };
    if (std::none_of(b.index.symbols.begin(), b.index.symbols.end(), at)) {
        throw std::runtime_error("no function on line " + std::to_string(line) + " of " + path);
    }
    CallTargets out;
    for (const Edge& edge : b.graph.symbol_calls) {
        if (!at(b.index.symbols[edge.first])) continue;
        const IndexSymbol& to = b.index.symbols[edge.second];
        out.insert(b.index.files[to.file_id].path + ":" + to.name + "@" + std::to_string(to.span.start_line));
    }
    return out;
}

TEST(IndexCallScopeLookup, CallersReachTheirOwnAmongManyOfOneName) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    struct Case {
        const char* what;
        const char* path;
        std::uint32_t line;
        CallTargets expected;
    };
    const Case cases[] = {
        {"Python nested helper of the first sibling", "nest.py", 1, {"nest.py:helper@2"}},
        {"Python nested helper of the second sibling, not the first's", "nest.py", 6, {"nest.py:helper@7"}},
        {"Python helper of a body nested in the caller", "nest.py", 11, {"nest.py:helper@13"}},
        {"Python helper of the body around the caller", "nest.py", 21, {"nest.py:helper@19"}},
        {"Python helper of no body the caller is in or around", "nest.py", 25, {}},
        {"Python helper at the top of the file after another body's", "later.py", 6, {"later.py:helper@9"}},
        {"Python set() of the second sibling", "sets.py", 6, {"sets.py:set@7"}},
        {"Python set() at the top of the file, not a sibling's", "sets.py", 11, {"sets.py:set@14"}},
        {"Python set() imported by name; no nested len() of another body", "takes.py", 8, {"mine.py:set@1"}},
        {"JavaScript nested helper of the second sibling", "n.js", 6, {"n.js:helper@7"}},
        {"JavaScript helper of no body the caller is in", "n.js", 11, {}},
        {"C call of a name only C++ defines, in no file it imports", "use.c", 1, {}},
        {"Python import alias of a name nested elsewhere in its file", "alias.py", 3, {"src.py:run@6"}},
        {"C++ built-in name of a class named as the caller's", "k2.cpp", 3, {"k1.cpp:printf@3"}},
        {"C++ built-in name of another class", "k2.cpp", 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees_at(b, c.path, c.line), c.expected);
    }
}

}  // namespace

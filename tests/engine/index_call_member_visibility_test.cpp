// Call edges that the caller's view of members decides: Python's `self.f()`
// and `cls.f()` reach what the caller's own class holds, nested classes
// included, and a member its language hides from the caller (Rust without
// `pub` outside its crate, a `private` Java, Kotlin or C# member outside its
// file) is no candidate. Where that takes out the member the call went to,
// it goes only to a member of a type the caller names and has in view.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

void write_repository(const TempDir& repo) {
    // Python: a nested exception class, and a method whose name an earlier class of the file also has.
    repo.write("py/errors.py", "class Other:\n    def helper(self):\n        pass\n\n"
                               "class Base:\n    class Custom(Exception):\n        pass\n\n"
                               "    def helper(self):\n        pass\n\n"
                               "    def run(self):\n        self.helper()\n        raise self.Custom()\n\n"
                               "    @classmethod\n    def make(cls):\n        return cls.Custom()\n\n"
                               "    def mixed(self, other):\n        self.helper()\n        other.helper()\n\n"
                               "    def each(self, xs):\n        xs.helper()\n\n"
                               "    def get(self):\n        pass\n\n"
                               "    def fetch(self):\n        return self.get()\n");
    // Rust: one crate whose help module has a private `short` and `help`,
    // whose spec module a public `short` and `help` of `Arg`, and whose value
    // module a public `help` of `PossibleValue`, both types re-exported at the
    // crate root; its tests are crates of their own, which import the help
    // module, so that the old order takes its private methods first. A trait
    // impl's method has no `pub` and stays open.
    repo.write("cli/Cargo.toml", "[package]\nname = \"cli\"\n");
    repo.write("cli/src/lib.rs", "pub mod format;\npub mod spec;\npub mod value;\npub use spec::Arg;\n"
                                 "pub use value::PossibleValue;\nfn helper() {}\n");
    repo.write("cli/src/format.rs",
               "pub struct Help;\nimpl Help {\n    fn short(&mut self) {}\n    pub(crate) fn long(&self) {}\n"
               "    fn help(&mut self) {}\n    fn render(&mut self) {\n        self.short();\n    }\n}\n"
               "impl std::fmt::Display for Help {\n    fn fmt(&self, f: &mut Formatter) -> Result { Ok(()) }\n}\n");
    repo.write("cli/src/spec.rs", "pub struct Arg;\nimpl Arg {\n    pub fn new(name: &str) -> Self { Arg }\n"
                                  "    pub fn short(self, c: char) -> Self { self }\n"
                                  "    pub fn long(self) -> Self { self }\n    pub fn help(self) -> Self { self }\n}\n");
    repo.write("cli/src/value.rs", "pub struct PossibleValue;\nimpl PossibleValue {\n"
                                   "    pub fn help(self) -> Self { self }\n}\n");
    repo.write("cli/tests/flags.rs", "use cli::Arg;\nuse cli::format::Help;\nfn flags(a: Arg, h: Help, f: F) {\n    a.short();\n    a.long();\n"
                                     "    h.fmt(f);\n}\nfn bare() {\n    helper();\n}\n"
                                     "fn build() {\n    Arg::new(\"t\").short('t');\n}\n");
    repo.write("cli/tests/values.rs", "use cli::{Arg, PossibleValue};\nuse cli::format::Help;\nfn choice(p: PossibleValue) {\n    p.help();\n}\n"
                                      "fn unknown(x: X) {\n    x.help();\n}\n"
                                      "fn both(a: Arg, p: PossibleValue) {\n    a.help();\n    p.help();\n}\n");
    repo.write("cli/tests/unimported.rs", "use cli::format::Help;\nfn named(a: Arg) {\n    a.short();\n}\n");
    // Java, Kotlin, C#: a private member beside a public one of its name in
    // another file, and one whose name nothing else has (before: the call
    // went to it). Kotlin and C# calls are read where written bare.
    repo.write("java/p/A.java", "package p;\nclass A {\n  private void close() {}\n  private void shutdown() {}\n"
                                "  void done() { close(); }\n}\n");
    repo.write("java/p/B.java", "package p;\npublic class B {\n  public void close() {}\n}\n");
    repo.write("java/p/C.java", "package p;\nclass C {\n  void use(B b) { b.close(); b.shutdown(); }\n}\n");
    repo.write("java/p/E.java", "package p;\nclass E extends B {\n  void stop() { close(); }\n}\n");
    // Importing A, D's file has its private close first in the old order.
    repo.write("java/q/D.java", "package q;\nimport p.A;\nclass D {\n  void run(StringBuilder sb) { sb.close(); }\n}\n");
    repo.write("java/q/G.java", "package q;\nimport p.A;\nimport p.B;\nclass G {\n  void run(B b) { b.close(); }\n}\n");
    repo.write("kt/A.kt", "class A {\n    private fun render() {}\n    private fun stop() {}\n    fun done() { render() }\n}\n");
    repo.write("kt/B.kt", "open class B {\n    fun render() {}\n}\n");
    repo.write("kt/C.kt", "class C : B() {\n    fun use() {\n        render()\n        stop()\n    }\n}\n");
    repo.write("kt/D.kt", "fun draw() {\n    render()\n}\n");
    repo.write("cs/A.cs", "class A {\n    private void Render() {}\n    private void Stop() {}\n    void Done() { Render(); }\n}\n");
    repo.write("cs/B.cs", "class B {\n    public void Render() {}\n}\n");
    repo.write("cs/C.cs", "class C : B {\n    void Use() { Render(); Stop(); }\n}\n");
    repo.write("cs/D.cs", "class D {\n    void Use() { Render(); }\n}\n");
}

// The caller's own Java package is in view without an import: its tests
// live under another folder (src/test/java/p beside src/main/java/p).
// A C# partial class's private members are its own in every file that
// declares a part of it (same namespace and name), and only there.
void write_package_and_partial_repository(const TempDir& repo) {
    // The test file imports q.Other, whose private `same` the old order takes first.
    repo.write("src/main/java/p/TypeUtils.java",
               "package p;\npublic class TypeUtils {\n  public static boolean same(Object a, Object b) { return a == b; }\n}\n");
    repo.write("src/main/java/q/Other.java",
               "package q;\npublic class Other {\n  private static boolean same(Object a, Object b) { return false; }\n}\n");
    repo.write("src/main/java/r/TypeUtils.java",
               "package r;\npublic class TypeUtils {\n  public static boolean same(Object a, Object b) { return true; }\n}\n");
    repo.write("src/test/java/p/TypeUtilsTest.java",
               "package p;\n\nimport q.Other;\n\nclass TypeUtilsTest {\n  void check() { TypeUtils.same(1, 2); }\n}\n");
    repo.write("src/test/java/r/Probe.java",
               "package r;\n\nimport q.Other;\n\nclass Probe {\n  void check() { TypeUtils.same(1, 2); }\n}\n");
    // C#: a form and its designer file, one namespace in braces; a class of
    // one file; a partial class of the same name in another namespace.
    repo.write("cs/Form1.cs", "using System;\n\nnamespace Demo.App\n{\n    public partial class Form1 : Form\n    {\n"
                              "        public Form1()\n        {\n            InitializeComponent();\n"
                              "            Cleanup();\n            Reset();\n        }\n    }\n}\n");
    repo.write("cs/Form1.Designer.cs", "namespace Demo.App\n{\n    partial class Form1\n    {\n"
                                       "        private void InitializeComponent()\n        {\n        }\n    }\n}\n");
    repo.write("cs/Other.cs", "namespace Demo.App\n{\n    class Other\n    {\n        private void Cleanup() {}\n    }\n}\n");
    repo.write("cs/Legacy/Form1.cs",
               "namespace Demo.Legacy\n{\n    partial class Form1\n    {\n        private void Reset() {}\n    }\n}\n");
    // A file-scoped namespace; a partial class nested in a partial class,
    // and a partial class of the inner one's name outside it.
    repo.write("cs/Views/View.cs", "namespace Demo.Views;\n\npublic partial class View\n{\n"
                                  "    public void Show() { Layout(); }\n}\n");
    repo.write("cs/Views/View.Layout.cs", "namespace Demo.Views;\n\npartial class View\n{\n"
                                         "    private void Layout() {}\n}\n");
    repo.write("cs/Outer.cs", "namespace Demo.App\n{\n    public partial class Outer\n    {\n        partial class Inner\n"
                              "        {\n            void Go() { Step(); Halt(); }\n        }\n    }\n}\n");
    repo.write("cs/Outer.Inner.cs", "namespace Demo.App\n{\n    partial class Outer\n    {\n        partial class Inner\n"
                                    "        {\n            private void Step() {}\n        }\n    }\n}\n");
    // A private method of a struct inside a partial class is the struct's own.
    repo.write("cs/Shape.cs", "namespace Demo.App\n{\n    public partial class Shape\n    {\n        struct Corner\n"
                              "        {\n            private void Round() {}\n        }\n\n"
                              "        private void Trim() {}\n    }\n}\n");
    repo.write("cs/Shape.Draw.cs", "namespace Demo.App\n{\n    partial class Shape\n    {\n"
                                   "        void Draw() { Round(); Trim(); }\n    }\n}\n");
    repo.write("cs/Inner.cs", "namespace Demo.App\n{\n    partial class Inner\n    {\n        private void Halt() {}\n    }\n}\n");
}

TEST(IndexCallMemberVisibility, CallsReachMembersTheCallerCanName) {
    TempDir repo;
    write_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    // Python targets name their class: "file:name@Class".
    const CallCase own_class[] = {
        // Before: Other.helper, the first helper of the file, and no edge to Custom.
        {"Python self call: the own class's method and its nested class", "py/errors.py", "run",
         {"py/errors.py:helper@Base", "py/errors.py:Custom"}},
        {"Python cls call: the nested class", "py/errors.py", "make", {"py/errors.py:Custom"}},
        {"Python self and another receiver: the own class's method, and a member for the other", "py/errors.py",
         "mixed", {"py/errors.py:helper@Base", "py/errors.py:helper@Other"}},
        {"Python call on another value keeps the member rule", "py/errors.py", "each",
         {"py/errors.py:helper@Other"}},
        {"Python built-in name on self: the own class's method", "py/errors.py", "fetch",
         {"py/errors.py:get@Base"}},
    };
    for (const CallCase& c : own_class) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller, Owners::Shown), c.expected);
    }
    const CallCase hidden[] = {
        // Before: the private Help::short and the pub(crate) Help::long, the first of their names.
        {"Rust: a private method is hidden from another crate; pub(crate) is not", "cli/tests/flags.rs", "flags",
         {"cli/src/spec.rs:short", "cli/src/format.rs:long", "cli/src/format.rs:fmt"}},
        {"Rust: a private method within its crate", "cli/src/format.rs", "render", {"cli/src/format.rs:short"}},
        {"Rust: a private function of another crate is no target", "cli/tests/flags.rs", "bare", {}},
        {"Rust: a chain on an imported type reaches its public method", "cli/tests/flags.rs", "build",
         {"cli/src/spec.rs:new", "cli/src/spec.rs:short"}},
        // Before: each went to Arg::help or PossibleValue::help, whichever has the lower id.
        {"Rust: the imported type the caller names holds the method", "cli/tests/values.rs", "choice",
         {"cli/src/value.rs:help"}},
        {"Rust: no type the caller names holds it: no edge", "cli/tests/values.rs", "unknown", {}},
        {"Rust: two named types hold it: no edge", "cli/tests/values.rs", "both", {}},
        // Before: Arg::short, though the file imports no Arg.
        {"Rust: a named type the file does not import: no edge", "cli/tests/unimported.rs", "named", {}},
        {"Java: private methods are hidden from another file", "java/p/C.java", "use", {"java/p/B.java:close"}},
        {"Java: a private method within its file", "java/p/A.java", "done", {"java/p/A.java:close"}},
        // Before: B.close, the next close by id, on a StringBuilder.
        {"Java: a class the caller does not name: no edge", "java/q/D.java", "run", {}},
        {"Java: an imported class the caller names", "java/q/G.java", "run", {"java/p/B.java:close"}},
        {"Java: a method the caller's class inherits", "java/p/E.java", "stop", {"java/p/B.java:close"}},
        {"Kotlin: private functions are hidden from another file", "kt/C.kt", "use", {"kt/B.kt:render"}},
        {"Kotlin: a private function within its file", "kt/A.kt", "done", {"kt/A.kt:render"}},
        {"C#: private methods are hidden from another file", "cs/C.cs", "Use", {"cs/B.cs:Render"}},
        {"C#: a private method within its file", "cs/A.cs", "Done", {"cs/A.cs:Render"}},
    };
    for (const CallCase& c : hidden) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
    // Kotlin and C# imports lead to no file, so only the lowest id can put
    // the private member first; where it does not, the old order stands.
    const auto id_of = [&](std::string_view path, std::string_view name) {
        const auto file = file_id_by_path(b.index, path);
        for (const IndexSymbol& symbol : b.index.symbols) {
            if (file && symbol.file_id == *file && symbol.name == name) return symbol.id;
        }
        return std::numeric_limits<std::uint32_t>::max();
    };
    struct ByOrder {
        const char* what;
        const char* path;
        const char* caller;
        const char* hidden;  // "file:name" of the private member
        const char* shown;   // "file:name" of the public one, which the caller does not name
    };
    const ByOrder by_order[] = {
        // Before: B.render, a method, from a function of no class.
        {"Kotlin: a method of a class the caller does not name: no edge", "kt/D.kt", "draw", "kt/A.kt:render",
         "kt/B.kt:render"},
        // Before: B.Render, though D neither names nor extends B.
        {"C#: a method of a class the caller does not name: no edge", "cs/D.cs", "Use", "cs/A.cs:Render",
         "cs/B.cs:Render"},
    };
    for (const ByOrder& c : by_order) {
        SCOPED_TRACE(c.what);
        const std::string_view hidden = c.hidden;
        const std::string_view shown = c.shown;
        const std::size_t at = hidden.find(':');
        const bool hidden_first = id_of(hidden.substr(0, at), hidden.substr(at + 1)) <
                                  id_of(shown.substr(0, shown.find(':')), shown.substr(shown.find(':') + 1));
        EXPECT_EQ(callees(b, c.path, c.caller), hidden_first ? CallTargets{} : CallTargets{std::string(shown)});
    }
}

TEST(IndexCallMemberVisibility, OwnPackageAndPartialClassesAreInView) {
    TempDir repo;
    write_package_and_partial_repository(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase cases[] = {
        // Before: no edge, the class being in another folder than its test.
        {"Java: a class of the caller's own package, in another folder", "src/test/java/p/TypeUtilsTest.java",
         "check", {"src/main/java/p/TypeUtils.java:same"}},
        {"Java: a class of that name in another package is not in view", "src/test/java/r/Probe.java", "check",
         {"src/main/java/r/TypeUtils.java:same"}},
        // Before: no edge, the only InitializeComponent being private to another file.
        // Cleanup, of a class in one file, and Reset, of a partial class of the name in another namespace, stay hidden.
        {"C#: a private method of another part of the caller's partial class, and of it only", "cs/Form1.cs",
         "Form1", {"cs/Form1.Designer.cs:InitializeComponent"}},
        {"C#: a file-scoped namespace", "cs/Views/View.cs", "Show", {"cs/Views/View.Layout.cs:Layout"}},
        {"C#: a nested partial class, not one of its name outside it", "cs/Outer.cs", "Go",
         {"cs/Outer.Inner.cs:Step"}},
        {"C#: the partial class's own method, not one of a struct inside it", "cs/Shape.Draw.cs", "Draw",
         {"cs/Shape.cs:Trim"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

}  // namespace

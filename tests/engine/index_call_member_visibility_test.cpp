// Call edges that the caller's view of members decides: Python's `self.f()`
// and `cls.f()` reach what the caller's own class holds, nested classes
// included, and a member its language hides from the caller (Rust without
// `pub` outside its crate, a `private` Java, Kotlin or C# member outside its
// file) is no candidate, so the call goes to one the caller may name.
#include <gtest/gtest.h>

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
    // Rust: one crate whose help module (first in id order) has a private
    // `short` and whose spec module a public one; its tests are a crate of
    // their own. A trait impl's method has no `pub` and stays open.
    repo.write("cli/Cargo.toml", "[package]\nname = \"cli\"\n");
    repo.write("cli/src/lib.rs", "pub mod format;\npub mod spec;\nfn helper() {}\n");
    repo.write("cli/src/format.rs",
               "pub struct Help;\nimpl Help {\n    fn short(&mut self) {}\n    pub(crate) fn long(&self) {}\n"
               "    fn render(&mut self) {\n        self.short();\n    }\n}\n"
               "impl std::fmt::Display for Help {\n    fn fmt(&self, f: &mut Formatter) -> Result { Ok(()) }\n}\n");
    repo.write("cli/src/spec.rs", "pub struct Arg;\nimpl Arg {\n    pub fn short(self) -> Self { self }\n"
                                  "    pub fn long(self) -> Self { self }\n}\n");
    repo.write("cli/tests/flags.rs", "fn flags(a: Arg, h: Help, f: F) {\n    a.short();\n    a.long();\n"
                                     "    h.fmt(f);\n}\nfn bare() {\n    helper();\n}\n");
    // Java, Kotlin, C#: a private member beside a public one of its name in
    // another file, and one whose name nothing else has (before: the call
    // went to it). Kotlin and C# calls are read where written bare.
    repo.write("java/A.java", "class A {\n  private void close() {}\n  private void shutdown() {}\n  void done() { close(); }\n}\n");
    repo.write("java/B.java", "class B {\n  public void close() {}\n}\n");
    repo.write("java/C.java", "class C {\n  void use(B b) { b.close(); b.shutdown(); }\n}\n");
    repo.write("kt/A.kt", "class A {\n    private fun render() {}\n    private fun stop() {}\n    fun done() { render() }\n}\n");
    repo.write("kt/B.kt", "class B {\n    fun render() {}\n}\n");
    repo.write("kt/C.kt", "fun use() {\n    render()\n    stop()\n}\n");
    repo.write("cs/A.cs", "class A {\n    private void Render() {}\n    private void Stop() {}\n    void Done() { Render(); }\n}\n");
    repo.write("cs/B.cs", "class B {\n    public void Render() {}\n}\n");
    repo.write("cs/C.cs", "class C : B {\n    void Use() { Render(); Stop(); }\n}\n");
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
        {"Java: private methods are hidden from another file", "java/C.java", "use", {"java/B.java:close"}},
        {"Java: a private method within its file", "java/A.java", "done", {"java/A.java:close"}},
        {"Kotlin: private functions are hidden from another file", "kt/C.kt", "use", {"kt/B.kt:render"}},
        {"Kotlin: a private function within its file", "kt/A.kt", "done", {"kt/A.kt:render"}},
        {"C#: private methods are hidden from another file", "cs/C.cs", "Use", {"cs/B.cs:Render"}},
        {"C#: a private method within its file", "cs/A.cs", "Done", {"cs/A.cs:Render"}},
    };
    for (const CallCase& c : hidden) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

}  // namespace

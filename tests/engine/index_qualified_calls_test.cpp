// Call edges of callees written with a path (Rust `coop::budget`, `Self::new`,
// `crate::x::f`; C++ `WriteBatchInternal::Count`, `ns::f`), built from small
// repositories; and the reading of such paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "index/builder/core.hpp"
#include "index/builder/qualified_calls.hpp"
#include "index/lookups.hpp"
#include "call_edges_support.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

using Targets = CallTargets;

// A crate with three modules named coop, an inline module, impl blocks plain,
// generic and for a trait, and callees of every path form, some of which
// name nothing in the crate. Each caller imports another coop than the one
// its path leads to, so that only the module path picks the right one.
void write_crate(const TempDir& repo) {
    repo.write("Cargo.toml", "[package]\nname = \"demo\"\n");
    repo.write("src/lib.rs", "mod runtime;\nmod task;\nmod time;\npub fn top() {}\n");
    repo.write("src/runtime/mod.rs",
               "pub mod coop;\nuse crate::a::coop::budget as other;\n"
               "pub fn run() {\n    coop::budget(1);\n    self::helper();\n    Budget::new();\n"
               "    super::top();\n    crate::top();\n    coop::inner::deep();\n}\n"
               "fn helper() {}\n");
    repo.write("src/runtime/coop.rs",
               "pub fn budget(n: u32) {}\n"
               "pub struct Budget;\n"
               "impl Budget {\n    pub fn new() -> Self { Self::unlimited() }\n    fn unlimited() -> Self { Budget }\n}\n"
               "impl fmt::Display for Budget {\n    fn fmt(&self) {}\n}\n"
               "pub trait Step {\n    fn step(&self) {}\n}\nimpl Step for Budget {\n    fn step(&self) {}\n}\n"
               "pub struct Slab<T>(T);\n"
               "impl<T> Slab<T> {\n    pub fn with_capacity(n: usize) {}\n}\n"
               "pub mod inner {\n    pub fn deep() {}\n}\n"
               "mod tests {\n    fn check() {\n        super::budget(3);\n        self::local();\n"
               "        super::Budget::new();\n    }\n    fn local() {}\n}\n");
    repo.write("src/time/mod.rs", "mod timeout;\npub use timeout::timeout;\n");
    repo.write("src/time/timeout.rs", "pub fn timeout() {}\n");
    repo.write("src/a/coop.rs", "pub fn budget() {}\n");
    repo.write("src/z/coop.rs", "pub fn budget() {}\n");
    repo.write("src/error.rs", "pub struct Error;\nimpl Error {\n    pub fn new() -> Error { Error }\n}\n"
                               "pub fn forget() {}\n");
    // Rust's own crates: std's Cell, File and thread, though the crate has
    // its own Cell, a File that the file's own File shadows, and a module std
    // that only loom names as std.
    repo.write("src/cell.rs", "pub struct Cell;\nimpl Cell {\n    pub fn new() -> Cell { Cell }\n}\n");
    repo.write("src/loom/mod.rs", "mod std;\npub fn lock() {\n    std::thread::yield_now();\n}\n");
    repo.write("src/loom/std/mod.rs", "pub mod thread {\n    pub fn yield_now() {}\n}\n");
    repo.write("src/cells.rs",
               "use std::cell::Cell;\nuse std::fs::File as StdFile;\npub struct File;\nimpl File {\n"
               "    pub fn open() -> File { File::from_std(StdFile::open()) }\n    fn from_std(f: StdFile) -> File { File }\n}\n"
               "pub fn make() {\n    Cell::new();\n    std::thread::yield_now();\n    crate::time::timeout::<u8>();\n"
               "    local::<u8>();\n}\nfn local<T>() {}\n");
    repo.write("src/task.rs",
               "use crate::z::coop;\n"
               "pub fn spawn() {\n    crate::runtime::coop::budget(2);\n    Slab::<u8>::with_capacity(4);\n"
               "    Display::fmt(&b);\n    Step::step(&b);\n    Vec::new();\n    String::from(\"x\");\n    std::mem::forget(1);\n"
               "    std::io::Error::new();\n    <T as Trait>::new();\n    crate::time::timeout();\n}\n"
               "pub fn fail() {\n    Error::new();\n}\n");
}

TEST(QualifiedCalls, RustPathsNameTypesModulesAndTheModuleTree) {
    TempDir repo;
    write_crate(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const std::vector<CallCase> cases = {
        {"module::f, self::f, Type::f, super::f, crate::f, module::inline::f", "src/runtime/mod.rs", "run",
         {"src/runtime/coop.rs:budget", "src/runtime/mod.rs:helper", "src/runtime/coop.rs:new", "src/lib.rs:top",
          "src/runtime/coop.rs:deep"}},
        {"Self::f in an impl block", "src/runtime/coop.rs", "new", {"src/runtime/coop.rs:unlimited"}},
        // Vec, String, std name nothing here: no edge, though new, from and
        // forget are defined in the crate; io::Error::new under std neither.
        {"self:: and super:: inside an inline module", "src/runtime/coop.rs", "check",
         {"src/runtime/coop.rs:budget", "src/runtime/coop.rs:local", "src/runtime/coop.rs:new"}},
        // time re-exports timeout from its submodule.
        // Display::fmt and Step::step stand for whichever type b has: a
        // trait names its own methods, not those of its implementations.
        {"crate:: paths, a turbofish, a trait's method, a re-export; paths that name nothing", "src/task.rs",
         "spawn",
         {"src/runtime/coop.rs:budget", "src/runtime/coop.rs:with_capacity", "src/runtime/coop.rs:step",
          "src/time/timeout.rs:timeout"}},
        {"a type of the crate", "src/task.rs", "fail", {"src/error.rs:new"}},
        // Cell::new is std's, and so is std::thread here; the turbofish calls resolve.
        {"names of std, calls with a turbofish", "src/cells.rs", "make",
         {"src/time/timeout.rs:timeout", "src/cells.rs:local"}},
        {"a type of the file shadows std's renamed one", "src/cells.rs", "open", {"src/cells.rs:from_std"}},
        {"a module named std", "src/loom/mod.rs", "lock", {"src/loom/std/mod.rs:yield_now"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

// A workspace whose two crates both keep helpers in tests/common.rs: a module
// path reaches only its own crate target's tree (tests/, examples/ or benches/
// of its crate) and the crates' libraries; crate::, self:: and super:: only
// their own tree. A module the caller's target lacks gives no edge.
TEST(QualifiedCalls, RustModulePathsStayInTheirCrateTarget) {
    TempDir repo;
    repo.write("Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n");
    for (const char* crate : {"a", "b"}) {
        const std::string root = std::string("crates/") + crate;
        repo.write(root + "/Cargo.toml", std::string("[package]\nname = \"") + crate + "\"\n");
        repo.write(root + "/src/lib.rs", "pub mod util;\n");
        repo.write(root + "/src/util.rs", "pub fn helper() {}\n");
        repo.write(root + "/tests/common.rs", "pub fn assert_matches(x: u8) {}\npub fn setup() {}\n");
        repo.write(root + "/examples/demo.rs", "mod common;\nfn main() { common::setup(); }\n");
    }
    repo.write("crates/a/tests/t.rs",
               "mod common;\n#[test]\nfn t() { common::assert_matches(1); crate::common::setup(); }\n");
    // b's tests declare their modules by a macro, which no module tree shows.
    repo.write("crates/b/tests/test.rs", "automod::dir!(\"tests/regression\");\n");
    repo.write("crates/b/tests/regression/issue1.rs",
               "use crate::common;\n#[test]\nfn issue1() { common::assert_matches(2); b::util::helper(); }\n");
    // c has no common module of its own in its tests.
    repo.write("crates/c/Cargo.toml", "[package]\nname = \"c\"\n");
    repo.write("crates/c/src/lib.rs", "pub fn f() { common::setup(); }\n");
    repo.write("crates/c/tests/it.rs", "#[test]\nfn it() { common::assert_matches(3); self::common::setup(); }\n");
    const BuiltIndex b = build_fixture_index(repo);
    const std::vector<CallCase> cases = {
        {"a's test reaches a's tests/common.rs", "crates/a/tests/t.rs", "t",
         {"crates/a/tests/common.rs:assert_matches", "crates/a/tests/common.rs:setup"}},
        {"b's test, its module from a macro, reaches b's and b's library", "crates/b/tests/regression/issue1.rs",
         "issue1", {"crates/b/tests/common.rs:assert_matches", "crates/b/src/util.rs:helper"}},
        {"an example reaches no test's module", "crates/a/examples/demo.rs", "main", {}},
        {"a library reaches no test's module", "crates/c/src/lib.rs", "f", {}},
        {"a test of a crate without the module reaches nothing", "crates/c/tests/it.rs", "it", {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

// Paths that start with a crate of the workspace, and module paths written
// in a crate target's root file (a test, an example).
struct FixtureCalls {
    const char* what;
    void (*write)(const TempDir&);
    std::vector<CallCase> cases;
};

// Three crates; alpha and gamma both have task::spawn and a top-level top,
// only gamma has task::join; beta calls them by crate, and keeps a module of
// its own named alpha.
void write_three_crates(const TempDir& repo) {
    repo.write("Cargo.toml", "[workspace]\nmembers = [\"alpha\", \"beta\", \"gamma\"]\n");
    for (const std::string crate : {"alpha", "beta", "gamma"}) {
        repo.write(crate + "/Cargo.toml", "[package]\nname = \"" + crate + "\"\n");
    }
    for (const std::string crate : {"alpha", "gamma"}) {
        repo.write(crate + "/src/lib.rs", "pub mod task;\npub fn top() {}\n");
        repo.write(crate + "/src/task.rs", "pub fn spawn() {}\n");
    }
    repo.write("gamma/src/task.rs", "pub fn spawn() {}\npub fn join() {}\n");
    // Two types named Semaphore in alpha: the crate's own sorts first.
    repo.write("alpha/src/sync/batch.rs",
               "pub(crate) struct Semaphore;\nimpl Semaphore {\n    pub(crate) fn new() -> Self { Semaphore }\n}\n");
    repo.write("alpha/src/sync/semaphore.rs",
               "pub struct Semaphore;\nimpl Semaphore {\n    pub fn new() -> Self { Semaphore }\n}\n");
    repo.write("beta/src/lib.rs",
               "mod local;\npub fn run() {\n    alpha::task::spawn();\n    alpha::top();\n}\n"
               "pub fn run_gamma() {\n    gamma::task::spawn();\n}\npub fn missing() {\n    alpha::task::join();\n}\n"
               "pub fn lock() {\n    alpha::sync::Semaphore::new();\n}\n");
    repo.write("beta/src/local.rs", "mod alpha;\npub fn run_local() {\n    alpha::task::spawn();\n}\n");
    repo.write("beta/src/local/alpha/mod.rs", "pub mod task;\n");
    repo.write("beta/src/local/alpha/task.rs", "pub fn spawn() {}\n");
}

// A runtime, its test helper crate and a utility crate that imports the
// helper's task module's Spawn beside calling the runtime's task::spawn; the
// runtime's tests make `tokio` a module name too.
void write_runtime_and_helpers(const TempDir& repo) {
    repo.write("Cargo.toml", "[workspace]\nmembers = [\"tokio\", \"tokio-test\", \"tokio-util\"]\n");
    for (const std::string crate : {"tokio", "tokio-test", "tokio-util"}) {
        repo.write(crate + "/Cargo.toml", "[package]\nname = \"" + crate + "\"\n");
    }
    repo.write("tokio/src/lib.rs", "pub mod task;\n");
    repo.write("tokio/src/task/mod.rs", "mod spawn;\npub use spawn::spawn;\n");
    repo.write("tokio/src/task/spawn.rs", "pub fn spawn() {}\n");
    repo.write("tokio/tests/support/mock.rs", "pub fn mock() {}\n");
    repo.write("tokio-test/src/lib.rs", "pub mod task;\n");
    repo.write("tokio-test/src/task.rs", "pub struct Spawn;\npub fn spawn() {}\n");
    repo.write("tokio-util/src/lib.rs",
               "use tokio_test::task::Spawn;\npub fn go() {\n    tokio::task::spawn();\n}\npub fn helper() {\n    tokio_test::task::spawn();\n}\n");
}

// A facade crate that re-exports its sibling crates under other names, as a
// library of a search tool does; the app calls through it.
void write_facade_crate(const TempDir& repo) {
    repo.write("Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n");
    repo.write("crates/app/Cargo.toml", "[package]\nname = \"app\"\n");
    repo.write("crates/grep/Cargo.toml", "[package]\nname = \"grep\"\n");
    repo.write("crates/searcher/Cargo.toml", "[package]\nname = \"grep-searcher\"\n");
    repo.write("crates/grep/src/lib.rs",
               "pub extern crate grep_searcher as searcher;\npub extern crate grep_cli as cli;\n");
    repo.write("crates/searcher/src/lib.rs", "mod mmap;\nmod searcher;\npub use mmap::MmapChoice;\n");
    repo.write("crates/searcher/src/mmap.rs",
               "pub struct MmapChoice;\nimpl MmapChoice {\n    pub fn never() -> MmapChoice { MmapChoice }\n}\n");
    repo.write("crates/searcher/src/searcher.rs",
               "pub struct Searcher;\nimpl Searcher {\n    pub fn new() -> Searcher { Searcher }\n}\n");
    repo.write("crates/app/src/main.rs",
               "fn main() {\n    grep::searcher::MmapChoice::never();\n    grep::searcher::Searcher::new();\n}\n");
}

// alpha's root re-exports its task module's spawn, beside a private spawn of
// another module; zeta has a module named alpha with a spawn of its own.
void write_root_reexport(const TempDir& repo) {
    repo.write("Cargo.toml", "[workspace]\nmembers = [\"alpha\", \"beta\", \"zeta\"]\n");
    for (const std::string crate : {"alpha", "beta", "zeta"}) {
        repo.write(crate + "/Cargo.toml", "[package]\nname = \"" + crate + "\"\n");
    }
    repo.write("alpha/src/lib.rs", "mod inner;\nmod task;\npub use task::spawn;\n");
    repo.write("alpha/src/inner.rs", "fn spawn() {}\n");
    repo.write("alpha/src/task.rs", "pub fn spawn() {}\n");
    repo.write("beta/src/lib.rs", "pub fn run() {\n    alpha::spawn();\n}\n");
    repo.write("zeta/src/lib.rs", "pub mod alpha;\n");
    repo.write("zeta/src/alpha.rs", "pub fn spawn() {}\n");
}

// A crate whose library, tests and examples each have a module common with f,
// two of them targets whose roots Cargo.toml names.
void write_target_modules(const TempDir& repo) {
    repo.write("Cargo.toml", "[package]\nname = \"mc\"\n[[example]]\nname = \"quick\"\n"
                             "path = \"examples/tutorial/quick.rs\"\n[[test]]\nname = \"suite\"\n"
                             "path = \"integration/suite.rs\"\n");
    repo.write("examples/tutorial/quick.rs", "mod common;\nfn main() {\n    common::f();\n}\n");
    repo.write("examples/tutorial/common.rs", "pub fn f() {}\n");
    repo.write("integration/suite.rs", "mod common;\n#[test]\nfn suite() {\n    common::f();\n}\n");
    repo.write("integration/common.rs", "pub fn f() {}\n");
    repo.write("src/lib.rs", "pub mod common;\n");
    repo.write("src/common.rs", "pub fn f() {}\n");
    repo.write("tests/common/mod.rs", "pub fn f() {}\n");
    repo.write("tests/it.rs", "mod common;\n#[test]\nfn it() {\n    common::f();\n    self::common::f();\n}\n");
    repo.write("examples/common.rs", "pub fn f() {}\n");
    repo.write("examples/demo.rs", "mod common;\nfn main() {\n    common::f();\n}\n");
    repo.write("src/bin/tool.rs", "mod common;\nfn main() {\n    common::f();\n}\n");
    repo.write("src/bin/common.rs", "pub fn f() {}\n");
}

TEST(QualifiedCalls, RustPathsReachTheNamedCrateAndTheTargetsOwnModule) {
    const std::vector<FixtureCalls> fixtures = {
        {"three crates", write_three_crates,
         {{"alpha::task::spawn is alpha's, not gamma's; alpha::top alpha's root function", "beta/src/lib.rs", "run",
           {"alpha/src/task.rs:spawn", "alpha/src/lib.rs:top"}},
          {"gamma::task::spawn is gamma's", "beta/src/lib.rs", "run_gamma", {"gamma/src/task.rs:spawn"}},
          {"alpha has no task::join: the path reads as without the crate rule, as alpha may re-export gamma's",
           "beta/src/lib.rs", "missing", {"gamma/src/task.rs:join"}},
          {"another crate reaches no pub(crate) function", "beta/src/lib.rs", "lock",
           {"alpha/src/sync/semaphore.rs:new"}},
          {"a module of the caller's named alpha shadows the crate", "beta/src/local.rs", "run_local",
           {"beta/src/local/alpha/task.rs:spawn"}}}},
        {"a runtime and its test helper", write_runtime_and_helpers,
         {{"tokio::task::spawn is the runtime's, not the test helper's", "tokio-util/src/lib.rs", "go",
           {"tokio/src/task/spawn.rs:spawn"}},
          {"a crate named with '-' read as '_'", "tokio-util/src/lib.rs", "helper",
           {"tokio-test/src/task.rs:spawn"}}}},
        {"a facade crate", write_facade_crate,
         {{"what the facade re-exports is found where it is defined", "crates/app/src/main.rs", "main",
           {"crates/searcher/src/mmap.rs:never", "crates/searcher/src/searcher.rs:new"}}}},
        {"a root that re-exports a module's function", write_root_reexport,
         {{"alpha::spawn is alpha's public spawn, not zeta's module alpha's", "beta/src/lib.rs", "run",
           {"alpha/src/task.rs:spawn"}}}},
        {"modules of crate targets", write_target_modules,
         {{"a test's own module before the library's", "tests/it.rs", "it", {"tests/common/mod.rs:f"}},
          {"an example's own module before the library's", "examples/demo.rs", "main", {"examples/common.rs:f"}},
          {"a binary's own module before the library's", "src/bin/tool.rs", "main", {"src/bin/common.rs:f"}},
          {"an example Cargo.toml places in a subfolder", "examples/tutorial/quick.rs", "main",
           {"examples/tutorial/common.rs:f"}},
          {"a test Cargo.toml places outside tests/", "integration/suite.rs", "suite", {"integration/common.rs:f"}}}},
    };
    for (const FixtureCalls& fixture : fixtures) {
        SCOPED_TRACE(fixture.what);
        TempDir repo;
        fixture.write(repo);
        const BuiltIndex b = build_fixture_index(repo);
        for (const CallCase& c : fixture.cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
        }
    }
}

TEST(QualifiedCalls, CppQualifiedCallsNameClassesAndNamespaces) {
    TempDir repo;
    repo.write("db/write_batch.h",
               "#include <string>\nnamespace leveldb {\nclass WriteBatch;\nclass WriteBatchInternal {\n public:\n"
               "  static int Count(const WriteBatch* b);\n};\ntemplate <class T> struct Box {\n"
               "  static Box make() { return Box(); }\n};\nstruct Handle {\n  Handle(int x) {}\n  int Count() { return 1; }\n};\n}\n");
    repo.write("db/write_batch.cc",
               "namespace leveldb {\nint WriteBatchInternal::Count(const WriteBatch* b) { return 0; }\n"
               "void WriteBatch::Append() {\n  WriteBatchInternal::Count(this);\n  Box<int>::make();\n"
               "  leveldb::WriteBatchInternal::Count(this);\n  leveldb::Handle(1);\n}\n"
               "int Total() {\n  return leveldb::Count();\n}\n}\n");
    repo.write("util/ns.cc",
               "namespace util {\nnamespace detail {\nint helper() { return 1; }\n}\nint move(int x) { return x; }\n"
               "int run() {\n  return detail::helper() + util::detail::helper() + std::move(1) + ::util::run2() + "
               "other::helper() + ::read(0) + ::checksum();\n}\nint run2() { return 2; }\n"
               "struct Reader {\n  int read(int fd) { return fd; }\n};\n}\n");
    repo.write("plain.c", "int helper(void) { return 0; }\nint main(void) { return helper(); }\n");
    repo.write("sum.c", "int checksum(void) { return 0; }\n");
    const BuiltIndex b = build_fixture_index(repo);
    const std::vector<CallCase> cases = {
        {"a class's static method, defined out of class; a template class; a constructor", "db/write_batch.cc",
         "Append", {"db/write_batch.cc:Count", "db/write_batch.h:make", "db/write_batch.h:Handle"}},
        // A namespace names no method of its classes.
        {"a method is named by its class alone", "db/write_batch.cc", "Total", {}},
        // std and other name no namespace here: no edge to util's move or
        // helper; ::read is no method, ::checksum a C function.
        {"nested namespaces, the global scope, unknown namespaces", "util/ns.cc", "run",
         {"util/ns.cc:helper", "util/ns.cc:run2", "sum.c:checksum"}},
        {"C keeps its plain calls", "plain.c", "main", {"plain.c:helper"}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callees(b, c.path, c.caller), c.expected);
    }
}

struct PathCase {
    std::string_view callee;
    std::optional<std::pair<std::string_view, std::vector<std::string_view>>> expected;
};

TEST(QualifiedCalls, CalleePaths) {
    using Q = std::vector<std::string_view>;
    const std::vector<PathCase> cases = {
        {"coop::budget", {{"budget", Q{"coop"}}}},
        {"crate::runtime::coop::budget", {{"budget", Q{"crate", "runtime", "coop"}}}},
        {"Vec::<u8>::with_capacity", {{"with_capacity", Q{"Vec"}}}},
        {"Box<T>::make", {{"make", Q{"Box"}}}},
        {"std::vector<a::B>::size", {{"size", Q{"std", "vector"}}}},
        {"ns::f<int>", {{"f", Q{"ns"}}}},
        {"::f", {{"f", Q{}}}},
        {"::testing::internal::Get", {{"Get", Q{"testing", "internal"}}}},
        {"P::operator<", {{"operator<", Q{"P"}}}},
        {"a :: b", {{"b", Q{"a"}}}},
        {"<T as Trait>::new", std::nullopt},
        {"decltype(x)::f", std::nullopt},
        {"a::::b", std::nullopt},
        {"a::", std::nullopt},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.callee);
        const std::optional<CalleePath> path = callee_path(c.callee);
        ASSERT_EQ(path.has_value(), c.expected.has_value());
        if (!path) continue;
        EXPECT_EQ(path->name, c.expected->first);
        EXPECT_EQ(path->qualifiers, c.expected->second);
    }
}

}  // namespace

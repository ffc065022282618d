// Import records resolved to files of a repository: the candidate paths
// first, then each language's own rule.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "index/builder/index_language.hpp"
#include "index/import_extraction.hpp"
#include "index/import_resolution.hpp"

using namespace tarvelline::index;

namespace {

// A repository as the resolver sees it. The positions in paths become file ids. Markers are (path,
// contents) pairs such as go.mod or Cargo.toml, and they are not listed in paths.
struct Repo {
    std::vector<std::string> paths;
    // Defaults to no markers; the Python, Java and script repositories give none.
    std::vector<ImportMarker> markers = {};
};

// One table row. what labels the row in failure output, and repo points at a namespace-scope
// constant that outlives the table. expected lists target paths in the resolver's order, repeats
// kept.
struct ResolutionCase {
    const char* what;
    const Repo* repo;
    const char* importer;
    const char* statement;  // one import statement, read with the importer's language
    std::vector<std::string> expected;
};

// Makes one ImportFile per path, with the language taken from the name after the last slash. It
// builds an ImportResolver over the files and markers and extracts the statement's imports in the
// importer's language. Each resolved id is then mapped back to its path, keeping order and repeats
// across imports.
std::vector<std::string> resolve_statement(const Repo& repo, std::string_view importer, std::string_view statement) {
    std::vector<ImportFile> files;
    // If importer is not among paths, this stays 0 and the first file acts as importer; every row
    // names a listed path.
    std::uint32_t importer_id = 0;
    for (const std::string& path : repo.paths) {
        // Read before push_back, so the id equals the file's position in both files and
        // repo.paths.
        if (path == importer) importer_id = static_cast<std::uint32_t>(files.size());
        // For a bare name rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
        files.push_back({path, index_language_of_name(path.substr(path.rfind('/') + 1))});
    }
    const ImportResolver resolver(files, repo.markers);
    std::vector<std::string> out;
    // One statement can yield several imports, as in "import os, json"; each is resolved in turn
    // and the results are appended.
    for (const Import& import : extract_imports(statement, files[importer_id].language)) {
        // Ids index repo.paths directly because files was filled in the same order.
        for (const std::uint32_t id : resolver.resolve(import, importer_id)) out.push_back(repo.paths[id]);
    }
    return out;
}

// Two folders hold a package pkg (src/ and other/). Both a/b.py and lib/a/b.py match a.b, and
// tests/ has no __init__.py. Together these let rows show which folders an absolute name searches,
// and in what order.
const Repo kPython = {{"src/pkg/__init__.py", "src/pkg/app.py", "src/pkg/helpers.py", "src/pkg/views/__init__.py",
                       "src/pkg/sub/__init__.py", "src/pkg/sub/deep.py", "src/pkg/models.py", "tests/test_app.py",
                       "tests/conftest.py", "other/pkg/__init__.py", "other/pkg/helpers.py", "lib/a/b.py", "a/b.py",
                       "top.py", "proj/core/__init__.py", "proj/core/engine.py"}};

// Only tokio has a Cargo.toml, so loose/src is no crate. foo/bar.rs sits at the root for the
// candidate-path row.
const Repo kRust = {{"tokio/src/lib.rs", "tokio/src/io/mod.rs", "tokio/src/io/read.rs", "tokio/src/net/tcp.rs",
                     "tokio/src/net/mod.rs", "tokio/src/util.rs", "tokio/tests/io.rs", "loose/src/x.rs",
                     "loose/src/y.rs", "foo/bar.rs"},
                    {{"tokio/Cargo.toml", ""}}};

// The root go.mod states its module path in quotes after a comment line. tools/go.mod opens a
// nested module, whose packages the root module does not claim. notes.py lies in the root
// package's folder but is never returned as a Go file.
const Repo kGo = {{"root.go", "root_test.go", "doc/doc.go", "doc/man.go", "doc/sub/x.go", "tools/go/t.go", "notes.py",
                   "doc/doc_test.go", "doc/export_test.go"},
                  {{"go.mod", "// header\nmodule \"github.com/x/cobra\"\n\ngo 1.15\n"},
                   {"tools/go.mod", "module github.com/x/cobra/tools\n"}}};

// java/util/List.java exists under two source folders, so one class import resolves to both.
const Repo kJava = {{"java.base/java/util/List.java", "java.base/java/util/Map.java",
                     "java.base/java/util/ArrayList.java", "other/java/util/List.java", "Util.java"}};

// Extension-less relative imports must find .ts and .js files; the .py file is never a target.
const Repo kScript = {{"src/app/main.ts", "src/app/util.ts", "src/lib/x.js", "pkg/mod.py"}};

TEST(ImportResolver, EachLanguageRule) {
    // Rows show precedence by the order of expected paths. For example, "use crate::io::{self,
    // AsyncRead}" yields io/mod.rs twice, once for self and once for AsyncRead, which falls back
    // to its module file.
    const ResolutionCase cases[] = {
        // Python
        {"relative module", &kPython, "src/pkg/app.py", "from .helpers import x", {"src/pkg/helpers.py"}},
        {"dot alone names the package and each submodule", &kPython, "src/pkg/app.py",
         "from . import views, helpers, not_a_module",
         {"src/pkg/__init__.py", "src/pkg/views/__init__.py", "src/pkg/helpers.py"}},
        {"two dots go one package up", &kPython, "src/pkg/sub/deep.py", "from .. import models",
         {"src/pkg/__init__.py", "src/pkg/models.py"}},
        {"relative from a package's __init__", &kPython, "src/pkg/sub/__init__.py", "from .deep import d",
         {"src/pkg/sub/deep.py"}},
        {"above the root resolves nothing", &kPython, "top.py", "from .. import x", {}},
        {"own file is never a target", &kPython, "src/pkg/__init__.py", "from . import app", {"src/pkg/app.py"}},
        {"absolute name in a src layout: a candidate", &kPython, "tests/test_app.py", "import pkg.sub.deep",
         {"src/pkg/sub/deep.py"}},
        {"absolute name in every folder that holds the package", &kPython, "tests/test_app.py",
         "from pkg import helpers",
         {"src/pkg/__init__.py", "other/pkg/__init__.py", "src/pkg/helpers.py", "other/pkg/helpers.py"}},
        {"package below the root", &kPython, "tests/test_app.py", "import core.engine", {"proj/core/engine.py"}},
        {"absolute name beside the importer's own package first", &kPython, "src/pkg/app.py",
         "import pkg.helpers", {"src/pkg/helpers.py"}},
        {"from package import module", &kPython, "src/pkg/app.py", "from pkg.sub import deep",
         {"src/pkg/sub/__init__.py", "src/pkg/sub/deep.py"}},
        {"script folder without a package", &kPython, "tests/test_app.py", "import conftest", {"tests/conftest.py"}},
        {"candidates first: a/b.py at the root wins", &kPython, "top.py", "import a.b", {"a/b.py"}},
        {"outside module", &kPython, "src/pkg/app.py", "import os, json", {}},
        // Rust
        {"crate path starts at the crate's src", &kRust, "tokio/src/net/tcp.rs", "use crate::io::{self, AsyncRead};",
         {"tokio/src/io/mod.rs", "tokio/src/io/mod.rs"}},
        {"trailing items dropped to a module file", &kRust, "tokio/src/net/tcp.rs", "use crate::io::read::Read;",
         {"tokio/src/io/read.rs"}},
        {"self from mod.rs", &kRust, "tokio/src/io/mod.rs", "pub use self::read::Read;", {"tokio/src/io/read.rs"}},
        {"super from a child file", &kRust, "tokio/src/net/tcp.rs", "use super::super::util::f;", {"tokio/src/util.rs"}},
        {"super glob names the parent module", &kRust, "tokio/src/net/tcp.rs", "use super::*;",
         {"tokio/src/net/mod.rs"}},
        {"crate item lives in lib.rs", &kRust, "tokio/src/util.rs", "use crate::Runtime;", {"tokio/src/lib.rs"}},
        {"self of its own module is no target", &kRust, "tokio/src/util.rs", "use self::Thing;", {}},
        {"no Cargo.toml: no crate", &kRust, "loose/src/x.rs", "use crate::y;", {}},
        {"outside crate", &kRust, "tokio/src/lib.rs", "use std::io::Read;", {}},
        {"candidates first", &kRust, "tokio/src/lib.rs", "use foo::bar;", {"foo/bar.rs"}},
        // Go
        {"module root package: its files but its tests", &kGo, "doc/doc.go", "import \"github.com/x/cobra\"",
         {"root.go"}},
        {"package below the module", &kGo, "root.go", "import (\n\t\"fmt\"\n\tc \"github.com/x/cobra/doc\"\n)",
         {"doc/doc.go", "doc/man.go"}},
        {"a test of another package sees no tests either", &kGo, "root_test.go",
         "import \"github.com/x/cobra/doc\"", {"doc/doc.go", "doc/man.go"}},
        {"an external test package beside the package sees its tests", &kGo, "doc/doc_test.go",
         "import \"github.com/x/cobra/doc\"", {"doc/doc.go", "doc/man.go", "doc/export_test.go"}},
        {"nested module wins", &kGo, "root.go", "import \"github.com/x/cobra/tools/go\"", {"tools/go/t.go"}},
        {"no such folder", &kGo, "root.go", "import \"github.com/x/cobra/none\"", {}},
        {"prefix is no module", &kGo, "root.go", "import \"github.com/x/cobrax/doc\"", {}},
        // Java
        {"class under any source folder", &kJava, "java.base/java/util/ArrayList.java", "import java.util.List;",
         {"java.base/java/util/List.java", "other/java/util/List.java"}},
        {"nested class names its file", &kJava, "java.base/java/util/ArrayList.java", "import java.util.Map.Entry;",
         {"java.base/java/util/Map.java"}},
        {"a class needs its package", &kJava, "java.base/java/util/List.java", "import a.Util;", {}},
        // JavaScript and TypeScript: the candidates alone
        {"relative script", &kScript, "src/app/main.ts", "import u from './util'", {"src/app/util.ts"}},
        {"parent folder", &kScript, "src/app/main.ts", "import x from '../lib/x'", {"src/lib/x.js"}},
        {"package name", &kScript, "src/app/main.ts", "import r from 'react'", {}},
    };
    // Every row shares this loop; EXPECT_EQ keeps checking later rows after a failure, and what
    // names the failing one.
    for (const ResolutionCase& c : cases) {
        EXPECT_EQ(resolve_statement(*c.repo, c.importer, c.statement), c.expected) << c.what;
    }
}

// A workspace of three packages and one outside it: each package knows its
// own library and its workspace members' by crate name ("-" read as "_", a
// [lib] name or path where one is set); a package without src/lib.rs has no
// library to name.
const Repo kCargo = {
    {"ws/rt/src/lib.rs", "ws/rt/src/sync/mod.rs", "ws/rt/src/sync/mpsc.rs", "ws/rt/tests/chan.rs",
     "ws/rt/benches/b.rs", "ws/rt/examples/e.rs", "ws/rt/build.rs", "ws/crates/rt-util/src/lib.rs",
     "ws/crates/rt-util/src/codec.rs", "ws/crates/named/lib/core.rs", "ws/app/src/main.rs", "ws/app/src/lib2.rs",
     "ws/excluded/src/lib.rs", "alone/src/lib.rs", "alone/src/x.rs", "alone/tests/t.rs"},
    {{"ws/Cargo.toml", "[workspace]\nmembers = [\n  \"rt\", # the runtime\n  \"./crates/*/\",\n  \"app\",\n]\n"},
     {"ws/rt/Cargo.toml", "[package]\nname = \"rt\"\ndescription = \"\"\"\n[lib]\npath = \"nowhere.rs\"\n\"\"\"\n"},
     {"ws/crates/rt-util/Cargo.toml", "package.name = 'rt-util'\n"},
     {"ws/crates/named/Cargo.toml", "[package]\nname = \"named-pkg\"\n\n[lib]\nname = \"core_lib\"\npath = \"lib/core.rs\"\n"},
     {"ws/app/Cargo.toml", "[package]\nname = \"app\"\n"},
     {"ws/excluded/Cargo.toml", "[package]\nname = \"excluded\"\n"},
     {"alone/Cargo.toml", "[package]\nname = \"alone\"\n"}}};

// A root package that also opens the workspace is one of its members.
const Repo kCargoRoot = {{"src/lib.rs", "src/x.rs", "tests/t.rs", "sub/src/lib.rs", "sub/src/y.rs"},
                         {{"Cargo.toml", "[package]\nname = \"root-pkg\"\n\n[workspace]\nmembers = [\"sub\"]\n"},
                          {"sub/Cargo.toml", "[package]\nname = \"sub-pkg\"\n"}}};

const Repo kJavaPackages = {{"src/a/b/C.java", "src/a/b/D.java", "src/a/b/sub/E.java", "lib/a/b/F.java",
                             "src/x/a/bb/G.java", "src/u/User.java", "src/a/b/C/Inner.py"}};

// One target per import form: a file of each extension, plus a folder holding index.ts.
const Repo kReExports = {{"src/index.ts", "src/a.ts", "src/c/index.ts", "src/polyfill.js", "src/lazy.tsx"}};

TEST(ImportResolver, ReExportsCrateNamesAndJavaWildcards) {
    // In "use rt::{sync, Runtime}" the results follow the item order: sync gives its mod.rs, and
    // Runtime, a crate item, gives lib.rs.
    const ResolutionCase cases[] = {
        // Re-exports, bare and dynamic imports resolve as any relative import.
        {"re-export", &kReExports, "src/index.ts", "export { w } from './a'", {"src/a.ts"}},
        {"re-export of a folder", &kReExports, "src/index.ts", "export * as c from './c'", {"src/c/index.ts"}},
        {"bare import", &kReExports, "src/index.ts", "import './polyfill'", {"src/polyfill.js"}},
        {"dynamic import", &kReExports, "src/index.ts", "const l = import('./lazy')", {"src/lazy.tsx"}},
        // Rust: crate names.
        {"integration test names its own crate", &kCargo, "ws/rt/tests/chan.rs", "use rt::sync::mpsc::Sender;",
         {"ws/rt/src/sync/mpsc.rs"}},
        {"bench, example and build script too", &kCargo, "ws/rt/benches/b.rs", "use rt::{sync, Runtime};",
         {"ws/rt/src/sync/mod.rs", "ws/rt/src/lib.rs"}},
        {"example", &kCargo, "ws/rt/examples/e.rs", "use rt;", {"ws/rt/src/lib.rs"}},
        {"build script", &kCargo, "ws/rt/build.rs", "use rt::sync;", {"ws/rt/src/sync/mod.rs"}},
        {"a member by its package name, dash read as underscore", &kCargo, "ws/rt/tests/chan.rs",
         "use rt_util::codec::Codec;", {"ws/crates/rt-util/src/codec.rs"}},
        {"the written package name is no crate name", &kCargo, "ws/rt/tests/chan.rs", "use rt-util::codec;", {}},
        {"a [lib] name and path", &kCargo, "ws/app/src/main.rs", "use core_lib::Thing;", {"ws/crates/named/lib/core.rs"}},
        {"the package name of a renamed library names nothing", &kCargo, "ws/app/src/main.rs", "use named_pkg::X;", {}},
        {"a package without a library", &kCargo, "ws/rt/tests/chan.rs", "use app::x;", {}},
        {"not a member of the workspace", &kCargo, "ws/rt/tests/chan.rs", "use excluded::x;", {}},
        {"outside the workspace", &kCargo, "alone/tests/t.rs", "use alone::x::y;", {"alone/src/x.rs"}},
        {"a member names the root package", &kCargoRoot, "sub/src/y.rs", "use root_pkg::x::f;", {"src/x.rs"}},
        {"the root package names a member", &kCargoRoot, "tests/t.rs", "use sub_pkg::y;", {"sub/src/y.rs"}},
        {"another workspace's crate", &kCargo, "alone/tests/t.rs", "use rt::sync;", {}},
        {"from a package outside any workspace, no member is known", &kCargo, "ws/excluded/src/lib.rs",
         "use rt::sync;", {}},
        // Java: static imports and wildcards.
        {"static member: its type's file", &kJavaPackages, "src/u/User.java", "import static a.b.C.m;",
         {"src/a/b/C.java"}},
        {"package wildcard: every file of the package, in every source folder", &kJavaPackages, "src/u/User.java",
         "import a.b.*;", {"src/a/b/C.java", "src/a/b/D.java", "lib/a/b/F.java"}},
        {"package wildcard leaves out the importer itself", &kJavaPackages, "src/a/b/D.java", "import a.b.*;",
         {"src/a/b/C.java", "lib/a/b/F.java"}},
        {"a type's wildcard: the type's file", &kJavaPackages, "src/u/User.java", "import static a.b.C.*;",
         {"src/a/b/C.java"}},
        {"nested types of a type", &kJavaPackages, "src/u/User.java", "import a.b.D.*;", {"src/a/b/D.java"}},
        {"no such package", &kJavaPackages, "src/u/User.java", "import java.util.*;", {}},
    };
    for (const ResolutionCase& c : cases) {
        EXPECT_EQ(resolve_statement(*c.repo, c.importer, c.statement), c.expected) << c.what;
    }
}

// Hostile statements: a path of thousands of names, or a long module with
// thousands of imported names, cost their length, not its square or cube;
// each row finishes at once and still finds what the path names.
TEST(ImportResolver, LongPathsStayLinear) {
    // The 20000 trailing names match no module, so the path must be cut back to io::read, as in
    // the shorter "use crate::io::read::Read" row.
    std::string many_names;
    for (int i = 0; i < 20000; ++i) many_names += "::x";
    std::string nested_classes;
    // Nested names after List still leave List.java under both source folders as targets, as
    // Map.Entry does for Map.java.
    for (int i = 0; i < 100000; ++i) nested_classes += ".x";
    std::string many_items;
    // A parenthesized list of 20000 imported names follows each long module.
    for (int i = 0; i < 20000; ++i) many_items += "a, ";
    // No file matches a module name of 100000 bytes, so both Python rows expect no targets.
    const std::string long_module(100000, 'm');
    const std::string rust = "use crate::io::read" + many_names + ";";
    const std::string java = "import java.util.List" + nested_classes + ";";
    const std::string python_relative = "from ." + long_module + " import (" + many_items + ")";
    const std::string python_absolute = "from pkg." + long_module + " import (" + many_items + ")";
    // The c_str() pointers stay valid because the strings live until the end of this scope, past
    // the loop.
    const ResolutionCase cases[] = {
        {"rust path of 20000 names", &kRust, "tokio/src/net/tcp.rs", rust.c_str(), {"tokio/src/io/read.rs"}},
        {"java class nested 100000 deep", &kJava, "java.base/java/util/ArrayList.java", java.c_str(),
         {"java.base/java/util/List.java", "other/java/util/List.java"}},
        {"python relative module of 100000 bytes", &kPython, "src/pkg/app.py", python_relative.c_str(), {}},
        {"python absolute module of 100000 bytes", &kPython, "src/pkg/app.py", python_absolute.c_str(), {}},
    };
    // These rows assert no time limit; only their results are checked.
    for (const ResolutionCase& c : cases) {
        EXPECT_EQ(resolve_statement(*c.repo, c.importer, c.statement), c.expected) << c.what;
    }
}

// A hostile workspace: hundreds of long member globs over thousands of
// packages cost a bounded amount of matching, and written-out members still
// count once the globs have used it up.
TEST(ImportResolver, ManyLongMemberGlobsStayCheap) {
    // The workspace root lists 250 member globs, then two written-out members, c-0 and c-1.
    Repo repo;
    std::string members = "[workspace]\nmembers = [";
    std::string long_glob = "crates/";
    // Each glob holds 2000 "*-" pairs after crates/, about 4000 bytes, and ends in its own number.
    for (int i = 0; i < 2000; ++i) long_glob += "*-";
    for (int i = 0; i < 250; ++i) members += "\"" + long_glob + std::to_string(i) + "\",";
    // The written members come after every glob, so they are read only after all 250 globs have
    // been matched.
    members += "\"crates/c-0\", \"crates/c-1\"]\n";
    repo.markers.push_back({"Cargo.toml", members});
    // Counts down from 9999 to 0, so the folders of c-1 and c-0 are added last.
    for (int i = 10000; i-- > 0;) {
        const std::string folder = "crates/c-" + std::to_string(i);
        repo.paths.push_back(folder + "/src/lib.rs");
        // Package names carry a dash; the import below names c-1 as c_1, the dash read as an
        // underscore.
        repo.markers.push_back({folder + "/Cargo.toml", "[package]\nname = \"c-" + std::to_string(i) + "\"\n"});
    }
    // The importer is an integration test of member c-0, so c-1's crate name is known to it.
    repo.paths.push_back("crates/c-0/tests/t.rs");
    const auto start = std::chrono::steady_clock::now();
    // c_1::x names no file of its own, so the target is c-1's lib.rs.
    EXPECT_EQ(resolve_statement(repo, "crates/c-0/tests/t.rs", "use c_1::x;"),
              std::vector<std::string>{"crates/c-1/src/lib.rs"});
    // The bound covers building the resolver and resolving together, since both happen inside
    // resolve_statement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Marker names are matched exactly and case-sensitively; go.sum is no marker.
TEST(ImportResolver, MarkerNames) {
    EXPECT_TRUE(is_import_marker_name("Cargo.toml"));
    EXPECT_TRUE(is_import_marker_name("go.mod"));
    EXPECT_FALSE(is_import_marker_name("cargo.toml"));
    EXPECT_FALSE(is_import_marker_name("go.sum"));
}

}  // namespace

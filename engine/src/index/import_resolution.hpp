#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// The paths an import source may name, in the order they are tried.
//
// A relative source ("./x", "../x") is joined to the importing file's
// directory and tried as is and with ".ts", ".js", ".tsx", ".jsx",
// "/index.ts", "/index.js", ".py" and "/__init__.py", each normalised ("" and
// "." components dropped, ".." removing the previous one, if any). Any other
// source S is tried, unnormalised, as S; R.rs and R/mod.rs (R: "::" made "/");
// D.py and D/__init__.py (D: "." made "/"); S.ts, S.js, S/index.ts,
// S/index.js; src/R.rs, src/D.py, src/S.ts and src/S.js.
std::vector<std::string> import_candidates(std::string_view source, std::string_view importer_path);

// Calls `visit` with each of those candidates in turn until it returns true;
// whether it did. A named source's candidates longer than `max_length` bytes
// (which no file path of that length bound can equal) are skipped unbuilt.
// The views `visit` gets are valid during the call only: named candidates
// are built in per-thread buffers, so trying them allocates nothing, and
// `visit` must not try candidates itself.
bool visit_import_candidates(std::string_view source, std::string_view importer_path, std::size_t max_length,
                             const std::function<bool(std::string_view)>& visit);

// The file id of the first candidate that `lookup` knows; none when no
// candidate is known. `lookup` maps an exact path text to a file id.
template <class Lookup>
std::optional<std::uint32_t> resolve_import(std::string_view source, std::string_view importer_path,
                                            Lookup&& lookup) {
    std::optional<std::uint32_t> found;
    visit_import_candidates(source, importer_path, std::string_view::npos, [&](std::string_view candidate) {
        found = lookup(candidate);
        return found.has_value();
    });
    return found;
}

// A file of the repository as the resolver sees it; `path` is '/'-separated,
// relative to the root, and must outlive the resolver.
struct ImportFile {
    std::string_view path;
    IndexLanguage language = IndexLanguage::Unknown;
};

// A project file that places imports: a Cargo.toml (its folder holds a
// crate, whose modules start at its src/ folder; its text names the package
// and may open a workspace, cargo_manifest.hpp) or a go.mod (its folder
// holds the Go module named by its "module" line, the only part of its text
// that is read).
struct ImportMarker {
    std::string path;  // relative to the root
    std::string text;  // the file's text; may be empty
};

// Whether a file name is one of the project files above.
bool is_import_marker_name(std::string_view file_name);

// Resolves import records (import_extraction.hpp) to files of one repository.
//
// The candidates above come first, in their order: the first one that names
// a file gives the target. Only when none does, the importing file's
// language applies its own rule:
// - Python: leading dots count up from the importing file's folder (one dot:
//   that folder), the dotted rest names mod.py or mod/__init__.py below it;
//   without dots the dotted name is looked up among the modules of every
//   folder that holds a top-level package (a file's module name counts from
//   the highest folder above it that still has an __init__.py), those beside
//   the importer's own top package first. Whatever the source resolved to, each
//   imported name of "from m import a" that is a module m.a adds that module.
// - Rust: crate:: starts at the src/ folder of the nearest folder upwards that
//   holds a Cargo.toml, self:: at the importing file's module (whose children
//   are beside a crate target's root file, rust_module_folder), each super:: one
//   module up; trailing names are dropped until x.rs or x/mod.rs (src/lib.rs or
//   src/main.rs for the crate's root) names a file. A path that starts with a
//   library's crate name starts at that library's root file (and its folder):
//   the crate name is the [lib] name, else the package name with "-" read as
//   "_"; the root file is the [lib] path, else src/lib.rs, and must exist.
//   The names known to a file are its own package's and, when the package is
//   a member of the workspace of the nearest Cargo.toml upwards that opens
//   one (its own included), those of that workspace's members: the folder of
//   that Cargo.toml itself, and each folder below it, relative to it, that a
//   member names, written out or as a glob whose "*" stays within a name (the
//   globs of one workspace match within a fixed amount of work; past it only
//   the written-out members count).
// - Go: a path inside a module of a go.mod (the longest matching module path)
//   names the Go files directly in that module's folder below it that are no
//   tests (x_test.go, which only the package's own tests see); all of them
//   for a test file of that same folder (an external test package).
// - Java: a.b.C names every a/b/C.java, under any folder; trailing names are
//   dropped (a nested class, a static member) down to two. A wildcard a.b.*
//   names every .java file directly in each folder a/b, under any folder
//   (the package's types); when no such folder holds one, a.b is read as a
//   type above (a.b.C.* imports the nested types of C).
// - JavaScript, TypeScript and other languages: the candidates alone.
// Targets of the language rules never include the importing file itself.
// A path a rule would try that is longer than every file path is skipped, so
// a hostile source costs about its own length.
//
// Read-only after construction: resolve may run on many threads at once.
class ImportResolver {
public:
    ImportResolver(std::span<const ImportFile> files, std::span<const ImportMarker> markers);

    // The ids (positions in `files`) that `import`, written in file
    // `importer`, resolves to: the candidates' target first, then the rule's
    // (in ascending id order within each step).
    std::vector<std::uint32_t> resolve(const Import& import, std::uint32_t importer) const;

    // The tree of the Rust crate target that the .rs file `path` belongs to,
    // within its crate (the nearest folder upwards with a Cargo.toml): the
    // crate's tests, examples or benches folder when the file is below one
    // ("crates/a/tests" for crates/a/tests/common.rs), else the crate's folder
    // itself, whose library (src/) every target of the crate and the
    // crates that depend on it may use. Nothing for a file of no crate.
    struct RustTarget {
        std::string tree;
        bool library = false;
    };
    std::optional<RustTarget> rust_target(std::string_view path) const;

    // The root file of the library that a Rust path starting with `name`
    // names in the .rs file `importer`, as resolve reads such a path: the
    // library of the file's own package or of a member of its workspace.
    // Nothing when none has that name.
    std::optional<std::uint32_t> rust_library_root(std::string_view name, std::uint32_t importer) const;

    // The folder that holds the child modules of the .rs file `path`:
    // "src/io.rs" and "src/io/mod.rs" give "src/io"; the root file of a crate
    // target gives its own folder: lib.rs, main.rs, a file directly in the
    // crate's tests/, examples/, benches/ or src/bin/ ("tests/it.rs", whose
    // `mod common;` is "tests/common.rs" or "tests/common/mod.rs"), the
    // crate's build.rs, and a file its Cargo.toml names the `path` of a
    // [[bin]], [[test]], [[example]] or [[bench]].
    std::string_view rust_module_folder(std::string_view path) const;

private:
    struct PythonModule {
        std::string_view prefix;  // the folder that holds its top-level package ("" for the root)
        std::string name;         // dotted, "" for an __init__.py at the root
    };
    struct GoModule {
        std::string folder;
        std::string path;
    };

    std::optional<std::uint32_t> file(std::string_view path) const;
    // Whether a path of `length` bytes may name a file: no longer than the longest path.
    bool fits_a_path(std::size_t length) const { return length <= longest_path_; }
    void add(std::uint32_t target, std::uint32_t importer, std::vector<std::uint32_t>& out) const;
    // Adds the first file among `stem` followed by each of `suffixes` in turn
    // (unless it is the importer); whether one was found.
    bool add_first_of(std::string_view stem, std::initializer_list<std::string_view> suffixes, std::uint32_t importer,
                      std::vector<std::uint32_t>& out) const;

    void index_python();
    void index_markers(std::span<const ImportMarker> markers);

    void resolve_python(const Import& import, std::uint32_t importer, bool source_found,
                        std::vector<std::uint32_t>& out) const;
    void python_modules_named(std::string_view name, std::uint32_t importer, std::vector<std::uint32_t>& out) const;
    void resolve_rust(std::string_view source, std::uint32_t importer, std::vector<std::uint32_t>& out) const;
    void index_rust_crates(const std::vector<std::pair<std::string, std::string_view>>& cargo_manifests);
    const std::string* rust_crate_root(std::string_view name, const std::string& crate_folder) const;
    // The crate of a .rs file: the nearest folder upwards that holds a Cargo.toml.
    std::optional<std::string_view> rust_crate_folder(std::string_view path) const;
    void resolve_go(std::string_view source, std::uint32_t importer, std::vector<std::uint32_t>& out) const;
    void resolve_java(std::string_view source, std::uint32_t importer, std::vector<std::uint32_t>& out) const;
    bool resolve_java_package(std::string_view package, std::uint32_t importer, std::vector<std::uint32_t>& out) const;

    std::vector<ImportFile> files_;
    std::unordered_map<std::string_view, std::uint32_t> ids_by_path_;  // the first of equal paths
    std::size_t longest_path_ = 0;                                     // bytes of the longest path
    std::vector<PythonModule> python_;                                 // per file; empty name outside Python
    std::unordered_map<std::string, std::vector<std::uint32_t>> python_by_name_;
    std::unordered_set<std::string, KeyedTextHash, std::equal_to<>> crate_folders_;  // folders that hold a Cargo.toml
    // Library crates by name: for a Cargo.toml's folder, its own library
    // (when it has one) and the workspace folder it is a member of; for a
    // workspace's folder, its members' libraries. Values are root files.
    struct RustPackage {
        std::string name;                          // empty when the package has no library
        std::string root_file;
        std::optional<std::string> workspace;      // the folder of its workspace's Cargo.toml
    };
    std::unordered_map<std::string, RustPackage> rust_packages_;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> rust_workspaces_;
    std::unordered_set<std::string, KeyedTextHash, std::equal_to<>> rust_library_names_;  // every library's crate name
    std::unordered_set<std::string, KeyedTextHash, std::equal_to<>> rust_target_roots_;   // root files Cargo.toml names
    std::vector<GoModule> go_modules_;                                 // longest module path first
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> go_by_folder_;
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> java_by_name_;  // by file name
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> java_by_folder_;
    // The folders of java_by_folder_ by their last name, each once, in first-file order.
    std::unordered_map<std::string_view, std::vector<std::string_view>> java_folders_by_name_;
};

}  // namespace tarvelline::index

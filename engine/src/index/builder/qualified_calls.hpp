#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/import_resolution.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// A callee written with a path (Rust `coop::budget`, `Self::new`,
// `crate::io::stdout`; C++ `WriteBatchInternal::Count`, `ns::f<int>`).
struct CalleePath {
    std::string_view name;                     // the last segment
    std::vector<std::string_view> qualifiers;  // the segments before it, outermost first
};

// The path of a callee that holds "::": its segments, blanks trimmed and
// generic arguments left out (`Vec::<u8>::new` gives Vec, new; `Box<T>::f`
// gives Box, f). A leading "::" (C++'s global scope) is dropped, so `::f`
// gives f without qualifiers. Nothing when a qualifier is no plain name
// (`<T as Trait>::f`, `decltype(x)::f`) or a segment is empty.
std::optional<CalleePath> callee_path(std::string_view callee);

// The symbols a qualified callee `a::b::f` may stand for: those named f that
// the last qualifier b names, as the parser saw them (model::Symbol::
// qualifiers): f is defined in an impl block, trait, class or struct named b
// (the innermost one around it), or, outside any type, inside a module or
// namespace named b; or f has no qualifier of its own and is written in a
// Rust file of module b (b.rs, b/mod.rs) or of a module below b (b/x.rs,
// which b may re-export with `pub use`). A path of two or more qualifiers
// whose first one names nothing in the repository (`mio::net::TcpStream::
// from_raw_socket`) stands for nothing, nor does a path whose last qualifier
// names nothing (`Vec::new`, `std::move`), nor a Rust path whose first
// segment names Rust's own crates (`std::io::Error::new`, or `Cell::new`
// after `use std::cell::Cell;`). A Rust path whose first segment names a
// library crate of the workspace (its [lib] name, else its package name with
// "-" read as "_"; ImportResolver::rust_library_root) stands only for symbols
// of that crate's tree, `alpha::f` for the functions of its root module
// (lib.rs) that belong to no type, unless the caller's file has a module or
// imports a name of that name. Where none of those has the name, the path
// widens (re-exports are not followed): `alpha::f` to any symbol of alpha's
// tree that belongs to no type and that the caller may name, `pub` from
// another crate (`pub use task::spawn;` in lib.rs); then any such path to
// what it would stand for without the crate rule, the crate's name counting
// as known (`grep::searcher::Searcher::new` through a facade crate's `pub
// extern crate grep_searcher as searcher;`). C++'s `::f`
// stands for the C and C++ functions named f of no namespace or class.
//
// In a Rust file, `Self` stands for the type of the caller's impl block or
// trait, and the module tree (import_resolution.hpp) is followed from the
// path's start: crate:: from the crate's root, self:: and each super:: from
// the caller's module, which is its innermost inline module before its file's
// module, a path that starts with a crate's name from that crate's root, and
// a path that starts with another name from the caller's file module (a
// child module declared there: `common::f` after `mod common;` in
// "tests/it.rs" leads to "tests/common.rs" or "tests/common/mod.rs"). `self::f`, `super::f` and `crate::f` name the
// functions of that module that belong to no type; otherwise the files the
// path leads to are preferred among the candidates.
//
// Read-only after construction.
class QualifiedCallTargets {
public:
    // `derived` holds one entry per file of `index`; `imports` resolves paths
    // among the same files. All three must outlive the object.
    QualifiedCallTargets(const SymbolIndex& index, std::span<const FileDerivations> derived,
                         const ImportResolver& imports);

    // The symbols that `path`, written in symbol `caller` of file `file`, may
    // stand for, in ascending order, into `candidates`; the files its module
    // path leads to, ascending, into `preferred`. Both are cleared first.
    void find(const CalleePath& path, std::uint32_t caller, std::uint32_t file, std::vector<std::uint32_t>& candidates,
              std::vector<std::uint32_t>& preferred) const;

    // Per file: the number of its Rust crate target's tree, UINT32_MAX for a
    // file of another language or of no crate.
    std::span<const std::uint32_t> rust_targets() const { return rust_target_; }

private:
    struct Key {
        std::string_view name;
        std::string_view qualifier;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    // Fills by_qualifier_, free_items_, global_ and the symbols' part of
    // known_; `file_modules` holds each Rust file's modules (rust_modules_of).
    void index_paths(const std::vector<std::vector<std::string_view>>& file_modules);
    std::span<const std::string> qualifiers_of(std::uint32_t symbol) const;
    // The module names among a symbol's qualifiers, innermost first.
    std::span<const std::string> modules_of(std::uint32_t symbol) const;
    // Whether `name` is a Rust module in a file of its own that the file
    // `file` may name without a path: a child module of its module, or one
    // at its crate's root (as a crate of the 2015 edition names them).
    bool declares_module(std::string_view name, std::uint32_t file) const;
    // The names by which a Rust file names something of Rust's own crates
    // rather than of the repository, sorted: those crates (std, core, alloc,
    // proc_macro) unless the file has a module of that name, and the names
    // that its `use` declarations bring in only from them (`use
    // std::cell::Cell;`) and that name no type of the file.
    std::vector<std::string_view> names_from_rust_crates(const IndexFile& file) const;
    // Whether a `self::name` or `crate::name` path of `file` may lead to a module
    // file of its own: some folder holding `name.rs` or `name/mod.rs` is the
    // file's module folder or a crate's src/ folder. When not, the module tree
    // need not be asked (declares_module is false).
    bool may_declare(std::size_t crate, const IndexFile& file) const;
    // Whether `first`, the first segment of a Rust path written in `file`, is one of those names.
    bool names_outside(std::string_view first, std::uint32_t file) const;
    // Whether a `use` declaration of `file` brings in `name` from another path
    // (`use crate::compat::tokio;`, or `as name`).
    bool imports_name(std::string_view name, std::uint32_t file) const;
    // The root file of the workspace crate that `first`, the first segment of
    // a Rust path written in `file`, names (ImportResolver::rust_library_root);
    // UINT32_MAX when it names none, or when a module or an imported name of
    // the file's own shadows it.
    std::uint32_t crate_named(std::string_view first, std::uint32_t file) const;
    // Drops from the candidates of a Rust path those that it names by a
    // module (not as members of a type) in a tree the caller's crate target
    // cannot reach: another target's tests, examples or benches, and for a
    // crate::, self:: or super:: path anything outside its own tree.
    void keep_reachable(std::string_view last, bool rooted, std::uint32_t file,
                        std::vector<std::uint32_t>& candidates) const;
    // Keeps of the candidates of a path that starts with the name of the
    // crate whose root file is `root` those of that crate's tree; for a caller
    // of `file` in another crate target, only its public ones (not
    // `pub(crate)`, `pub(super)`).
    void keep_in_crate(std::uint32_t root, std::uint32_t file, std::vector<std::uint32_t>& candidates) const;
    // What the last qualifier `last` of a Rust path written in symbol
    // `caller` names: itself, or for `Self` the caller's impl block or trait
    // (its first qualifier, when that names a type); empty for none, and for
    // crate, self and super.
    std::string_view rust_qualifier(std::string_view last, std::uint32_t caller) const;
    // find() for a path that starts with the name of the crate whose root
    // file is `root`, under the crate rule and its first widening; false when
    // it finds no candidate.
    bool find_in_crate(const CalleePath& path, std::uint32_t caller, std::uint32_t root, std::uint32_t file,
                       std::vector<std::uint32_t>& candidates, std::vector<std::uint32_t>& preferred) const;
    // Files `source` leads to from `file` through the module tree, ascending.
    void resolve_module_path(std::string source, std::uint32_t file, std::vector<std::uint32_t>& out) const;
    // The symbols named `name` of `file` that belong to no type and sit in
    // exactly the inline modules `modules` (innermost first) of that file.
    void module_members(std::string_view name, std::uint32_t file, std::span<const std::string> modules,
                        std::vector<std::uint32_t>& out) const;

    const SymbolIndex& index_;
    std::span<const FileDerivations> derived_;
    const ImportResolver& imports_;
    std::vector<const SymbolQualifiers*> qualifiers_;  // per symbol; null when it has none
    // (name, qualifier) -> the symbols of that name it names, ascending.
    std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> by_qualifier_;
    // Name -> the symbols of Rust files that belong to no type (no qualifier
    // of their own, or only inline modules), ascending.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>, KeyedTextHash, std::equal_to<>> free_items_;
    // Name -> the C and C++ functions of no namespace or class, ascending.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>, KeyedTextHash, std::equal_to<>> global_;
    // Per name of kRustCrates: the folders that hold a module file of that name.
    std::array<std::vector<std::string_view>, 4> crate_module_folders_;
    // Per file: names_from_rust_crates of a Rust file; empty for any other.
    std::vector<std::vector<std::string_view>> rust_crate_names_;
    // Per file: the number of its Rust crate target's tree (ImportResolver::rust_target); none
    // for a file of another language or of no crate, whose paths reach as they did before.
    std::vector<std::uint32_t> rust_target_;
    // Per tree number: whether it is a crate's src/, which every target may use.
    std::vector<bool> rust_library_;
    // Every qualifier, Rust file module, and Rust or C++ container symbol name: what a path may start with.
    std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> known_;
};

}  // namespace tarvelline::index

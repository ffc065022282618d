#include "index/builder/qualified_calls.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include <tbb/blocked_range.h>

#include "index/builder/parse_files.hpp"
#include "index/import_paths.hpp"
#include "scanner/file_kinds.hpp"
#include "system/worker_pool.hpp"
#include "text/ascii_bytes.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

// The most folder levels a Rust file's modules are read from.
constexpr std::size_t kModuleDepth = 8;

bool is_plain_name(std::string_view s) {
    if (s.empty() || (s.front() >= '0' && s.front() <= '9')) return false;
    return std::all_of(s.begin(), s.end(), text::is_name_byte);
}

// A segment without its generic arguments: `Box<T>` gives Box.
std::string_view without_arguments(std::string_view segment) {
    return text::trim_white_space(segment.substr(0, segment.find('<')));
}

// The Rust path roots that the module tree resolves.
bool is_module_root(std::string_view segment) { return segment == "crate" || segment == "self" || segment == "super"; }

// The crate target of a file that is not Rust or belongs to no crate.
constexpr std::uint32_t kNoTarget = UINT32_MAX;

// No file: no crate's root.
constexpr std::uint32_t kNoFile = UINT32_MAX;

// The crates of Rust's own distribution, which every crate can name without declaring them.
constexpr std::array<std::string_view, 4> kRustCrates = {"std", "core", "alloc", "proc_macro"};

// The first segment of a Rust path ("std::cell::Cell" gives std).
std::string_view first_segment(std::string_view path) { return path.substr(0, path.find("::")); }

// `prefix` followed by the qualifiers from `from` on, joined with "::".
std::string joined_path(std::string prefix, std::span<const std::string_view> qualifiers, std::size_t from) {
    for (std::size_t i = from; i < qualifiers.size(); ++i) {
        if (!prefix.empty()) prefix += "::";
        prefix.append(qualifiers[i]);
    }
    return prefix;
}

// The last segment of a Rust path ("std::cell::Cell" gives Cell).
std::string_view last_segment(std::string_view path) {
    const std::size_t separator = path.rfind("::");
    return separator == std::string_view::npos ? path : path.substr(separator + 2);
}

// The modules a Rust file belongs to, innermost first, up to the crate's
// src/ folder: `src/io/util/read_buf.rs` is in read_buf, util and io;
// `src/io/mod.rs` in io; a crate's root (lib.rs, main.rs) in none of its own.
std::vector<std::string_view> rust_modules_of(std::string_view path) {
    std::vector<std::string_view> modules;
    const std::string_view name = scanner::file_name_of(path);
    if (!name.ends_with(".rs")) return modules;
    const std::string_view stem = name.substr(0, name.size() - 3);
    if (stem == "lib" || stem == "main") return modules;
    if (stem != "mod") modules.push_back(stem);
    for (std::string_view folder = import_paths::folder_of(path);
         !folder.empty() && modules.size() < kModuleDepth; folder = import_paths::folder_of(folder)) {
        const std::string_view module = scanner::file_name_of(folder);
        if (module == "src") break;
        modules.push_back(module);
    }
    return modules;
}

}  // namespace

std::optional<CalleePath> callee_path(std::string_view callee) {
    // "::" inside generic arguments (`Vec<a::B>::new`) separates nothing.
    std::vector<std::string_view> segments;
    std::size_t depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < callee.size(); ++i) {
        const char c = callee[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (depth > 0) --depth;
        } else if (depth == 0 && c == ':' && i + 1 < callee.size() && callee[i + 1] == ':') {
            segments.push_back(callee.substr(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    segments.push_back(callee.substr(start));
    if (segments.size() > 1 && text::trim_white_space(segments.front()).empty()) segments.erase(segments.begin());

    CalleePath path;
    path.name = text::trim_white_space(segments.back());
    // An operator keeps its "<"; any other name loses its generic arguments.
    if (!path.name.starts_with("operator")) path.name = without_arguments(path.name);
    if (path.name.empty()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const std::string_view segment = text::trim_white_space(segments[i]);
        // Rust's turbofish (`Vec::<u8>::new`) only gives arguments to the segment before it.
        if (i > 0 && segment.starts_with('<')) continue;
        const std::string_view qualifier = without_arguments(segment);
        if (!is_plain_name(qualifier)) return std::nullopt;
        path.qualifiers.push_back(qualifier);
    }
    return path;
}

std::size_t QualifiedCallTargets::KeyHash::operator()(const Key& key) const {
    const KeyedTextHash hash;
    return hash(key.name) ^ (hash(key.qualifier) * 0x9e3779b97f4a7c15ull);
}

QualifiedCallTargets::QualifiedCallTargets(const SymbolIndex& index, std::span<const FileDerivations> derived,
                                           const ImportResolver& imports)
    : index_(index), derived_(derived), imports_(imports), qualifiers_(index.symbols.size(), nullptr) {
    std::vector<std::vector<std::string_view>> file_modules(index.files.size());
    for (const IndexFile& file : index.files) {
        if (file.id >= derived.size()) continue;
        for (const SymbolQualifiers& entry : derived[file.id].qualifiers) {
            const std::uint64_t id = std::uint64_t{file.symbols_start} + entry.symbol;
            if (id < file.symbols_end && id < qualifiers_.size() && !entry.names.empty() &&
                entry.modules <= entry.names.size()) {
                qualifiers_[static_cast<std::size_t>(id)] = &entry;
            }
        }
        if (file.language == IndexLanguage::Rust) {
            file_modules[file.id] = rust_modules_of(file.path);
            known_.insert(file_modules[file.id].begin(), file_modules[file.id].end());
        }
    }
    // Each Rust file's crate target, numbered by its tree.
    rust_target_.assign(index.files.size(), kNoTarget);
    std::unordered_map<std::string, std::uint32_t> trees;
    for (const IndexFile& file : index.files) {
        if (file.language != IndexLanguage::Rust) continue;
        std::optional<ImportResolver::RustTarget> target = imports.rust_target(file.path);
        if (!target) continue;
        const auto [at, added] = trees.try_emplace(std::move(target->tree), static_cast<std::uint32_t>(trees.size()));
        if (added) rust_library_.push_back(target->library);
        rust_target_[file.id] = at->second;
    }
    for (const IndexFile& file : index.files) {
        const std::string_view path = file.path;
        if (!path.ends_with(".rs")) continue;
        const std::string_view stem = scanner::file_name_of(path.substr(0, path.size() - 3));
        const std::string_view folder = import_paths::folder_of(path);
        for (std::size_t k = 0; k < kRustCrates.size(); ++k) {
            if (stem == kRustCrates[k]) crate_module_folders_[k].push_back(folder);
            if (stem == "mod" && scanner::file_name_of(folder) == kRustCrates[k]) {
                crate_module_folders_[k].push_back(import_paths::folder_of(folder));
            }
        }
    }
    // The names each Rust file takes from Rust's own crates (a few module
    // paths resolved per file, one job each) and the path tables read none
    // of each other.
    rust_crate_names_.resize(index.files.size());
    system::parallel_invoke(
        [&] {
            system::parallel_for(tbb::blocked_range<std::size_t>(0, index.files.size(), 1),
                                 [&](const tbb::blocked_range<std::size_t>& range) {
                                     for (std::size_t f = range.begin(); f != range.end(); ++f) {
                                         const IndexFile& file = index.files[f];
                                         if (file.language == IndexLanguage::Rust) {
                                             rust_crate_names_[f] = names_from_rust_crates(file);
                                         }
                                     }
                                 });
        },
        [&] { index_paths(file_modules); });
}

void QualifiedCallTargets::index_paths(const std::vector<std::vector<std::string_view>>& file_modules) {
    const SymbolIndex& index = index_;
    // Only Rust and C++ callees are written with paths; C++ may call a C function as `::f`.
    for (const IndexSymbol& symbol : index.symbols) {
        const IndexFile& file = index.files[symbol.file_id];
        if (file.language == IndexLanguage::C) {
            if (symbol.kind == IndexSymbolKind::Function) global_[symbol.name].push_back(symbol.id);
            continue;
        }
        if (file.language != IndexLanguage::Rust && file.language != IndexLanguage::Cpp) continue;
        if (is_container_kind(symbol.kind)) known_.insert(symbol.name);
        if (const std::span<const std::string> names = qualifiers_of(symbol.id); !names.empty()) {
            // A member of a type is named by that type alone: `Outer::f`,
            // `module::f` or `ns::f` never stand for a method of Inner. A C++
            // constructor is also named by its class's namespaces (`ns::Inner(x)`).
            const std::span<const std::string> modules = modules_of(symbol.id);
            const bool member = names.size() > modules.size();
            if (!member && file.language == IndexLanguage::Rust) free_items_[symbol.name].push_back(symbol.id);
            for (const std::string& name : member ? names.first(1) : names) {
                by_qualifier_[Key{symbol.name, name}].push_back(symbol.id);
            }
            if (member && symbol.name == names.front()) {
                for (const std::string& name : modules) by_qualifier_[Key{symbol.name, name}].push_back(symbol.id);
            }
            known_.insert(names.begin(), names.end());
            continue;
        }
        if (file.language != IndexLanguage::Rust) {
            if (symbol.kind == IndexSymbolKind::Function) global_[symbol.name].push_back(symbol.id);
            continue;
        }
        free_items_[symbol.name].push_back(symbol.id);
        for (const std::string_view module : file_modules[file.id]) {
            by_qualifier_[Key{symbol.name, module}].push_back(symbol.id);
        }
    }
}

std::span<const std::string> QualifiedCallTargets::qualifiers_of(std::uint32_t symbol) const {
    if (symbol >= qualifiers_.size() || qualifiers_[symbol] == nullptr) return {};
    return qualifiers_[symbol]->names;
}

std::span<const std::string> QualifiedCallTargets::modules_of(std::uint32_t symbol) const {
    if (symbol >= qualifiers_.size() || qualifiers_[symbol] == nullptr) return {};
    const SymbolQualifiers& entry = *qualifiers_[symbol];
    return std::span<const std::string>(entry.names).subspan(entry.names.size() - entry.modules);
}

void QualifiedCallTargets::resolve_module_path(std::string source, std::uint32_t file,
                                               std::vector<std::uint32_t>& out) const {
    Import import;
    import.source = std::move(source);
    out = imports_.resolve(import, file);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void QualifiedCallTargets::module_members(std::string_view name, std::uint32_t file,
                                          std::span<const std::string> modules,
                                          std::vector<std::uint32_t>& out) const {
    const std::vector<std::uint32_t>* group = nullptr;
    if (modules.empty()) {
        const auto found = free_items_.find(name);
        if (found != free_items_.end()) group = &found->second;
    } else {
        const auto found = by_qualifier_.find(Key{name, modules.front()});
        if (found != by_qualifier_.end()) group = &found->second;
    }
    if (group == nullptr) return;
    // Ids ascend with their files: the file's own are one run of the group.
    const IndexFile& owner = index_.files[file];
    const auto first = std::lower_bound(group->begin(), group->end(), owner.symbols_start);
    const auto last = std::lower_bound(first, group->end(), owner.symbols_end);
    for (const std::uint32_t id : std::span<const std::uint32_t>(first, last)) {
        const std::span<const std::string> own = qualifiers_of(id);
        if (own.size() == modules_of(id).size() && std::equal(own.begin(), own.end(), modules.begin(), modules.end())) {
            out.push_back(id);
        }
    }
}

bool QualifiedCallTargets::declares_module(std::string_view name, std::uint32_t file) const {
    // A path that names no module resolves as its start alone does.
    std::vector<std::uint32_t> module;
    std::vector<std::uint32_t> start;
    for (const std::string_view from : {"self", "crate"}) {
        resolve_module_path(std::string(from).append("::").append(name), file, module);
        resolve_module_path(std::string(from), file, start);
        if (module != start) return true;
    }
    return false;
}

bool QualifiedCallTargets::may_declare(std::size_t crate, const IndexFile& file) const {
    const std::string_view path = file.path;
    if (!path.ends_with(".rs")) return false;
    const std::string_view own = imports_.rust_module_folder(path);
    for (const std::string_view folder : crate_module_folders_[crate]) {
        if (folder == own || folder == "src" || folder.ends_with("/src")) return true;
    }
    return false;
}

std::vector<std::string_view> QualifiedCallTargets::names_from_rust_crates(const IndexFile& file) const {
    // The crates the file names as such: those it has no module of.
    std::vector<std::string_view> crates;
    std::vector<std::string_view> inside;
    for (std::size_t k = 0; k < kRustCrates.size(); ++k) {
        const bool declared = may_declare(k, file) && declares_module(kRustCrates[k], file.id);
        (declared ? inside : crates).push_back(kRustCrates[k]);
    }
    std::vector<std::string_view> outside = crates;
    for (const Import& import : file.imports) {
        const bool from_crates =
            std::find(crates.begin(), crates.end(), first_segment(import.source)) != crates.end();
        (from_crates ? outside : inside).push_back(last_segment(import.source));
    }
    // A type of the file's own is no import: `use std::fs::File as StdFile;` beside `struct File`.
    for (std::uint32_t id = file.symbols_start; id < file.symbols_end && id < index_.symbols.size(); ++id) {
        if (is_container_kind(index_.symbols[id].kind)) inside.push_back(index_.symbols[id].name);
    }
    std::sort(outside.begin(), outside.end());
    std::sort(inside.begin(), inside.end());
    std::vector<std::string_view> names;
    std::set_difference(outside.begin(), outside.end(), inside.begin(), inside.end(), std::back_inserter(names));
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool QualifiedCallTargets::imports_name(std::string_view name, std::uint32_t file) const {
    for (const Import& import : index_.files[file].imports) {
        if (last_segment(import.source) == name && first_segment(import.source) != name) return true;
    }
    if (file >= derived_.size()) return false;
    const std::vector<ImportBinding>& bindings = derived_[file].import_names.bindings;
    return std::any_of(bindings.begin(), bindings.end(), [&](const ImportBinding& b) { return b.name == name; });
}

std::uint32_t QualifiedCallTargets::crate_named(std::string_view first, std::uint32_t file) const {
    const std::optional<std::uint32_t> root = imports_.rust_library_root(first, file);
    if (!root || rust_target_[*root] == kNoTarget) return kNoFile;
    // A module or an imported name of the caller's own shadows the crate.
    if (imports_name(first, file) || declares_module(first, file)) return kNoFile;
    return *root;
}

bool QualifiedCallTargets::names_outside(std::string_view first, std::uint32_t file) const {
    const std::vector<std::string_view>& names = rust_crate_names_[file];
    return std::binary_search(names.begin(), names.end(), first);
}

void QualifiedCallTargets::keep_reachable(std::string_view last, bool rooted, std::uint32_t file,
                                          std::vector<std::uint32_t>& candidates) const {
    const std::uint32_t own = rust_target_[file];
    if (own == kNoTarget) return;
    std::erase_if(candidates, [&](std::uint32_t id) {
        // A member of the type the path names: `Type::f` reaches across crates through imports.
        const std::span<const std::string> names = qualifiers_of(id);
        if (!rooted && names.size() > modules_of(id).size() && names.front() == last) return false;
        const std::uint32_t target = rust_target_[index_.symbols[id].file_id];
        if (target == own || target == kNoTarget) return false;
        return rooted || !rust_library_[target];
    });
}

void QualifiedCallTargets::keep_in_crate(std::uint32_t root, std::uint32_t file,
                                         std::vector<std::uint32_t>& candidates) const {
    const std::uint32_t tree = rust_target_[root];
    const bool outside = rust_target_[file] != tree;
    std::erase_if(candidates, [&](std::uint32_t id) {
        const IndexSymbol& symbol = index_.symbols[id];
        return rust_target_[symbol.file_id] != tree || (outside && symbol.visibility == Visibility::Internal);
    });
}

std::string_view QualifiedCallTargets::rust_qualifier(std::string_view last, std::uint32_t caller) const {
    if (is_module_root(last)) return {};
    if (last != "Self") return last;
    // The caller's impl block or trait: its first qualifier, when that names a type.
    const std::span<const std::string> own = qualifiers_of(caller);
    return own.size() == modules_of(caller).size() ? std::string_view() : std::string_view(own.front());
}

bool QualifiedCallTargets::find_in_crate(const CalleePath& path, std::uint32_t caller, std::uint32_t root,
                                         std::uint32_t file, std::vector<std::uint32_t>& candidates,
                                         std::vector<std::uint32_t>& preferred) const {
    const std::span<const std::string_view> qualifiers = path.qualifiers;
    resolve_module_path(joined_path("", qualifiers, 0), file, preferred);
    if (qualifiers.size() == 1) {
        // `alpha::f`: as `crate::f` is in alpha, a function of its root module.
        module_members(path.name, root, {}, candidates);
        keep_in_crate(root, file, candidates);
        if (!candidates.empty()) return true;
        // The root may re-export it (`pub use task::spawn;`): any of the
        // crate's that belongs to no type and that the caller may name.
        const auto found = free_items_.find(path.name);
        if (found != free_items_.end()) candidates = found->second;
        keep_in_crate(root, file, candidates);
        // Another crate names only what the crate re-exports, which is `pub`.
        if (rust_target_[file] != rust_target_[root]) {
            std::erase_if(candidates,
                          [&](std::uint32_t id) { return index_.symbols[id].visibility != Visibility::Public; });
        }
        return !candidates.empty();
    }
    const std::string_view last = rust_qualifier(qualifiers.back(), caller);
    if (last.empty()) return false;
    const auto found = by_qualifier_.find(Key{path.name, last});
    if (found != by_qualifier_.end()) candidates = found->second;
    keep_in_crate(root, file, candidates);
    return !candidates.empty();
}

void QualifiedCallTargets::find(const CalleePath& path, std::uint32_t caller, std::uint32_t file,
                                std::vector<std::uint32_t>& candidates, std::vector<std::uint32_t>& preferred) const {
    candidates.clear();
    preferred.clear();
    if (file >= index_.files.size()) return;
    const IndexLanguage language = index_.files[file].language;
    const std::span<const std::string_view> qualifiers = path.qualifiers;
    if (qualifiers.empty()) {
        // C++'s `::f`: a function of the global namespace, often the C library's.
        if (language != IndexLanguage::Cpp) return;
        const auto found = global_.find(path.name);
        if (found != global_.end()) candidates = found->second;
        return;
    }
    const bool rust = language == IndexLanguage::Rust;
    const std::string_view first = qualifiers.front();
    const bool rooted = rust && is_module_root(first);
    const bool named = rust && !rooted && first != "Self";  // may start with a crate's name
    if (named && names_outside(first, file)) return;
    // A path that starts with a crate of the workspace reaches that crate's
    // library; where nothing there has the name (a facade crate that
    // re-exports another, `pub extern crate grep_searcher as searcher;`), it
    // reads as any other path, whose first name is known: the crate's.
    const std::uint32_t crate_root = named ? crate_named(first, file) : kNoFile;
    if (crate_root != kNoFile) {
        if (find_in_crate(path, caller, crate_root, file, candidates, preferred)) return;
        candidates.clear();
        preferred.clear();
    }
    if (qualifiers.size() > 1 && !rooted && !(rust && first == "Self") && crate_root == kNoFile &&
        !known_.contains(first)) {
        return;
    }

    if (rooted && first != "crate") {
        const std::size_t steps = first == "self" ? 1 : static_cast<std::size_t>(
            std::find_if(qualifiers.begin(), qualifiers.end(), [](std::string_view q) { return q != "super"; }) -
            qualifiers.begin());
        const std::size_t climbs = first == "self" ? 0 : steps;
        const std::span<const std::string> inline_modules = modules_of(caller);
        if (climbs <= inline_modules.size()) {
            // Still inside the caller's file: its inline modules, or its file's module.
            if (steps == qualifiers.size()) {
                module_members(path.name, file, inline_modules.subspan(climbs), candidates);
                keep_reachable(first, true, file, candidates);
                return;
            }
            if (climbs == inline_modules.size()) {
                resolve_module_path(joined_path("self", qualifiers, steps), file, preferred);
            }
            preferred.insert(std::upper_bound(preferred.begin(), preferred.end(), file), file);
            preferred.erase(std::unique(preferred.begin(), preferred.end()), preferred.end());
        } else {
            std::string climb;
            for (std::size_t i = inline_modules.size(); i < climbs; ++i) climb += climb.empty() ? "super" : "::super";
            resolve_module_path(joined_path(climb, qualifiers, steps), file, preferred);
            if (steps == qualifiers.size()) {
                for (const std::uint32_t target : preferred) module_members(path.name, target, {}, candidates);
                std::sort(candidates.begin(), candidates.end());
                keep_reachable(first, true, file, candidates);
                return;
            }
        }
    } else if (rust && first == "crate") {
        resolve_module_path(joined_path("", qualifiers, 0), file, preferred);
        if (qualifiers.size() == 1) {
            for (const std::uint32_t target : preferred) module_members(path.name, target, {}, candidates);
            std::sort(candidates.begin(), candidates.end());
            keep_reachable(first, true, file, candidates);
            return;
        }
    } else if (rust && first != "Self") {
        resolve_module_path(joined_path("self", qualifiers, 0), file, preferred);
    }

    const std::string_view last = rust ? rust_qualifier(qualifiers.back(), caller) : qualifiers.back();
    if (last.empty()) return;
    const auto found = by_qualifier_.find(Key{path.name, last});
    if (found != by_qualifier_.end()) candidates = found->second;
    if (rust) keep_reachable(last, rooted, file, candidates);
}

}  // namespace tarvelline::index

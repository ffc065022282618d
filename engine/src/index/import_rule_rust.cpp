#include <algorithm>

#include "glob/glob.hpp"
#include "index/cargo_manifest.hpp"
#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"
#include "scanner/file_kinds.hpp"

namespace tarvelline::index {
namespace {

using import_paths::folder_of;
using import_paths::join;

std::vector<std::string_view> path_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t sep = path.find("::", start);
        if (sep == std::string_view::npos) sep = path.size();
        if (sep > start) segments.push_back(path.substr(start, sep - start));
        start = sep + 2;
    }
    return segments;
}

// `path` relative to its crate's folder `crate` (which holds it).
std::string_view within_crate(std::string_view path, std::string_view crate) {
    return crate.empty() ? path : path.substr(std::min(path.size(), crate.size() + 1));
}

// Whether the .rs file `path` of the crate in folder `crate` is the root of a
// crate target that Cargo finds by its place: a test, example, bench or
// binary written directly in tests/, examples/, benches/ or src/bin/, or the
// build script. (Cargo.toml may name other roots: ImportResolver keeps those.)
bool is_target_root(std::string_view path, std::string_view crate) {
    const std::string_view own = within_crate(path, crate);
    const std::string_view folder = folder_of(own);
    return folder == "tests" || folder == "examples" || folder == "benches" || folder == "src/bin" ||
           own == "build.rs";
}

// The folder that holds a module's children: "src/io.rs" and "src/io/mod.rs"
// both give "src/io"; a crate target's root (lib.rs, main.rs, "tests/it.rs")
// gives its own folder, as `mod common;` there names "tests/common.rs".
// `crate` is the file's crate folder; a file of no crate is the root of no
// target. `declared_root`: the crate's Cargo.toml names the file a target's root.
std::string_view module_folder(std::string_view file, std::optional<std::string_view> crate, bool declared_root) {
    const std::string_view stem = file.substr(0, file.size() - 3);  // without ".rs"
    const std::string_view name = scanner::file_name_of(stem);
    const bool root = name == "mod" || name == "lib" || name == "main" || declared_root ||
                      (crate && is_target_root(file, *crate));
    return root ? folder_of(stem) : stem;
}

// The crate name code writes for a library: Cargo reads "-" as "_".
std::string crate_name_of(std::string_view name) { return import_paths::with_separator(name, '-', '_'); }

// A member as written ("./crates/a/", "tokio") made a folder path relative to its workspace.
std::string_view member_folder(std::string_view member) {
    while (member.starts_with("./")) member.remove_prefix(2);
    while (member.ends_with('/')) member.remove_suffix(1);
    return member;
}

// `folder` relative to `workspace` ("" for the workspace itself); nothing when it is not below it.
std::optional<std::string_view> below(std::string_view folder, std::string_view workspace) {
    if (folder == workspace) return std::string_view();
    if (workspace.empty()) return folder;
    if (folder.size() > workspace.size() && folder.starts_with(workspace) && folder[workspace.size()] == '/') {
        return folder.substr(workspace.size() + 1);
    }
    return std::nullopt;
}

// Matching a glob costs up to its length times the text's. The member globs
// of one workspace share this much of that work, so that a manifest of many
// long globs over many packages costs a fraction of a second, not minutes;
// real ones use a few short globs and stay far below it.
constexpr std::size_t kMemberGlobWork = std::size_t{1} << 26;

// The members of one workspace: written-out folders and globs.
class WorkspaceMembers {
public:
    explicit WorkspaceMembers(const std::vector<std::string>& members) {
        glob::GlobOptions options;
        options.literal_separator = true;  // "crates/*" names the folders directly in crates/
        for (const std::string& member : members) {
            const std::string_view folder = member_folder(member);
            if (folder.find_first_of("*?[") == std::string_view::npos) {
                exact_.emplace(folder);
            } else if (auto compiled = glob::Glob::compile(folder, options)) {
                globs_.push_back(std::move(*compiled));
            }
        }
    }

    // Whether the folder `relative` to the workspace is a member. Once the
    // globs have used up their work, only written-out folders are.
    bool holds(std::string_view relative) {
        if (relative.empty() || exact_.contains(std::string(relative))) return true;
        for (const glob::Glob& g : globs_) {
            const std::size_t cost = (g.pattern().size() + 1) * (relative.size() + 1);
            if (cost > work_left_) {
                work_left_ = 0;
                return false;
            }
            work_left_ -= cost;
            if (g.matches(relative)) return true;
        }
        return false;
    }

private:
    std::unordered_set<std::string> exact_;
    std::vector<glob::Glob> globs_;
    std::size_t work_left_ = kMemberGlobWork;
};

}  // namespace

void ImportResolver::index_rust_crates(const std::vector<std::pair<std::string, std::string_view>>& cargo_manifests) {
    std::vector<CargoManifest> manifests;
    manifests.reserve(cargo_manifests.size());
    for (const auto& [folder, text] : cargo_manifests) {
        CargoManifest manifest = read_cargo_manifest(text);
        RustPackage& package = rust_packages_[folder];
        if (manifest.package_name) {
            std::string root = join(folder, member_folder(manifest.lib_path.value_or("src/lib.rs")));
            if (file(root)) {
                package.name = crate_name_of(manifest.lib_name.value_or(*manifest.package_name));
                rust_library_names_.insert(package.name);
                package.root_file = std::move(root);
            }
        }
        for (const std::string& path : manifest.target_paths) {
            std::string root = join(folder, member_folder(path));
            if (root.ends_with(".rs") && file(root)) rust_target_roots_.insert(std::move(root));
        }
        manifests.push_back(std::move(manifest));
    }
    // A package belongs to the nearest workspace upwards (its own folder
    // included) when that workspace lists it among its members. Packages are
    // grouped by that workspace first, so that only one workspace's member
    // globs are held at a time.
    std::unordered_map<std::string_view, std::size_t> workspace_of_folder;  // manifest position
    for (std::size_t i = 0; i < cargo_manifests.size(); ++i) {
        if (manifests[i].workspace) workspace_of_folder.try_emplace(cargo_manifests[i].first, i);
    }
    std::vector<std::vector<std::size_t>> packages_of(cargo_manifests.size());
    for (std::size_t i = 0; i < cargo_manifests.size(); ++i) {
        for (std::string_view up = cargo_manifests[i].first;; up = folder_of(up)) {
            if (const auto found = workspace_of_folder.find(up); found != workspace_of_folder.end()) {
                packages_of[found->second].push_back(i);
                break;
            }
            if (up.empty()) break;
        }
    }
    for (std::size_t w = 0; w < cargo_manifests.size(); ++w) {
        if (packages_of[w].empty()) continue;
        const std::string& workspace = cargo_manifests[w].first;
        WorkspaceMembers members(manifests[w].members);
        for (const std::size_t i : packages_of[w]) {
            const std::string& folder = cargo_manifests[i].first;
            if (!members.holds(*below(folder, workspace))) continue;
            RustPackage& package = rust_packages_[folder];
            package.workspace = workspace;
            if (!package.name.empty()) rust_workspaces_[workspace].try_emplace(package.name, package.root_file);
        }
    }
}

const std::string* ImportResolver::rust_crate_root(std::string_view name, const std::string& crate_folder) const {
    const auto package = rust_packages_.find(crate_folder);
    if (package == rust_packages_.end()) return nullptr;
    if (!package->second.name.empty() && package->second.name == name) return &package->second.root_file;
    if (!package->second.workspace) return nullptr;
    const auto workspace = rust_workspaces_.find(*package->second.workspace);
    if (workspace == rust_workspaces_.end()) return nullptr;
    const auto crate = workspace->second.find(std::string(name));
    return crate == workspace->second.end() ? nullptr : &crate->second;
}

std::optional<std::string_view> ImportResolver::rust_crate_folder(std::string_view path) const {
    std::string_view crate = folder_of(path);
    while (!crate_folders_.contains(crate)) {
        if (crate.empty()) return std::nullopt;
        crate = folder_of(crate);
    }
    return crate;
}

std::optional<std::uint32_t> ImportResolver::rust_library_root(std::string_view name, std::uint32_t importer) const {
    if (importer >= files_.size() || !rust_library_names_.contains(name)) return std::nullopt;
    const std::optional<std::string_view> crate = rust_crate_folder(files_[importer].path);
    if (!crate) return std::nullopt;
    const std::string* root = rust_crate_root(name, std::string(*crate));
    return root ? file(*root) : std::nullopt;
}

std::string_view ImportResolver::rust_module_folder(std::string_view path) const {
    const std::optional<std::string_view> crate = rust_crate_folder(path);
    return module_folder(path, crate, crate && rust_target_roots_.contains(path));
}

std::optional<ImportResolver::RustTarget> ImportResolver::rust_target(std::string_view path) const {
    const std::optional<std::string_view> found = rust_crate_folder(path);
    if (!found) return std::nullopt;
    const std::string_view crate = *found;
    const std::string_view below_crate = within_crate(path, crate);
    const std::string_view top = below_crate.substr(0, below_crate.find('/'));
    if (top.size() < below_crate.size() && (top == "tests" || top == "examples" || top == "benches")) {
        return RustTarget{join(crate, top), false};
    }
    return RustTarget{std::string(crate), true};
}

void ImportResolver::resolve_rust(std::string_view source, std::uint32_t importer,
                                  std::vector<std::uint32_t>& out) const {
    const std::string_view path = files_[importer].path;
    if (!path.ends_with(".rs")) return;
    std::vector<std::string_view> segments = path_segments(source);
    if (segments.empty()) return;
    const std::optional<std::string_view> found = rust_crate_folder(path);
    if (!found) return;
    const std::string_view crate = *found;
    const std::string crate_src = join(crate, "src");
    std::string base;
    std::size_t skip = 1;
    const std::string* package_root = nullptr;  // a path that names a library crate starts at its root file
    if (segments[0] == "crate") {
        base = crate_src;
    } else if (segments[0] == "self" || segments[0] == "super") {
        std::string_view module = module_folder(path, crate, rust_target_roots_.contains(path));
        if (segments[0] == "super") {
            skip = 0;
            while (skip < segments.size() && segments[skip] == "super") {
                module = folder_of(module);
                ++skip;
            }
        }
        base.assign(module);
    } else if ((package_root = rust_crate_root(segments[0], std::string(crate)))) {
        base.assign(folder_of(*package_root));
    } else {
        return;
    }
    // The module path through each name, built once: ends[k] is its length
    // with the first k names after the base.
    std::string module = base;
    std::vector<std::size_t> ends{module.size()};
    for (std::size_t i = skip; i < segments.size(); ++i) {
        if (!module.empty()) module += '/';
        module.append(segments[i]);
        ends.push_back(module.size());
    }
    // Drop trailing names (items, globs) until a module file matches; with
    // none left, the base module's own file. A module path longer than every
    // file path names no file, so a hostile path costs its length once.
    for (std::size_t k = ends.size(); k-- > 0;) {
        if (k == 0 && package_root) {
            add_first_of(*package_root, {""}, importer, out);
            return;
        }
        if (!fits_a_path(ends[k] + 3)) continue;
        const std::string_view stem = std::string_view(module).substr(0, ends[k]);
        if (stem == crate_src) {
            if (add_first_of(stem, {"/lib.rs", "/main.rs"}, importer, out)) return;
        } else if (add_first_of(stem, {".rs", "/mod.rs"}, importer, out)) {
            return;
        }
    }
}

}  // namespace tarvelline::index

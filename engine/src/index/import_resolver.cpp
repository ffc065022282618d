/*
 * Builds lookup tables once from the repository's files and project markers, then resolves each
 * import record to file ids by reading only those tables. The constructor indexes every path by
 * id, groups Go and Java files by folder and Java files by name, then indexes Python modules and
 * finally the Cargo.toml and go.mod markers. resolve first tries the generic candidates and then,
 * depending on the importer's language, a language rule that appends further targets.
 */
#include <algorithm>

#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"
#include "scanner/file_kinds.hpp"
#include "text/white_space.hpp"

namespace tarvelline::index {
namespace {

using import_paths::folder_of;
using scanner::file_name_of;

// The module path of a go.mod: the first word after "module" on the first
// line that starts with it, quotes removed; empty when there is none.
std::string go_module_path(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) feed = text.size();
        const auto words = text::split_white_space(text.substr(start, feed - start));
        if (words.size() >= 2 && words[0] == "module") {
            std::string_view path = words[1];
            // Quotes are stripped only when both ends carry the same quote or backquote: `module
            // "a/b"` gives a/b, while a lone `"` stays as written.
            if (path.size() >= 2 && (path.front() == '"' || path.front() == '`') && path.back() == path.front()) {
                path = path.substr(1, path.size() - 2);
            }
            return std::string(path);
        }
        // After the last line feed + 1 passes the end and the loop stops with no module found.
        start = feed + 1;
    }
    return {};
}

}  // namespace

// Compares the bare file name exactly, so "cargo.toml" or "go.mod.bak" is no marker.
bool is_import_marker_name(std::string_view file_name) { return file_name == "Cargo.toml" || file_name == "go.mod"; }

ImportResolver::ImportResolver(std::span<const ImportFile> files, std::span<const ImportMarker> markers)
    : files_(files.begin(), files.end()) {
    ids_by_path_.reserve(files_.size());
    for (std::uint32_t id = 0; id < files_.size(); ++id) {
        const ImportFile& f = files_[id];
        // try_emplace keeps the lowest id when two files share a path text.
        ids_by_path_.try_emplace(f.path, id);
        // Every later lookup and candidate build is bounded by this length.
        longest_path_ = std::max(longest_path_, f.path.size());
        if (f.language == IndexLanguage::Go) go_by_folder_[folder_of(f.path)].push_back(id);
        if (f.language == IndexLanguage::Java) {
            java_by_name_[file_name_of(f.path)].push_back(id);
            const std::string_view folder = folder_of(f.path);
            std::vector<std::uint32_t>& in_folder = java_by_folder_[folder];
            // A folder is listed under its last name only when its first Java file arrives, which
            // keeps each folder once and in first-file order.
            if (in_folder.empty()) java_folders_by_name_[file_name_of(folder)].push_back(folder);
            in_folder.push_back(id);
        }
    }
    index_python();
    index_markers(markers);
}

void ImportResolver::index_markers(std::span<const ImportMarker> markers) {
    std::vector<std::pair<std::string, std::string_view>> cargo_manifests;  // folder, text
    for (const ImportMarker& marker : markers) {
        const std::string_view name = file_name_of(marker.path);
        // A marker at the root has the folder "".
        const std::string folder(folder_of(marker.path));
        if (name == "Cargo.toml") {
            crate_folders_.insert(folder);
            cargo_manifests.emplace_back(folder, marker.text);
        }
        if (name != "go.mod") continue;
        std::string path = go_module_path(marker.text);
        // A go.mod without a "module" line adds no module.
        if (!path.empty()) go_modules_.push_back({folder, std::move(path)});
    }
    index_rust_crates(cargo_manifests);
    // Longest module path first (a nested module wins); ties by folder, for a fixed order.
    std::sort(go_modules_.begin(), go_modules_.end(), [](const GoModule& a, const GoModule& b) {
        // Longer paths first: with modules "a" and "a/b", the source "a/b/c" meets "a/b" before
        // "a".
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.path != b.path ? a.path < b.path : a.folder < b.folder;
    });
}

std::optional<std::uint32_t> ImportResolver::file(std::string_view path) const {
    // A text longer than every path cannot match, so the hash lookup is skipped.
    if (!fits_a_path(path.size())) return std::nullopt;
    const auto it = ids_by_path_.find(path);
    if (it == ids_by_path_.end()) return std::nullopt;
    return it->second;
}

void ImportResolver::add(std::uint32_t target, std::uint32_t importer, std::vector<std::uint32_t>& out) const {
    // An import never resolves to the file that writes it.
    if (target == importer) return;
    out.push_back(target);
}

bool ImportResolver::add_first_of(std::string_view stem, std::initializer_list<std::string_view> suffixes,
                                  std::uint32_t importer, std::vector<std::uint32_t>& out) const {
    std::string path;
    for (const std::string_view suffix : suffixes) {
        // One buffer is reused for each suffix, so trying the list allocates at most once per
        // growth.
        path.assign(stem).append(suffix);
        if (const auto id = file(path)) {
            add(*id, importer, out);
            return true;
        }
    }
    return false;
}

std::vector<std::uint32_t> ImportResolver::resolve(const Import& import, std::uint32_t importer) const {
    std::vector<std::uint32_t> out;
    std::optional<std::uint32_t> candidate;
    // Candidates longer than the longest path are skipped unbuilt.
    visit_import_candidates(import.source, files_[importer].path, longest_path_, [&](std::string_view path) {
        candidate = file(path);
        return candidate.has_value();
    });
    if (candidate) out.push_back(*candidate);
    switch (files_[importer].language) {
        // Python's rule runs even after a candidate hit, because each name of "from m import a"
        // may still add the module m.a.
        case IndexLanguage::Python: resolve_python(import, importer, candidate.has_value(), out); break;
        case IndexLanguage::Rust:
            if (!candidate) resolve_rust(import.source, importer, out);
            break;
        case IndexLanguage::Go:
            if (!candidate) resolve_go(import.source, importer, out);
            break;
        case IndexLanguage::Java:
            if (!candidate) resolve_java(import.source, importer, out);
            break;
        default: break;
    }
    return out;
}

}  // namespace tarvelline::index

/*
 * Resolves Go and Java import strings to indexed file ids, appending them to the caller's list
 * through add. Go imports match a module path and then a folder in go_by_folder_. Java imports are
 * tried first as whole packages (for ".*") and otherwise as class files, found by file name and
 * checked by path suffix.
 */
#include <algorithm>

#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"
#include "scanner/file_kinds.hpp"

namespace tarvelline::index {

void ImportResolver::resolve_go(std::string_view source, std::uint32_t importer, std::vector<std::uint32_t>& out) const {
    for (const GoModule& module : go_modules_) {
        std::string_view below;
        // A module matches only on a whole path element: with module path "m", source "m/pkg"
        // leaves "pkg" below it, and "mx" skips to the next module; the module path itself means
        // the module's root folder.
        if (source == module.path) {
            below = {};
        } else if (source.starts_with(module.path) && source.size() > module.path.size() &&
                   source[module.path.size()] == '/') {
            below = source.substr(module.path.size() + 1);
        } else {
            continue;
        }
        const auto it = go_by_folder_.find(import_paths::join(module.folder, below));
        // The first matching module decides: when its folder holds no indexed package, later
        // modules are not tried.
        if (it == go_by_folder_.end()) return;
        // The package's tests see its test files; an external test package
        // ("package foo_test" beside foo) is one of them when it imports foo.
        const std::string_view importer_path = files_[importer].path;
        const bool own_tests =
            import_paths::is_go_test_file(importer_path) && import_paths::folder_of(importer_path) == it->first;
        for (const std::uint32_t id : it->second) {
            // Test files of the target package are added only for an importer that is itself a
            // test file in that same folder.
            if (own_tests || !import_paths::is_go_test_file(files_[id].path)) add(id, importer, out);
        }
        return;
    }
}

bool ImportResolver::resolve_java_package(std::string_view package, std::uint32_t importer,
                                          std::vector<std::uint32_t>& out) const {
    const std::string folder = import_paths::with_separator(package, '.', '/');
    if (!fits_a_path(folder.size())) return false;
    // Candidate folders are looked up by the package's last segment.
    const auto named = java_folders_by_name_.find(scanner::file_name_of(folder));
    if (named == java_folders_by_name_.end()) return false;
    std::vector<std::uint32_t> found;
    for (const std::string_view candidate : named->second) {
        // A candidate is kept when it equals the folder or ends with it after a '/', so "a/b"
        // matches "src/a/b" but not "xa/b".
        if (candidate != folder &&
            !(candidate.ends_with(folder) && candidate[candidate.size() - folder.size() - 1] == '/')) {
            continue;
        }
        const std::vector<std::uint32_t>& ids = java_by_folder_.at(candidate);
        found.insert(found.end(), ids.begin(), ids.end());
    }
    // Returning false lets resolve_java read the name as a class instead.
    if (found.empty()) return false;
    // Sorting makes the output order independent of the order of the matching folders.
    std::sort(found.begin(), found.end());
    for (const std::uint32_t id : found) add(id, importer, out);
    return true;
}

void ImportResolver::resolve_java(std::string_view source, std::uint32_t importer,
                                  std::vector<std::uint32_t>& out) const {
    // For "a.b.C.*" with no package folder a/b/C, the name falls through to the class lookup
    // below, so C.java can still be found.
    if (source.ends_with(".*")) {
        source.remove_suffix(2);
        if (resolve_java_package(source, importer, out)) return;
    }
    const std::string relative = import_paths::with_separator(source, '.', '/');
    // "a.b.C.Inner" names C.java first when no C/Inner.java exists; a class needs a package.
    const std::size_t first_slash = relative.find('/');
    // Each pass drops one trailing segment: "a/b/C/Inner" tries a/b/C/Inner.java, then a/b/C.java,
    // then a/b.java, and stops at the first slash.
    for (std::size_t end = relative.size(); end != std::string::npos; end = relative.rfind('/', end - 1)) {
        if (first_slash == std::string::npos || end <= first_slash) return;
        // The five extra characters are ".java".
        if (!fits_a_path(end + 5)) continue;  // longer than every file path: names none
        const std::string file = relative.substr(0, end) + ".java";
        const auto it = java_by_name_.find(scanner::file_name_of(file));
        if (it == java_by_name_.end()) continue;
        bool any = false;
        for (const std::uint32_t id : it->second) {
            const std::string_view path = files_[id].path;
            // Every file whose path is the relative file, or ends with it after a '/', is added;
            // the first length that matches any file ends the search.
            if (path == file || (path.ends_with(file) && path[path.size() - file.size() - 1] == '/')) {
                add(id, importer, out);
                any = true;
            }
        }
        if (any || end == 0) return;
    }
}

}  // namespace tarvelline::index

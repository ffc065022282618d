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

// The folder that holds a module's children: "src/io.rs" and "src/io/mod.rs"
// both give "src/io"; lib.rs and main.rs give their own folder.
std::string_view module_folder(std::string_view file) {
    const std::string_view stem = file.substr(0, file.size() - 3);  // without ".rs"
    const std::string_view name = scanner::file_name_of(stem);
    return name == "mod" || name == "lib" || name == "main" ? folder_of(stem) : stem;
}

}  // namespace

void ImportResolver::resolve_rust(std::string_view source, std::uint32_t importer,
                                  std::vector<std::uint32_t>& out) const {
    const std::string_view path = files_[importer].path;
    if (!path.ends_with(".rs")) return;
    std::vector<std::string_view> segments = path_segments(source);
    if (segments.empty()) return;
    // The crate: the nearest folder upwards with a Cargo.toml.
    std::string_view crate = folder_of(path);
    while (!crate_folders_.contains(std::string(crate))) {
        if (crate.empty()) return;
        crate = folder_of(crate);
    }
    const std::string crate_src = join(crate, "src");
    std::string base;
    std::size_t skip = 1;
    if (segments[0] == "crate") {
        base = crate_src;
    } else if (segments[0] == "self" || segments[0] == "super") {
        std::string_view module = module_folder(path);
        if (segments[0] == "super") {
            skip = 0;
            while (skip < segments.size() && segments[skip] == "super") {
                module = folder_of(module);
                ++skip;
            }
        }
        base.assign(module);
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
        if (!fits_a_path(ends[k] + 3)) continue;
        const std::string_view prefix = std::string_view(module).substr(0, ends[k]);
        const std::string stem(prefix);
        if (prefix == crate_src) {
            if (add_first({stem + "/lib.rs", stem + "/main.rs"}, importer, out)) return;
        } else if (add_first({stem + ".rs", stem + "/mod.rs"}, importer, out)) {
            return;
        }
    }
}

}  // namespace tarvelline::index

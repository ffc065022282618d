/*
 * Maps Python files to dotted module names and resolves import statements to file ids.
 * index_python must run first: it fills python_ with each file's prefix folder and name, and
 * python_by_name_ with the ids under each name. Relative imports walk folders up from the importer
 * and probe files through add_first_of. Absolute ones go through python_modules_named, which
 * prefers a module sharing the importer's prefix.
 */
#include <algorithm>

#include "index/import_paths.hpp"
#include "index/import_resolution.hpp"
#include "scanner/file_kinds.hpp"

namespace tarvelline::index {
namespace {

using import_paths::folder_of;
using import_paths::join;
using import_paths::with_separator;

// A module file's path without its extension ("pkg/mod.py" -> "pkg/mod").
std::string_view without_extension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder, so "v1.2/mod" comes back unchanged.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

// A file's module name counts from the highest folder above it that still
// holds an __init__.py; the folder above that is its prefix.
void ImportResolver::index_python() {
    python_.resize(files_.size());
    std::unordered_set<std::string_view> packages;  // folders with an __init__.py
    for (const ImportFile& f : files_) {
        if (f.language == IndexLanguage::Python && scanner::file_name_of(f.path) == "__init__.py") {
            packages.insert(folder_of(f.path));
        }
    }
    for (std::uint32_t id = 0; id < files_.size(); ++id) {
        if (files_[id].language != IndexLanguage::Python) continue;
        const std::string_view path = files_[id].path;
        // Example: with __init__.py in "src/pkg" and "src/pkg/sub", "src/pkg/sub/m.py" climbs to
        // prefix "src" and gets the name "pkg.sub.m", while "src/pkg/__init__.py" gets "pkg".
        std::string_view prefix = folder_of(path);
        while (!prefix.empty() && packages.contains(prefix)) prefix = folder_of(prefix);
        std::string_view rest = without_extension(prefix.empty() ? path : path.substr(prefix.size() + 1));
        // A root-level __init__.py gets the empty name, which python_modules_named never matches.
        if (rest == "__init__") rest = {};
        // The nine characters are "/__init__", so a package's __init__.py takes the package's own
        // name.
        if (rest.ends_with("/__init__")) rest.remove_suffix(9);
        PythonModule& module = python_[id];
        module.prefix = prefix;
        module.name = with_separator(rest, '/', '.');
        // Files under different prefixes can share a name, so each name keeps a list of ids in
        // file order.
        python_by_name_[module.name].push_back(id);
    }
}

void ImportResolver::python_modules_named(std::string_view name, std::uint32_t importer,
                                          std::vector<std::uint32_t>& out) const {
    const auto it = python_by_name_.find(std::string(name));
    if (it == python_by_name_.end() || name.empty()) return;
    const std::string_view own = python_[importer].prefix;
    // Only the first id that shares the importer's prefix is added.
    const auto beside = std::find_if(it->second.begin(), it->second.end(),
                                     [&](std::uint32_t id) { return python_[id].prefix == own; });
    if (beside != it->second.end()) {
        add(*beside, importer, out);
        return;
    }
    // With no id beside the importer, every file of that name is a candidate.
    for (const std::uint32_t id : it->second) add(id, importer, out);
}

void ImportResolver::resolve_python(const Import& import, std::uint32_t importer, bool source_found,
                                    std::vector<std::uint32_t>& out) const {
    std::vector<std::uint32_t> found;
    const std::string_view source = import.source;
    // Leading dots give the relative level; for a source of only dots, find_first_not_of returns
    // npos, so the level becomes the whole size and the dotted name is empty.
    const std::size_t level = std::min(source.find_first_not_of('.'), source.size());
    // A module name never outgrows its file's path; a longer one names nothing.
    if (!fits_a_path(source.size() - level)) return;
    const std::string dotted(source.substr(level));
    if (level > 0) {
        // One dot is the importing file's own package (its folder); each more one folder up.
        std::string_view package = folder_of(files_[importer].path);
        // Example: importer "p/q/m.py" with "..x" starts at "p/q", moves up once to "p", and
        // probes "p/x.py" then "p/x/__init__.py"; climbing above the root returns nothing.
        for (std::size_t up = 1; up < level; ++up) {
            if (package.empty()) return;
            package = folder_of(package);
        }
        const std::string base = join(package, with_separator(dotted, '.', '/'));
        // When the source module was already found, only the imported items are probed.
        if (!source_found) {
            // With an empty base, the only module file is a root __init__.py.
            if (base.empty()) add_first_of("__init__.py", {""}, importer, found);
            else add_first_of(base, {".py", "/__init__.py"}, importer, found);
        }
        // Each imported name may itself be a submodule: "from . import a" probes a.py and
        // a/__init__.py in the package folder.
        for (const std::string& name : import.items) {
            const std::string sub = join(base, name);
            add_first_of(sub, {".py", "/__init__.py"}, importer, found);
        }
    } else if (!dotted.empty()) {
        if (!source_found) python_modules_named(dotted, importer, found);
        // "from a import b" also looks up module "a.b", as b may be a submodule.
        for (const std::string& name : import.items) python_modules_named(dotted + "." + name, importer, found);
    }
    // Ids are gathered first and then merged, so out gains each file once and keeps first-seen
    // order.
    for (const std::uint32_t id : found) {
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
}

}  // namespace tarvelline::index

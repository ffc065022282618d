#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "index/builder/file_derivations.hpp"
#include "index/import_extraction.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// A name under which a file imports a module or package: the position of its
// import among the file's imports and, for a Python "from m import x", the
// position of x among that import's items (the module m.x, when there is one).
struct ModuleReceiver {
    std::string_view name;
    std::uint32_t import = 0;
    std::uint32_t item = ImportBinding::kWholeModule;
};

// The names under which a Python, JavaScript, TypeScript or Go file imports
// modules or packages, sorted by name (for one name, the first import
// first): the names its import statements bind (`names`, as
// import_extraction.hpp reads them), and for each Go import written without
// a name, the package's own name: `go_packages` (one per import, empty where
// unknown) gives the name of the package clause of the files the import
// resolves to; without one the path's last segment stands for it, without a
// ".vN" suffix or a "/vN" major version segment. Bindings whose positions
// name no import or item are left out. Empty for any other language.
std::vector<ModuleReceiver> module_receivers(const IndexFile& file, const ImportNames& names,
                                             std::span<const std::string_view> go_packages);

// The entries of `receivers` (as module_receivers gives them) named `receiver`.
std::span<const ModuleReceiver> find_module_receivers(std::span<const ModuleReceiver> receivers,
                                                      std::string_view receiver);

// Python: of the receivers that are paths of names (`a.b` in `a.b.f()`),
// keeps only those that `names` binds to a module (`import a.b`) (the others
// count as other receivers), and drops a built-in's callee left called
// neither bare nor on a kept receiver, and then a caller left calling nothing.
void keep_bound_module_paths(std::vector<SymbolCalls>& calls, const ImportNames& names);

}  // namespace tarvelline::index

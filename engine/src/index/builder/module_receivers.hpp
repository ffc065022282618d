#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "index/types.hpp"

namespace tarvelline::index {

// The names under which a Python, JavaScript, TypeScript or Go file imports
// modules or packages, read from its import records, each with the position
// of its import among the file's imports, sorted by name (the first import of
// a name first): Python `import a.b` gives a and `from m import x, y` gives x
// and y; JavaScript and TypeScript name a module after the last segment of
// its path without extension (`require('./lib/utils.js')` gives utils); Go
// names a package after the last segment of its path, without a ".vN" suffix
// or a "/vN" major version segment. A name bound with "as" or to a variable of
// another name is not seen. Empty for any other language.
std::vector<std::pair<std::string_view, std::uint32_t>> module_receivers(const IndexFile& file);

// The position of the import that `receiver` names among `names` (as
// module_receivers gives them), or nothing.
const std::pair<std::string_view, std::uint32_t>* find_module_receiver(
    const std::vector<std::pair<std::string_view, std::uint32_t>>& names, std::string_view receiver);

}  // namespace tarvelline::index

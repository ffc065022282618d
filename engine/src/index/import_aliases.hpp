#pragma once
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "index/import_extraction.hpp"
#include "index/types.hpp"

namespace tarvelline::index {

// No function: an import at a file's top level.
inline constexpr std::uint32_t kNoFunction = std::numeric_limits<std::uint32_t>::max();

// A name a file's import binds to a thing its module defines under another
// ("import { baseParse as parse }", "from m import a as b", "use p::a as b").
struct ImportAlias {
    std::string_view name;      // the name the file calls it by
    std::string_view imported;  // the name its module defines it under
    std::uint32_t import = 0;   // the import's position among the file's
    std::uint32_t scope = 0;    // the function whose body holds the import, or kNoFunction
};

// The innermost function or method of `file` whose lines hold `line`, or
// kNoFunction. Symbols past the end of the index's list are passed over.
std::uint32_t function_around(const SymbolIndex& index, const IndexFile& file, std::uint32_t line);

// The aliases of `file`'s imports (`imports`, the records that `names` was
// extracted with), sorted by name, then import. The views point into
// `imports` and `names`.
std::vector<ImportAlias> import_aliases(const SymbolIndex& index, const IndexFile& file,
                                        const std::vector<Import>& imports, const ImportNames& names);

// Whether the lines of `outer` hold those of `inner`.
bool holds(const IndexSymbol& outer, const IndexSymbol& inner);

}  // namespace tarvelline::index

#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "index/context_expander.hpp"
#include "index/storage.hpp"

namespace tarvelline::index {

struct ImpactSymbol {
    std::string name;
    std::string_view kind;  // a static name
    std::string file;
    std::uint32_t line = 0;
    std::string impact_type;  // the expander's reason
};

struct ImpactReport {
    std::vector<std::string> dependent_files;  // ranked, after the budget cut
    std::vector<std::string> test_files;       // ranked, after the budget cut
    std::vector<ImpactSymbol> affected_symbols;  // changed symbols, then context symbols
    std::string impact_level;  // "low", "medium", "high" or "critical"
    std::string summary;
};

// Which stored file failed to load.
struct ImpactLoadError {
    enum class Which : std::uint8_t { Index, Graph } which;
    IndexStoreError error;
};

// What a change to `files` (repository paths, compared exactly with the index's)
// reaches, by the index and graph stored in `state_dir`. Every given file that the
// index knows counts as changed in every line, so its symbols are the affected
// ones (the spans of its symbols, as for a modified file without hunks). The expansion level comes from `depth` as in expansion_level; the budget
// is 50000 tokens. An index that cannot be loaded is reported before a graph
// that cannot.
std::variant<ImpactReport, ImpactLoadError> analyze_impact(const std::string& state_dir,
                                                           std::span<const std::string> files, std::uint32_t depth);

// The level for D dependent files and S affected symbols.
std::string_view impact_level(std::size_t dependents, std::size_t symbols) noexcept;

}  // namespace tarvelline::index

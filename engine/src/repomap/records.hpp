#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/token_model.hpp"

namespace tarvelline::repomap {

// Settings of one map build.
struct RepoMapOptions {
    // Most key symbols; when absent, map_budget / 20 clamped to 5..500.
    std::optional<std::uint64_t> max_symbols;
    // Token budget of the map; it limits the file index.
    std::uint32_t map_budget = 2000;
    // Whose per-model token counts the module nodes and file index report.
    model::TokenModel model = model::TokenModel::Claude;
};

// One key symbol, fields in output order.
struct RankedSymbol {
    std::string name;
    std::string kind;   // lower-case kind word ("function", "type", ...)
    std::string file;   // relative path of the defining file
    std::uint32_t line = 0;
    std::optional<std::string> signature;
    std::optional<std::string> summary;  // first doc or signature line, at most 120 chars + "..."
    std::uint32_t references = 0;
    std::uint32_t rank = 0;     // 1-based position in key_symbols
    float importance = 0.0f;    // PageRank score without the entry-point boost
};

struct ModuleNode {
    std::string name;
    std::uint32_t files = 0;
    std::uint32_t tokens = 0;
};

struct ModuleEdge {
    std::string from;
    std::string to;
    std::uint32_t weight = 0;
};

// Nodes and edges come in first-seen order, so output is the same run to run.
struct ModuleGraph {
    std::vector<ModuleNode> nodes;
    std::vector<ModuleEdge> edges;
};

struct FileIndexEntry {
    std::string path;
    std::uint32_t tokens = 0;
    std::string importance;  // importance_level word
    std::optional<std::string> summary;  // never set by build_repo_map
};

// The repository map: plain owned values, sharing nothing with the repository.
struct RepoMap {
    std::string summary;
    std::vector<RankedSymbol> key_symbols;
    ModuleGraph module_graph;
    std::vector<FileIndexEntry> file_index;
    std::uint32_t token_count = 0;  // 25 per key symbol + 10 per index entry + 100
};

// The count of `counts` that serves `model` (o200k family, cl100k family,
// codellama reads llama, every other model its own field).
inline std::uint32_t tokens_for_model(const model::TokenCounts& counts, model::TokenModel model) {
    return counts.get(model);
}

}  // namespace tarvelline::repomap

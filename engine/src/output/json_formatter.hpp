#pragma once
#include "output/formatter.hpp"
#include "output/json_writer.hpp"

namespace tarvelline::output {

// The machine-readable document: the whole repository (every file, symbol,
// token count and metadata field) and the map, with fixed keys in a fixed
// order. It has no options and prints the counts of every model family.
struct JsonFormatter final : OutputFormatter {
    std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const override;
    std::string format(const model::Repository& repo) const override;
    std::string_view name() const override { return "json"; }
};

// Writes the Repository object at the writer's current position. File-system
// paths that are not valid UTF-8 are written with U+FFFD in place of the
// invalid bytes, as relative paths already are, so the document stays valid.
void serialize_repository_json(JsonWriter& writer, const model::Repository& repo);

}  // namespace tarvelline::output

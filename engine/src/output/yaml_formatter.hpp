#pragma once
#include <string>
#include <string_view>

#include "output/formatter.hpp"

namespace tarvelline::output {

// A YAML-style document assembled line by line from fixed pieces: header,
// totals, languages, map summary and key symbols, every file with its content
// as a block, and a closing slot for the user's question. Values are written
// verbatim, never quoted.
struct YamlFormatter final : OutputFormatter {
    model::TokenModel model = model::TokenModel::Claude;

    std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const override;
    // The whole Repository as data, for tools rather than prompts. It is
    // written in flow style (the JSON form, which YAML 1.2 reads as is), so
    // that every field round-trips without a serializer library.
    std::string format(const model::Repository& repo) const override;
    std::string_view name() const override { return "yaml"; }
};

}  // namespace tarvelline::output

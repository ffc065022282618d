#pragma once
#include <string>
#include <string_view>

#include "output/formatter.hpp"

namespace tarvelline::output {

// Plain text without markup: a header with totals, the map's summary and each
// file under a small banner, its lines numbered. Nothing is escaped.
struct PlainFormatter final : OutputFormatter {
    bool show_line_numbers = true;
    model::TokenModel model = model::TokenModel::Claude;

    std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const override;
    std::string format(const model::Repository& repo) const override;
    std::string_view name() const override { return "plain"; }
};

}  // namespace tarvelline::output

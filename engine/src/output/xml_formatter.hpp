#pragma once
#include "output/formatter.hpp"

namespace tarvelline::output {

// The default format: a guide for the reading model, then the stable part
// (overview, metadata, git history, repository map, file index) and last the
// file contents, which change most often.
struct XmlFormatter final : OutputFormatter {
    // Content as numbered lines in CDATA; wins over use_cdata.
    bool show_line_numbers = true;
    // Comments marking where the cacheable prefix ends (format_with_map only).
    bool cache_markers = true;
    // Content raw in CDATA rather than escaped.
    bool use_cdata = true;
    bool include_file_index = true;
    model::TokenModel model = model::TokenModel::Claude;

    std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const override;
    std::string format(const model::Repository& repo) const override;
    std::string_view name() const override { return "xml"; }
};

}  // namespace tarvelline::output

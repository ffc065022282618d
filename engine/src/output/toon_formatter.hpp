#pragma once
#include <string>
#include <string_view>

#include "output/formatter.hpp"

namespace tarvelline::output {

// TOON: compact key/value lines, indented blocks and tables written as a
// header "name[count]{columns}:" followed by one comma-separated row per line.
struct ToonFormatter final : OutputFormatter {
    bool show_line_numbers = true;
    // Kept for the record's layout; no operation reads it.
    bool spare_flag = true;
    bool include_file_index = true;
    model::TokenModel model = model::TokenModel::Claude;

    std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const override;
    std::string format(const model::Repository& repo) const override;
    std::string_view name() const override { return "toon"; }

private:
    std::string render(const model::Repository& repo, const repomap::RepoMap* map) const;
};

// `text` as a TOON value: unchanged unless it is empty, has a space at either
// end, is true/false/null, reads as a decimal floating-point number, or holds
// one of : , | \n \r \t " \ ; then quoted with \\ \" \n \r \t escapes.
std::string toon_quote(std::string_view text);

// True when `text` is, in full, a number in the standard decimal float syntax:
// optional sign, then digits with optional fraction and exponent (or a
// fraction alone), or inf / infinity / nan in any case.
bool reads_as_float(std::string_view text);

}  // namespace tarvelline::output

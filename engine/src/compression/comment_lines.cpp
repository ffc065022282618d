/*
 * Picks a comment scanner for a dialect and runs it over a text's lines in order, since the
 * scanner carries open strings and block comments from one line to the next. whole_line_comments
 * turns the scanner's per-line verdict into comment flags. CodeBytes keeps one scanner alive
 * across calls and hands back each line's byte mask.
 */
#include "compression/comment_lines.hpp"

#include "compression/comment_scanner.hpp"
#include "text/white_space.hpp"

namespace tarvelline::compression {
namespace {

std::unique_ptr<comments::CommentScanner> scanner_for(CommentDialect dialect) {
    switch (dialect) {
        case CommentDialect::Python:
        case CommentDialect::Shell:
        case CommentDialect::Ruby:
        case CommentDialect::R:
        // The "#" dialects other than YAML and TOML share the script scanner; every "//" dialect
        // falls to the default.
        case CommentDialect::Elixir: return comments::make_script_scanner(dialect);
        case CommentDialect::Yaml:
        case CommentDialect::Toml: return comments::make_config_scanner(dialect);
        default: return comments::make_c_family_scanner(dialect);
    }
}

}  // namespace

std::vector<bool> whole_line_comments(const std::vector<std::string_view>& lines, CommentDialect dialect) {
    const auto scanner = scanner_for(dialect);
    std::vector<bool> comments(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool code = scanner->holds_code(lines[i]);
        const bool shebang = i == 0 && lines[i].starts_with("#!");
        // A blank line holds no code but is not a comment either, so both it and a leading "#!"
        // line stay false.
        comments[i] = !code && !shebang && !text::is_all_white_space(lines[i]);
    }
    return comments;
}

CodeBytes::CodeBytes(CommentDialect dialect) : scanner_(scanner_for(dialect)) {}

CodeBytes::~CodeBytes() = default;

const std::vector<bool>& CodeBytes::next(std::string_view line) {
    scanner_->holds_code(line, &mask_);
    return mask_;
}

}  // namespace tarvelline::compression

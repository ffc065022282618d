#include "output/yaml_formatter.hpp"

#include "output/json_formatter.hpp"
#include "output/json_writer.hpp"
#include "output/output_buffer.hpp"
#include "output/text_lines.hpp"
#include "output/text_out.hpp"
#include "output/yaml_scalar.hpp"

namespace tarvelline::output {
namespace {

// Replaces every "\n" of `text` by "\n" + `indent`.
void append_indented(std::string& out, std::string_view text, std::string_view indent) {
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) break;
        out.append(text.data() + start, nl + 1 - start);
        out.append(indent);
        start = nl + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

void append_quoted_value(std::string& out, std::string_view text) {
    out.push_back(' ');
    append_yaml_double_quoted(out, text);
    out.push_back('\n');
}

// The header of a literal block after "key:" ("|", with an indentation
// indicator of 2 when the text needs one, then `chomping`), or, for a text
// that a literal block cannot carry, the text as one double-quoted scalar.
// Returns whether the block header was written, so that the caller writes
// the lines.
bool append_block_header(std::string& out, std::string_view text, std::string_view chomping = {}) {
    if (!literal_block_can_carry(text)) {
        append_quoted_value(out, text);
        return false;
    }
    out.append(" |");
    if (literal_block_needs_indentation_indicator(text)) out.push_back('2');
    out.append(chomping);
    out.push_back('\n');
    return true;
}

// A file's content, so that a reader gets the text back with its final line
// breaks. A kept block ("|+") also keeps the empty lines after it, so the
// last file's, which the query trailer's blank line follows, is quoted then.
void append_content(std::string& out, std::string_view text, bool last_file) {
    const std::string_view chomping = literal_block_chomping(text);
    if (chomping == "+" && last_file) {
        append_quoted_value(out, text);
        return;
    }
    if (!append_block_header(out, text, chomping)) return;
    for_each_line(text, [&](std::string_view line) {
        out.append("      ");
        out.append(line);
        out.push_back('\n');
    });
}

}  // namespace

std::string YamlFormatter::format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const {
    const auto& meta = repo.metadata;
    // Content lines are indented by six spaces.
    const FileCost cost{.per_file = 200, .path_copies = 1, .per_line = 7};
    std::string out = reserve_output(1000 + 2 * map_size_estimate(map) + metadata_size_estimate(repo) +
                                     files_size_estimate(repo.files, cost));

    out.append("---\n# Repository Context for Gemini\n# Note: Query should be at the END of this context\n\n");

    // Texts are written as they are unless a YAML reader would not give them
    // back: those are double-quoted.
    out.append("metadata:\n  name: ");
    append_yaml_scalar(out, repo.name);
    out.append("\n  files: ");
    append_decimal(out, meta.total_files);
    out.append("\n  lines: ");
    append_decimal(out, meta.total_lines);
    out.append("\n  tokens: ");
    append_decimal(out, repomap::tokens_for_model(meta.total_tokens, model));
    out.append("\n\n");

    out.append("languages:\n");
    for (const auto& stats : meta.languages) {
        out.append("  - name: ");
        append_yaml_scalar(out, stats.language);
        out.append("\n    files: ");
        append_decimal(out, stats.files);
        out.append("\n    percentage: ");
        append_one_decimal(out, stats.percentage);
        out.append("%\n");
    }
    out.append("\n");

    out.append("repository_map:\n  summary:");
    if (append_block_header(out, map.summary)) {
        out.append("    ");
        append_indented(out, map.summary, "    ");
        out.append("\n");
    }
    out.append("  key_symbols:\n");
    for (const auto& symbol : map.key_symbols) {
        out.append("    - name: ");
        append_yaml_scalar(out, symbol.name);
        out.append("\n      type: ");
        append_yaml_scalar(out, symbol.kind);
        out.append("\n      file: ");
        append_yaml_scalar(out, symbol.file);
        out.append("\n      rank: ");
        append_decimal(out, symbol.rank);
        out.append("\n");
        if (symbol.summary) {
            out.append("      summary: ");
            append_yaml_scalar(out, *symbol.summary);
            out.append("\n");
        }
    }
    out.append("\n");

    out.append("files:\n");
    for (const auto& file : repo.files) {
        out.append("  - path: ");
        append_yaml_scalar(out, file.relative_path);
        out.append("\n");
        if (file.language) {
            out.append("    language: ");
            append_yaml_scalar(out, *file.language);
            out.append("\n");
        }
        out.append("    tokens: ");
        append_decimal(out, repomap::tokens_for_model(file.token_count, model));
        out.append("\n");
        if (!file.content) continue;
        out.append("    content:");
        append_content(out, *file.content, &file == &repo.files.back());
    }

    out.append("\n# --- INSERT YOUR QUERY BELOW THIS LINE ---\nquery: |\n  [Your question about this repository]\n");
    return out;
}

std::string YamlFormatter::format(const model::Repository& repo) const {
    std::string out;
    JsonWriter writer(out);
    serialize_repository_json(writer, repo);
    out.push_back('\n');
    return out;
}

}  // namespace tarvelline::output

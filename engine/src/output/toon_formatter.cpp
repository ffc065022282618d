/*
 * Renders a repository in TOON. The sections come in a fixed order: a metadata block, an optional
 * repository-map block, an optional file index table, then the files with their lines. render
 * reserves the buffer once and drives the section writers. format passes no map, while
 * format_with_map passes one, which also adds a line naming the format's specification to the
 * header. Values that could be misread, such as paths and symbol names, go through toon_quote,
 * which relies on reads_as_float to catch text that would parse as a number.
 */
#include "output/toon_formatter.hpp"

#include "importance/level.hpp"
#include "output/numbered_lines.hpp"
#include "output/output_buffer.hpp"
#include "output/text_lines.hpp"
#include "output/text_out.hpp"

namespace tarvelline::output {
namespace {

constexpr std::string_view kFormatAddress = "https://github.com/toon-format/spec";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `lower` must already be lowercase, because only the ASCII letters of `text` are folded before
// each byte is compared.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Builds the quoted form as a temporary string, then appends it.
void append_toon(std::string& out, std::string_view text) { out.append(toon_quote(text)); }

// Lines of `text`, each indented; an empty line keeps its indentation.
void append_block_lines(std::string& out, std::string_view text, std::string_view indent) {
    // for_each_line drops "\r\n" endings and opens no line after a final line feed. So "a\r\nb\n"
    // gives two indented lines, and empty text writes nothing.
    for_each_line(text, [&](std::string_view line) {
        out.append(indent);
        out.append(line);
        out.push_back('\n');
    });
}

void write_metadata(std::string& out, const model::Repository& repo, model::TokenModel model) {
    const auto& meta = repo.metadata;
    out.append("metadata:\n  name: ");
    out.append(repo.name);
    out.append("\n  files: ");
    append_decimal(out, meta.total_files);
    out.append("\n  lines: ");
    append_decimal(out, meta.total_lines);
    out.append("\n  tokens: ");
    append_decimal(out, meta.total_tokens.get(model));
    out.append("\n");
    if (meta.description) {
        out.append("  description: ");
        append_toon(out, *meta.description);
        out.append("\n");
    }
    if (meta.branch) {
        out.append("  branch: ");
        out.append(*meta.branch);
        out.append("\n");
    }
    if (meta.commit) {
        out.append("  commit: ");
        out.append(*meta.commit);
        out.append("\n");
    }
    // Each section ends with a blank line that separates it from the next.
    out.append("\n");

    if (!meta.languages.empty()) {
        out.append("languages[");
        // The count in brackets is the number of rows that follow; this table is left out when
        // there are no languages.
        append_decimal(out, meta.languages.size());
        out.append("]{name,files,percentage}:\n");
        for (const auto& stats : meta.languages) {
            out.append("  ");
            out.append(stats.language);
            out.push_back(',');
            append_decimal(out, stats.files);
            out.push_back(',');
            // One digit after the point, so 33.33 is written as 33.3.
            append_one_decimal(out, stats.percentage);
            out.append("\n");
        }
        out.append("\n");
    }
    if (meta.directory_structure) {
        // The "|" opens a block whose lines are the text, each indented by two.
        out.append("directory_structure: |\n");
        append_block_lines(out, *meta.directory_structure, "  ");
        out.append("\n");
    }
    if (!meta.external_dependencies.empty()) {
        out.append("dependencies[");
        append_decimal(out, meta.external_dependencies.size());
        out.append("]:\n");
        for (const auto& dependency : meta.external_dependencies) {
            out.append("  ");
            append_toon(out, dependency);
            out.append("\n");
        }
        out.append("\n");
    }
}

void write_map(std::string& out, const repomap::RepoMap& map) {
    out.append("repository_map:\n  token_budget: ");
    append_decimal(out, map.token_count);
    out.append("\n  summary: |\n");
    // The summary is always written, one level deeper than its key.
    append_block_lines(out, map.summary, "    ");
    if (!map.key_symbols.empty()) {
        out.append("  symbols[");
        append_decimal(out, map.key_symbols.size());
        out.append("]{name,type,file,line,rank,summary}:\n");
        for (const auto& symbol : map.key_symbols) {
            out.append("    ");
            append_toon(out, symbol.name);
            out.push_back(',');
            append_toon(out, symbol.kind);
            out.push_back(',');
            append_toon(out, symbol.file);
            out.push_back(',');
            append_decimal(out, symbol.line);
            out.push_back(',');
            append_decimal(out, symbol.rank);
            out.push_back(',');
            // A missing summary becomes the empty string, which toon_quote writes as "", so every
            // row keeps six fields.
            append_toon(out, symbol.summary ? std::string_view(*symbol.summary) : std::string_view());
            out.append("\n");
        }
    }
    if (!map.module_graph.nodes.empty()) {
        out.append("  modules[");
        append_decimal(out, map.module_graph.nodes.size());
        out.append("]{name,files,tokens}:\n");
        for (const auto& node : map.module_graph.nodes) {
            out.append("    ");
            append_toon(out, node.name);
            out.push_back(',');
            append_decimal(out, node.files);
            out.push_back(',');
            append_decimal(out, node.tokens);
            out.append("\n");
        }
    }
    out.append("\n");
}

void write_file_index(std::string& out, const model::Repository& repo, model::TokenModel model) {
    // With no files, the whole table, header included, is left out.
    if (repo.files.empty()) return;
    out.append("file_index[");
    append_decimal(out, repo.files.size());
    out.append("]{path,tokens,importance}:\n");
    for (const auto& file : repo.files) {
        out.append("  ");
        append_toon(out, file.relative_path);
        out.push_back(',');
        append_decimal(out, file.token_count.get(model));
        out.push_back(',');
        // The level name is appended without quoting.
        out.append(importance::importance_level(file.importance));
        out.append("\n");
    }
    out.append("\n");
}

void write_files(std::string& out, const model::Repository& repo, model::TokenModel model, bool show_line_numbers) {
    out.append("files:\n");
    for (const auto& file : repo.files) {
        // Files without content are skipped, so this list can be shorter than the file index.
        if (!file.content) continue;
        out.append("- ");
        append_toon(out, file.relative_path);
        // Each entry header reads "- path|language|tokens:", with "?" for an unknown language.
        out.push_back('|');
        out.append(file.language ? std::string_view(*file.language) : std::string_view("?"));
        out.push_back('|');
        append_decimal(out, file.token_count.get(model));
        out.append(":\n");
        if (!show_line_numbers) {
            // Without numbers, the content is written as an indented block, in the same way as the
            // metadata blocks.
            append_block_lines(out, *file.content, "  ");
            continue;
        }
        // With the file's numbers known every row is "<number>:<text>": a line
        // that compression wrote keeps the colon with an empty number, so
        // that a text such as "200: OK" is never read as line 200.
        const bool numbers_known = file.line_numbers.has_value();
        const auto write_line = [&](std::optional<std::uint64_t> number, std::string_view text) {
            out.append("  ");
            if (number) append_decimal(out, *number);
            if (number || numbers_known) out.push_back(':');
            out.append(text);
            out.push_back('\n');
        };
        for_each_numbered_line(*file.content, file.line_numbers, true, write_line);
    }
}

}  // namespace

bool reads_as_float(std::string_view s) {
    // The sign is dropped first, so "-inf" and "+1.5" are checked like their unsigned forms.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (equals_ignoring_ascii_case(s, "inf") || equals_ignoring_ascii_case(s, "infinity") ||
        equals_ignoring_ascii_case(s, "nan")) {
        return true;
    }
    std::size_t i = 0;
    const auto skip_digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        return i - start;
    };
    // Digits, then an optional point and more digits, together form the mantissa. So "5." and ".5"
    // count, but "." alone does not.
    std::size_t mantissa_digits = skip_digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa_digits += skip_digits();
    }
    if (mantissa_digits == 0) return false;
    // An exponent needs at least one digit after its optional sign: "1e5" passes, while "1e" and
    // "1e+" fail.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (skip_digits() == 0) return false;
    }
    // The whole text must be consumed: "1.2.3" stops at the second point and fails.
    return i == s.size();
}

std::string toon_quote(std::string_view text) {
    // "200" and "true" are quoted so that they stay strings, and "a:b" is quoted for its colon,
    // while "hello" is returned unchanged.
    const bool quote = text.empty() || text.front() == ' ' || text.back() == ' ' || text == "true" ||
                       text == "false" || text == "null" || reads_as_float(text) ||
                       text.find_first_of(":,|\n\r\t\"\\") != std::string_view::npos;
    if (!quote) return std::string(text);
    std::string out;
    // Two extra bytes are reserved for the quotes; escapes may still grow the string.
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '\\': out.append("\\\\"); break;
            case '"': out.append("\\\""); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default: out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string ToonFormatter::render(const model::Repository& repo, const repomap::RepoMap* map) const {
    // Lines are indented by two and may carry a number and ':'; paths may be quoted.
    const FileCost cost{.per_file = 300, .path_copies = 4, .per_line = 14};
    // The map's estimate is doubled here, and with no map it adds nothing.
    std::string out = reserve_output(500 + (map ? 2 * map_size_estimate(*map) : 0) + metadata_size_estimate(repo) +
                                     files_size_estimate(repo.files, cost));
    out.append("# Tarvelline Repository Context (TOON format)\n");
    // The specification line appears only in the form with a map.
    if (map) {
        out.append("# Format: ");
        out.append(kFormatAddress);
        out.append("\n");
    }
    out.append("\n");
    // Sections are written in a fixed order: metadata, map, index, files.
    write_metadata(out, repo, model);
    if (map) write_map(out, *map);
    if (include_file_index) write_file_index(out, repo, model);
    write_files(out, repo, model, show_line_numbers);
    return out;
}

std::string ToonFormatter::format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const {
    return render(repo, &map);
}

// Without a map, the header has no format line and there is no repository_map section.
std::string ToonFormatter::format(const model::Repository& repo) const { return render(repo, nullptr); }

}  // namespace tarvelline::output

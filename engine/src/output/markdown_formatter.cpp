/*
 * Renders the Markdown document by appending sections in a fixed order into one string reserved
 * from a size estimate: header, optional overview tables, the key-symbol table and mermaid graph
 * when a map is given, the file tree, then one fenced block per file with content. The option
 * flags choose sections, and model chooses which token count the header and file lines print. File
 * bodies go through for_each_numbered_line, and the tree comes from append_file_tree over relative
 * paths.
 */
#include "output/markdown_formatter.hpp"

#include <algorithm>

#include "output/numbered_lines.hpp"
#include "output/output_buffer.hpp"
#include "output/text_out.hpp"
#include "text/white_space.hpp"

namespace tarvelline::output {
namespace {

constexpr std::string_view kFence = "```";
// Key symbols beyond this many are left out of the table.
constexpr std::size_t kMaxKeySymbolRows = 15;

void write_header(std::string& out, const model::Repository& repo, model::TokenModel model) {
    const auto& meta = repo.metadata;
    out.append("# Repository: ");
    out.append(repo.name);
    out.append("\n\n> **Files**: ");
    append_decimal(out, meta.total_files);
    out.append(" | **Lines**: ");
    append_decimal(out, meta.total_lines);
    out.append(" | **Tokens**: ");
    // Only the chosen model's token count is printed, unlike the JSON document, which prints every
    // family.
    append_decimal(out, meta.total_tokens.get(model));
    out.append("\n\n");
}

void write_overview(std::string& out, const model::RepoMetadata& meta) {
    out.append("## Overview\n\n| Metric | Value |\n|--------|-------|\n| Files | ");
    append_decimal(out, meta.total_files);
    out.append(" |\n| Lines | ");
    append_decimal(out, meta.total_lines);
    out.append(" |\n");
    // The first entry of languages is shown as the primary language; an empty list writes no row.
    if (!meta.languages.empty()) {
        out.append("| Primary Language | ");
        out.append(meta.languages.front().language);
        out.append(" |\n");
    }
    if (meta.framework) {
        out.append("| Framework | ");
        out.append(*meta.framework);
        out.append(" |\n");
    }
    out.append("\n");
    // The breakdown table is written only for two or more languages.
    if (meta.languages.size() < 2) return;
    out.append("### Languages\n\n| Language | Files | Percentage |\n|----------|-------|------------|\n");
    for (const auto& stats : meta.languages) {
        out.append("| ");
        out.append(stats.language);
        out.append(" | ");
        append_decimal(out, stats.files);
        out.append(" | ");
        append_one_decimal(out, stats.percentage);
        out.append("% |\n");
    }
    out.append("\n");
}

void write_map(std::string& out, const repomap::RepoMap& map) {
    out.append("## Repository Map\n\n");
    out.append(map.summary);
    out.append("\n\n### Key Symbols\n\n| Rank | Symbol | Type | File | Line | Summary |\n"
               "|------|--------|------|------|------|---------|\n");
    // At most kMaxKeySymbolRows rows, taken from the front of key_symbols in their stored order.
    const std::size_t rows = std::min(map.key_symbols.size(), kMaxKeySymbolRows);
    for (std::size_t i = 0; i < rows; ++i) {
        const auto& symbol = map.key_symbols[i];
        out.append("| ");
        append_decimal(out, symbol.rank);
        out.append(" | `");
        out.append(symbol.name);
        out.append("` | ");
        out.append(symbol.kind);
        out.append(" | ");
        out.append(symbol.file);
        out.append(" | ");
        append_decimal(out, symbol.line);
        out.append(" | ");
        // Only the summary goes through escape_markdown_cell; a missing summary leaves the cell
        // empty.
        if (symbol.summary) out.append(escape_markdown_cell(*symbol.summary));
        out.append(" |\n");
    }
    out.append("\n");
}

void write_module_graph(std::string& out, const repomap::ModuleGraph& graph) {
    // No edges means no mermaid block at all; nodes appear only as edge endpoints, each with its
    // converted id and its original name as the quoted label.
    if (graph.edges.empty()) return;
    out.append("### Module Dependencies\n\n");
    out.append(kFence);
    out.append("mermaid\ngraph LR\n");
    for (const auto& edge : graph.edges) {
        out.append("    ");
        out.append(make_mermaid_node_id(edge.from));
        out.append("[\"");
        out.append(edge.from);
        out.append("\"] --> ");
        out.append(make_mermaid_node_id(edge.to));
        out.append("[\"");
        out.append(edge.to);
        out.append("\"]\n");
    }
    out.append(kFence);
    out.append("\n\n");
}

void write_structure(std::string& out, const model::Repository& repo) {
    out.append("## Project Structure\n\n");
    out.append(kFence);
    out.append("\n");
    std::vector<std::string_view> paths;
    paths.reserve(repo.files.size());
    for (const auto& file : repo.files) paths.push_back(file.relative_path);
    append_file_tree(out, std::move(paths));
    out.append(kFence);
    out.append("\n\n");
}

void write_body(std::string& out, const model::RepoFile& file, bool show_line_numbers) {
    // Dereferences content unchecked; write_files calls this only for files whose content is
    // present.
    const std::string_view content = *file.content;
    if (!show_line_numbers) {
        out.append(content);
        out.append("\n");
        return;
    }
    const auto write_line = [&](std::optional<std::uint64_t> number, std::string_view text) {
        append_number_column(out, number, " ");
        out.append(text);
        out.push_back('\n');
    };
    // keep_own_numbers is true, so content already made of "12:text" lines keeps those numbers
    // instead of being renumbered; each line gets a four-place column and one space.
    for_each_numbered_line(content, file.line_numbers, true, write_line);
}

void write_files(std::string& out, const model::Repository& repo, model::TokenModel model, bool show_line_numbers) {
    out.append("## Files\n\n");
    for (const auto& file : repo.files) {
        // Files without content are left out of this section, though the tree still lists them.
        if (!file.content) continue;
        out.append("### ");
        out.append(file.relative_path);
        out.append("\n\n> **Tokens**: ");
        append_decimal(out, file.token_count.get(model));
        out.append(" | **Language**: ");
        out.append(file.language ? std::string_view(*file.language) : std::string_view("unknown"));
        out.append("\n\n");
        out.append(kFence);
        // The language becomes the fence's info string; without one the fence is bare while the
        // heading says unknown.
        if (file.language) out.append(*file.language);
        out.append("\n");
        write_body(out, file, show_line_numbers);
        out.append(kFence);
        out.append("\n\n");
    }
}

// Splits at every '/', keeping empty parts: "a/b" gives a and b, "a/" gives a and an empty part,
// "" gives one empty part.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

std::string escape_markdown_cell(std::string_view text) {
    std::string cell;
    cell.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '|') {
            cell.append("\\|");
        } else if (c == '\n') {
            cell.push_back(' ');
        } else {
            cell.push_back(c);
        }
    }
    // Example: a|b followed by a line feed becomes a, backslash-pipe, b and a space, and trimming
    // then drops that space.
    return std::string(text::trim_white_space(cell));
}

std::string make_mermaid_node_id(std::string_view name) {
    std::string id(name);
    // For example "core-utils.v2" becomes "core_utils_v2"; slashes and all other characters pass
    // through.
    std::replace_if(id.begin(), id.end(), [](char c) { return c == '-' || c == '.'; }, '_');
    return id;
}

void append_file_tree(std::string& out, std::vector<std::string_view> paths) {
    // Bytewise sorting keeps all paths under one folder together, so each folder is printed once,
    // when the walk first enters it.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string_view> previous;
    for (const std::string_view path : paths) {
        auto parts = split_components(path);
        std::size_t shared = 0;
        while (shared < parts.size() && shared < previous.size() && parts[shared] == previous[shared]) ++shared;
        for (std::size_t i = shared; i < parts.size(); ++i) {
            out.append(2 * i, ' ');
            // Only the last component is a file; every earlier one is a folder.
            out.append(i + 1 == parts.size() ? "\xF0\x9F\x93\x84 " : "\xF0\x9F\x93\x81 ");  // file / folder marker
            out.append(parts[i]);
            out.push_back('\n');
        }
        previous = std::move(parts);
    }
}

std::string MarkdownFormatter::render(const model::Repository& repo, const repomap::RepoMap* map) const {
    // Paths go into the tree, the heading; numbered lines add at most 11 bytes.
    const FileCost cost{.per_file = 400, .path_copies = 3, .per_line = show_line_numbers ? 12u : 0u};
    std::string out = reserve_output(1000 + (map ? 2 * map_size_estimate(*map) : 0) + metadata_size_estimate(repo) +
                                     files_size_estimate(repo.files, cost));
    // Section order is fixed; the module graph hangs on the map, so format skips it even with
    // include_module_graph set.
    write_header(out, repo, model);
    if (include_overview) write_overview(out, repo.metadata);
    if (map) {
        write_map(out, *map);
        if (include_module_graph) write_module_graph(out, map->module_graph);
    }
    if (include_structure) write_structure(out, repo);
    write_files(out, repo, model, show_line_numbers);
    return out;
}

std::string MarkdownFormatter::format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const {
    return render(repo, &map);
}

std::string MarkdownFormatter::format(const model::Repository& repo) const { return render(repo, nullptr); }

}  // namespace tarvelline::output

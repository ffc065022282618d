#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "output/formatter.hpp"

namespace tarvelline::output {

// A Markdown document for humans and models: header with totals, overview
// tables, the map (summary, key symbols, mermaid module graph), the file tree
// and every file in a fenced, line-numbered code block.
struct MarkdownFormatter final : OutputFormatter {
    bool include_overview = true;
    // The mermaid graph of module edges (format_with_map only).
    bool include_module_graph = true;
    bool include_structure = true;
    bool show_line_numbers = true;
    model::TokenModel model = model::TokenModel::Claude;

    std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const override;
    std::string format(const model::Repository& repo) const override;
    std::string_view name() const override { return "markdown"; }

private:
    std::string render(const model::Repository& repo, const repomap::RepoMap* map) const;
};

// A table cell: "|" becomes "\|", each line feed a space, then white space is
// trimmed at both ends. Carriage returns stay.
std::string escape_markdown_cell(std::string_view text);

// A mermaid node id: "-" and "." become "_", everything else stays.
std::string make_mermaid_node_id(std::string_view name);

// The tree of `paths` (sorted bytewise here), one line per new folder or file,
// indented two spaces per level.
void append_file_tree(std::string& out, std::vector<std::string_view> paths);

}  // namespace tarvelline::output

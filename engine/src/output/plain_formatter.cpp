/*
 * Writes a repository as unmarked text in two layouts. format_with_map adds a header with totals,
 * the map's summary, the directory tree and a banner for each file. format writes only each file
 * under a "=== path ===" line. Both reserve the buffer once through reserve_estimate before
 * appending, and both call write_content only for files that have content.
 */
#include "output/plain_formatter.hpp"

#include "output/numbered_lines.hpp"
#include "output/output_buffer.hpp"
#include "output/text_out.hpp"

namespace tarvelline::output {
namespace {

void append_rule(std::string& out, char c, std::size_t width) {
    out.append(width, c);
    out.push_back('\n');
}

void write_content(std::string& out, const model::RepoFile& file, bool show_line_numbers) {
    const std::string_view content = *file.content;
    if (!show_line_numbers) {
        out.append(content);
        // A final line feed is forced so that the closing rule starts on its own line; empty
        // content becomes one blank line.
        if (content.empty() || content.back() != '\n') out.push_back('\n');
        return;
    }
    // Plain text has no kept-number mode: content as read counts from 1. A
    // line without a number keeps the number's room blank.
    const auto write_line = [&](std::optional<std::uint64_t> number, std::string_view line) {
        append_number_column(out, number, " ");
        out.append(line);
        out.push_back('\n');
    };
    // The third argument is false here, where the TOON and XML writers pass true; each callback
    // call writes one row.
    for_each_numbered_line(content, file.line_numbers, false, write_line);
}

std::size_t reserve_estimate(const PlainFormatter& fmt, const model::Repository& repo, std::size_t map_size) {
    // Numbered lines add "%4d " and perhaps a final line feed.
    const FileCost cost{.per_file = 200, .path_copies = 1, .per_line = fmt.show_line_numbers ? 12u : 0u};
    return 1000 + map_size + metadata_size_estimate(repo) + files_size_estimate(repo.files, cost);
}

}  // namespace

std::string PlainFormatter::format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const {
    const auto& meta = repo.metadata;
    // Only the map's summary is written in this format, so its size alone stands for the map.
    std::string out = reserve_output(reserve_estimate(*this, repo, map.summary.size()));
    out.append("Repository: ");
    out.append(repo.name);
    out.append("\nFiles: ");
    append_decimal(out, meta.total_files);
    out.append(" | Lines: ");
    append_decimal(out, meta.total_lines);
    out.append(" | Tokens: ");
    // Token counts are read for the formatter's own model member.
    append_decimal(out, meta.total_tokens.get(model));
    out.append("\n");
    append_rule(out, '=', 60);
    out.append("\nREPOSITORY MAP\n");
    append_rule(out, '-', 40);
    out.append(map.summary);
    out.append("\n\n");
    if (meta.directory_structure) {
        out.append("DIRECTORY STRUCTURE\n");
        append_rule(out, '-', 40);
        out.append(*meta.directory_structure);
        out.append("\n\n");
    }
    out.append("FILES\n");
    append_rule(out, '=', 60);
    for (const auto& file : repo.files) {
        out.append("\nFile: ");
        out.append(file.relative_path);
        out.append("\n");
        if (file.language) {
            out.append("Language: ");
            out.append(*file.language);
            out.append("\n");
        }
        out.append("Tokens: ");
        append_decimal(out, file.token_count.get(model));
        out.append("\n");
        append_rule(out, '-', 40);
        // A file without content still gets its header and two rules, with nothing between them.
        if (file.content) write_content(out, file, show_line_numbers);
        append_rule(out, '-', 40);
    }
    return out;
}

std::string PlainFormatter::format(const model::Repository& repo) const {
    std::string out = reserve_output(reserve_estimate(*this, repo, 0));
    for (const auto& file : repo.files) {
        out.append("=== ");
        out.append(file.relative_path);
        out.append(" ===\n");
        if (file.content) write_content(out, file, show_line_numbers);
        // A blank line separates each file from the next banner.
        out.append("\n");
    }
    return out;
}

}  // namespace tarvelline::output

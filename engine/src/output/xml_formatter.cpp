/*
 * Renders a repository as an XML document in two forms. format_with_map writes the guide,
 * overview, metadata, git history when present, the repository map and the file index, optionally
 * between cache-marker comments, and then the files. format writes only metadata, the index and
 * the files. Both reserve the buffer once, escape text and attributes through the xml_escape
 * writers, and pass the finished bytes through as_text before returning. write_files is the one
 * place where file content is written, in one of three modes chosen by show_line_numbers and
 * use_cdata.
 */
#include "output/xml_formatter.hpp"

#include "importance/level.hpp"
#include "output/numbered_lines.hpp"
#include "output/output_buffer.hpp"
#include "output/text_out.hpp"
#include "output/xml_escape.hpp"
#include "output/xml_overview.hpp"
#include "text/utf8.hpp"

namespace tarvelline::output {
namespace {

// Numbered lines add at most "4294967295 | " each; escaped content may grow.
std::size_t reserve_estimate(const XmlFormatter& fmt, const model::Repository& repo, std::size_t map_size) {
    // Escape growth is reserved only for the mode that writes content with entity references,
    // where each of & < > " ' lengthens the text.
    const FileCost cost{.per_file = 500,
                        .path_copies = 6,  // index, entry, config and file element, some escaping
                        .per_line = fmt.show_line_numbers ? 14u : 0u,
                        .escaped = !fmt.show_line_numbers && !fmt.use_cdata};
    return 2000 + map_size + metadata_size_estimate(repo) + files_size_estimate(repo.files, cost);
}

void write_guide(std::string& out, std::string_view repo_name) {
    out.append("  <llm_context_guide>\n    <purpose>This is a comprehensive code context for the ");
    // The repository name is escaped as element text, because it sits inside the purpose element.
    append_escaped_xml(out, repo_name);
    // The tips name elements in prose, so their angle brackets are written as entities.
    out.append(
        " repository, optimized for AI-assisted code understanding and generation.</purpose>\n"
        "    <how_to_use>\n"
        "      <tip>Start with the &lt;overview&gt; section to understand the project's purpose and structure</tip>\n"
        "      <tip>Check &lt;entry_points&gt; to find main application files</tip>\n"
        "      <tip>Use &lt;repository_map&gt; to understand relationships between modules</tip>\n"
        "      <tip>Files are ordered by importance - most critical files come first</tip>\n"
        "    </how_to_use>\n"
        "  </llm_context_guide>\n");
}

void write_git_history(std::string& out, const model::GitHistory& history) {
    out.append("  <git_history>\n");
    if (!history.commits.empty()) {
        out.append("    <recent_commits count=\"");
        append_decimal(out, history.commits.size());
        // The count attribute equals the number of commit elements written.
        out.append("\">\n");
        for (const auto& commit : history.commits) {
            out.append("      <commit hash=\"");
            append_escaped_xml_attribute(out, commit.short_hash);
            out.append("\" author=\"");
            append_escaped_xml_attribute(out, commit.author);
            out.append("\" date=\"");
            append_escaped_xml_attribute(out, commit.date);
            out.append("\">\n        <message>");
            // Messages go in CDATA, where any "]]>" they hold is split so that the section is not
            // closed early.
            append_cdata(out, commit.message);
            out.append("</message>\n      </commit>\n");
        }
        out.append("    </recent_commits>\n");
    }
    if (!history.changed_files.empty()) {
        out.append("    <uncommitted_changes count=\"");
        append_decimal(out, history.changed_files.size());
        out.append("\">\n");
        for (const auto& change : history.changed_files) {
            out.append("      <change path=\"");
            append_escaped_xml_attribute(out, change.path);
            out.append("\" status=\"");
            append_escaped_xml_attribute(out, change.status);
            // A change without a diff is written as a self-closing element; both paths close the
            // attribute quote first.
            if (!change.diff_content) {
                out.append("\"/>\n");
                continue;
            }
            out.append("\">\n        <diff>");
            append_cdata(out, *change.diff_content);
            out.append("</diff>\n      </change>\n");
        }
        out.append("    </uncommitted_changes>\n");
    }
    out.append("  </git_history>\n");
}

void write_repository_map(std::string& out, const repomap::RepoMap& map) {
    out.append("  <repository_map token_budget=\"");
    append_decimal(out, map.token_count);
    out.append("\">\n    <summary>");
    append_cdata(out, map.summary);
    // The key_symbols element is written even when empty, unlike modules below.
    out.append("</summary>\n    <key_symbols>\n");
    for (const auto& symbol : map.key_symbols) {
        out.append("      <symbol name=\"");
        append_escaped_xml_attribute(out, symbol.name);
        out.append("\" type=\"");
        append_escaped_xml_attribute(out, symbol.kind);
        out.append("\" file=\"");
        append_escaped_xml_attribute(out, symbol.file);
        out.append("\" line=\"");
        append_decimal(out, symbol.line);
        out.append("\" rank=\"");
        append_decimal(out, symbol.rank);
        out.append("\">\n");
        if (symbol.signature) {
            out.append("        <signature>");
            append_cdata(out, *symbol.signature);
            out.append("</signature>\n");
        }
        if (symbol.summary) {
            out.append("        <summary>");
            append_cdata(out, *symbol.summary);
            out.append("</summary>\n");
        }
        out.append("      </symbol>\n");
    }
    out.append("    </key_symbols>\n");
    if (!map.module_graph.nodes.empty()) {
        out.append("    <modules>\n");
        for (const auto& node : map.module_graph.nodes) {
            out.append("      <module name=\"");
            append_escaped_xml_attribute(out, node.name);
            out.append("\" files=\"");
            append_decimal(out, node.files);
            out.append("\" tokens=\"");
            append_decimal(out, node.tokens);
            out.append("\"/>\n");
        }
        out.append("    </modules>\n");
    }
    out.append("  </repository_map>\n");
}

void write_file_index(std::string& out, const model::Repository& repo, model::TokenModel model) {
    // Unlike the TOON index, this element is written with entries="0" when there are no files.
    out.append("  <file_index entries=\"");
    append_decimal(out, repo.files.size());
    out.append("\">\n");
    for (const auto& file : repo.files) {
        out.append("    <file path=\"");
        append_escaped_xml_attribute(out, file.relative_path);
        out.append("\" tokens=\"");
        append_decimal(out, file.token_count.get(model));
        out.append("\" importance=\"");
        // The level name is appended without escaping.
        out.append(importance::importance_level(file.importance));
        out.append("\"/>\n");
    }
    out.append("  </file_index>\n");
}

void write_numbered_content(std::string& out, const model::RepoFile& file) {
    // All lines of a file share one CDATA section. Each line's text goes through
    // append_cdata_text, so a "]]>" inside it cannot end the section.
    out.append("      <content line_numbers=\"original\"><![CDATA[\n");
    const auto write_line = [&](std::optional<std::uint64_t> number, std::string_view text) {
        // Each row is the number column with " | " after it, then the line's text and a line feed.
        append_number_column(out, number, " | ");
        append_cdata_text(out, text);
        out.push_back('\n');
    };
    // The third argument is true, as in the TOON writer; the callback produces the rows in order.
    for_each_numbered_line(*file.content, file.line_numbers, true, write_line);
    out.append("]]></content>\n");
}

// The document is built as bytes; a value that is not valid UTF-8 (no valid
// input has one) is replaced by U+FFFD here so that the result is always text.
std::string as_text(std::string out) {
    // Valid output is returned unchanged; only invalid output is rebuilt by utf8_lossy.
    if (text::is_valid_utf8(out)) return out;
    return text::utf8_lossy(out);
}

// Shared by both forms of the document.
void write_files(const XmlFormatter& fmt, std::string& out, const model::Repository& repo) {
    out.append("  <files>\n");
    for (const auto& file : repo.files) {
        // Files without content are left out of this element.
        if (!file.content) continue;
        out.append("    <file path=\"");
        append_escaped_xml_attribute(out, file.relative_path);
        out.append("\" language=\"");
        // The language is appended without escaping, as "unknown" when absent.
        out.append(file.language ? std::string_view(*file.language) : std::string_view("unknown"));
        out.append("\" tokens=\"");
        append_decimal(out, file.token_count.get(fmt.model));
        out.append("\">\n");
        const std::string_view content = *file.content;
        // There are three modes: numbered lines in one CDATA section, the content in CDATA as is,
        // or the content entity-escaped as element text.
        if (fmt.show_line_numbers) {
            write_numbered_content(out, file);
        } else if (fmt.use_cdata) {
            out.append("      <content>");
            append_cdata(out, content);
            out.append("</content>\n");
        } else {
            out.append("      <content>");
            append_escaped_xml(out, content);
            out.append("</content>\n");
        }
        out.append("    </file>\n");
    }
    out.append("  </files>\n");
}

}  // namespace

std::string XmlFormatter::format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const {
    std::string out = reserve_output(reserve_estimate(*this, repo, map_size_estimate(map)));
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<repository name=\"");
    append_escaped_xml_attribute(out, repo.name);
    out.append("\" version=\"1.0.0\">\n");
    write_guide(out, repo.name);
    // The markers split the document into the part before the files and the files themselves; they
    // are plain comments, so parsers ignore them.
    if (cache_markers) out.append("  <!-- CACHEABLE_PREFIX_START -->\n");
    write_xml_overview(out, repo, model);
    write_xml_metadata(model, out, repo);
    // Git history appears only when the metadata has one.
    if (repo.metadata.git_history) write_git_history(out, *repo.metadata.git_history);
    write_repository_map(out, map);
    if (include_file_index) write_file_index(out, repo, model);
    if (cache_markers) out.append("  <!-- CACHEABLE_PREFIX_END -->\n  <!-- DYNAMIC_CONTENT_START -->\n");
    write_files(*this, out, repo);
    if (cache_markers) out.append("  <!-- DYNAMIC_CONTENT_END -->\n");
    out.append("</repository>\n");
    // as_text takes the buffer by value, so moving it hands over the bytes without copying them.
    return as_text(std::move(out));
}

std::string XmlFormatter::format(const model::Repository& repo) const {
    // With no map, the map estimate is zero.
    std::string out = reserve_output(reserve_estimate(*this, repo, 0));
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<repository name=\"");
    append_escaped_xml_attribute(out, repo.name);
    out.append("\">\n");
    // This form has no guide, overview, git history, map or cache markers.
    write_xml_metadata(model, out, repo);
    if (include_file_index) write_file_index(out, repo, model);
    write_files(*this, out, repo);
    out.append("</repository>\n");
    return as_text(std::move(out));
}

}  // namespace tarvelline::output

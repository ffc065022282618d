/*
 * Builds the JSON document by walking the repository model and the map in a fixed key order,
 * handing every key and value to one JsonWriter that appends into a single string. The writers
 * nest: serialize_repository_json writes the files, each file writes its symbols and token counts,
 * and metadata writes its languages and git history, while write_map covers key symbols, the
 * module graph and the file index. The string's capacity is reserved first from a size estimate.
 * Each write_* call must come where the writer expects a value, that is, after key() or inside an
 * array.
 */
#include "output/json_formatter.hpp"

#include "output/output_buffer.hpp"
#include "text/utf8.hpp"

namespace tarvelline::output {
namespace {

// Keeps the key present in every document: an absent optional becomes JSON null rather than a
// missing member, so readers see a fixed set of keys.
void write_optional(JsonWriter& w, std::string_view key, const std::optional<std::string>& text) {
    w.key(key);
    if (text) {
        w.value(*text);
    } else {
        w.null();
    }
}

void write_text_array(JsonWriter& w, std::string_view key, const std::vector<std::string>& texts) {
    w.key(key);
    w.begin_array();
    for (const auto& text : texts) w.value(text);
    w.end_array();
}

// Absolute paths are written from the native path after text::utf8_lossy turns it into text, not
// from relative_path.
void write_path(JsonWriter& w, std::string_view key, const std::filesystem::path& path) {
    w.key(key);
    w.value(text::utf8_lossy(path.native()));
}

// Writes all ten model families in a fixed order, whatever TokenModel another format would pick,
// so the keys never depend on an option.
void write_token_counts(JsonWriter& w, std::string_view key, const model::TokenCounts& counts) {
    w.key(key);
    w.begin_object();
    w.member("o200k", counts.o200k);
    w.member("cl100k", counts.cl100k);
    w.member("claude", counts.claude);
    w.member("gemini", counts.gemini);
    w.member("llama", counts.llama);
    w.member("mistral", counts.mistral);
    w.member("deepseek", counts.deepseek);
    w.member("qwen", counts.qwen);
    w.member("cohere", counts.cohere);
    w.member("grok", counts.grok);
    w.end_object();
}

void write_symbol(JsonWriter& w, const model::Symbol& symbol) {
    w.begin_object();
    w.member("name", symbol.name);
    w.member("kind", model::symbol_kind_name(symbol.kind));
    write_optional(w, "signature", symbol.signature);
    write_optional(w, "docstring", symbol.docstring);
    w.member("start_line", symbol.start_line);
    w.member("end_line", symbol.end_line);
    w.member("references", symbol.references);
    // Floats need value_f32: member() reaches value() only for strings and unsigned integers, so
    // member with a float would not compile.
    w.key("importance");
    w.value_f32(symbol.importance);
    write_optional(w, "parent", symbol.parent);
    w.member("visibility", model::visibility_name(symbol.visibility));
    write_text_array(w, "calls", symbol.calls);
    write_optional(w, "extends", symbol.extends);
    write_text_array(w, "implements", symbol.implements);
    w.end_object();
}

void write_file(JsonWriter& w, const model::RepoFile& file) {
    w.begin_object();
    write_path(w, "path", file.path);
    w.member("relative_path", file.relative_path);
    write_optional(w, "language", file.language);
    w.member("size_bytes", file.size_bytes);
    write_token_counts(w, "token_count", file.token_count);
    w.key("symbols");
    w.begin_array();
    for (const auto& symbol : file.symbols) write_symbol(w, symbol);
    w.end_array();
    w.key("importance");
    w.value_f32(file.importance);
    write_optional(w, "content", file.content);
    w.end_object();
}

void write_git_history(JsonWriter& w, const model::GitHistory& history) {
    w.begin_object();
    w.key("commits");
    w.begin_array();
    for (const auto& commit : history.commits) {
        w.begin_object();
        w.member("hash", commit.hash);
        w.member("short_hash", commit.short_hash);
        w.member("author", commit.author);
        w.member("date", commit.date);
        w.member("message", commit.message);
        w.end_object();
    }
    w.end_array();
    w.key("changed_files");
    w.begin_array();
    for (const auto& change : history.changed_files) {
        w.begin_object();
        w.member("path", change.path);
        w.member("status", change.status);
        // The one optional value left out rather than written as null.
        if (change.diff_content) w.member("diff_content", *change.diff_content);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

void write_metadata(JsonWriter& w, const model::RepoMetadata& meta) {
    w.begin_object();
    w.member("total_files", meta.total_files);
    w.member("total_lines", meta.total_lines);
    write_token_counts(w, "total_tokens", meta.total_tokens);
    w.key("languages");
    w.begin_array();
    for (const auto& stats : meta.languages) {
        w.begin_object();
        w.member("language", stats.language);
        w.member("files", stats.files);
        w.member("lines", stats.lines);
        w.key("percentage");
        w.value_f32(stats.percentage);
        w.end_object();
    }
    w.end_array();
    write_optional(w, "framework", meta.framework);
    write_optional(w, "description", meta.description);
    write_optional(w, "branch", meta.branch);
    write_optional(w, "commit", meta.commit);
    write_optional(w, "directory_structure", meta.directory_structure);
    write_text_array(w, "external_dependencies", meta.external_dependencies);
    w.key("git_history");
    // Like write_optional, the key is always written, with null when there is no history.
    if (meta.git_history) {
        write_git_history(w, *meta.git_history);
    } else {
        w.null();
    }
    w.end_object();
}

void write_map(JsonWriter& w, const repomap::RepoMap& map) {
    w.begin_object();
    w.member("summary", map.summary);
    w.key("key_symbols");
    w.begin_array();
    for (const auto& symbol : map.key_symbols) {
        w.begin_object();
        w.member("name", symbol.name);
        w.member("kind", symbol.kind);
        w.member("file", symbol.file);
        w.member("line", symbol.line);
        write_optional(w, "signature", symbol.signature);
        write_optional(w, "summary", symbol.summary);
        w.member("references", symbol.references);
        w.member("rank", symbol.rank);
        w.key("importance");
        w.value_f32(symbol.importance);
        w.end_object();
    }
    w.end_array();
    // The module graph is one nested object holding the nodes and edges arrays, not two members of
    // the map itself.
    w.key("module_graph");
    w.begin_object();
    w.key("nodes");
    w.begin_array();
    for (const auto& node : map.module_graph.nodes) {
        w.begin_object();
        w.member("name", node.name);
        w.member("files", node.files);
        w.member("tokens", node.tokens);
        w.end_object();
    }
    w.end_array();
    w.key("edges");
    w.begin_array();
    for (const auto& edge : map.module_graph.edges) {
        w.begin_object();
        w.member("from", edge.from);
        w.member("to", edge.to);
        w.member("weight", edge.weight);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    w.key("file_index");
    w.begin_array();
    for (const auto& entry : map.file_index) {
        w.begin_object();
        w.member("path", entry.path);
        w.member("tokens", entry.tokens);
        w.member("importance", entry.importance);
        write_optional(w, "summary", entry.summary);
        w.end_object();
    }
    w.end_array();
    w.member("token_count", map.token_count);
    w.end_object();
}

// Contents dominate the size; keys, counts and symbols take the rest.
std::size_t reserve_estimate(const model::Repository& repo, std::size_t map_size) {
    // Per file the path counts twice; per symbol a fixed 640 bytes covers keys and indentation,
    // signature and docstring count double, and each call or implemented name adds 64 plus, for
    // calls, its own length. One symbol with a 10-byte name, a 20-byte signature, no docstring and
    // two 5-byte calls gives 640 + 10 + 40 + 128 + 10 = 828.
    std::size_t symbols = 0;  // and absolute paths
    for (const auto& file : repo.files) {
        symbols += 2 * file.path.native().size();
        for (const auto& symbol : file.symbols) {
            symbols += 640 + symbol.name.size() + (symbol.signature ? 2 * symbol.signature->size() : 0) +
                       (symbol.docstring ? 2 * symbol.docstring->size() : 0) + 64 * (symbol.calls.size() + symbol.implements.size());
            for (const auto& call : symbol.calls) symbols += call.size();
        }
    }
    const FileCost cost{.per_file = 1024, .path_copies = 2, .per_line = 0, .escaped = true};
    // The map and metadata estimates are doubled; the sum only sets the reserved capacity, and
    // since std::string grows past it, an underestimate costs reallocations and never truncates
    // output.
    return 2 * map_size + 2 * metadata_size_estimate(repo) + symbols + files_size_estimate(repo.files, cost);
}

}  // namespace

// Writes one object with the keys name, path, files and metadata; it opens and closes its own
// braces, so it can follow a key or stand as an array element.
void serialize_repository_json(JsonWriter& w, const model::Repository& repo) {
    w.begin_object();
    w.member("name", repo.name);
    write_path(w, "path", repo.path);
    w.key("files");
    w.begin_array();
    for (const auto& file : repo.files) write_file(w, file);
    w.end_array();
    w.key("metadata");
    write_metadata(w, repo.metadata);
    w.end_object();
}

std::string JsonFormatter::format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const {
    // Reserve first, then write the top-level object holding "repository" and "map"; out is
    // complete once end_object closes the last open container.
    std::string out = reserve_output(reserve_estimate(repo, map_size_estimate(map)));
    JsonWriter w(out);
    w.begin_object();
    w.key("repository");
    serialize_repository_json(w, repo);
    w.key("map");
    write_map(w, map);
    w.end_object();
    return out;
}

std::string JsonFormatter::format(const model::Repository& repo) const {
    // The same document without the "map" key; a map size of 0 drops the map from the estimate.
    std::string out = reserve_output(reserve_estimate(repo, 0));
    JsonWriter w(out);
    w.begin_object();
    w.key("repository");
    serialize_repository_json(w, repo);
    w.end_object();
    return out;
}

}  // namespace tarvelline::output

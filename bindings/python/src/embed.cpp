// embed, load_embed_manifest and delete_embed_manifest.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "embed_chunk_dicts.hpp"
#include "embedding/manifest.hpp"
#include "embedding/manifest_file.hpp"
#include "embedding/manifest_sync.hpp"
#include "embedding/pipeline.hpp"
#include "embedding/settings.hpp"
#include "frame/collector_pause.hpp"
#include "frame/engine_errors.hpp"
#include "frame/entry.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"
#include "security/security_scanner.hpp"
#include "system/os_error.hpp"

namespace tarvelline::py {
namespace {

// The order here fixes the indices that embed_body reads, from 0 for path to 11 for diff_only.
// Only path is required.
constexpr const char* kEmbedParams[] = {"path", "max_tokens", "min_tokens", "context_lines", "include_imports",
                                        "include_top_level", "include_tests", "security_scan", "include_patterns",
                                        "exclude_patterns", "manifest_path", "diff_only"};
// With no class name, error messages name the call "embed()".
constexpr FunctionSpec kEmbedSpec{"embed", nullptr, kEmbedParams, 1};

// The settings of one call; what Python cannot set keeps its fixed value.
embedding::EmbedSettings settings_of_call(std::uint32_t max_tokens, std::uint32_t min_tokens,
                                          std::uint32_t context_lines, bool include_imports, bool include_top_level,
                                          bool include_tests, bool security_scan,
                                          std::optional<std::vector<std::string>> include_patterns,
                                          std::optional<std::vector<std::string>> exclude_patterns) {
    // Fixed values that Python cannot change: 100 overlap tokens, the "claude" token model,
    // algorithm version 1, no failing on found secrets, and the hierarchy switched off with a
    // minimum of 2 children.
    embedding::EmbedSettings s;
    s.max_tokens = max_tokens;
    s.min_tokens = min_tokens;
    s.overlap_tokens = 100;
    s.context_lines = context_lines;
    s.include_imports = include_imports;
    s.include_top_level = include_top_level;
    s.token_model = "claude";
    s.algorithm_version = 1;
    s.scan_secrets = security_scan;
    s.fail_on_secrets = false;
    // Redaction follows security_scan. With scanning off, nothing is redacted, and chunker_of_call
    // creates no scanner.
    s.redact_secrets = security_scan;
    // A pattern list given as None, or left out, becomes an empty list.
    s.include_patterns = std::move(include_patterns).value_or(std::vector<std::string>{});
    s.exclude_patterns = std::move(exclude_patterns).value_or(std::vector<std::string>{});
    s.include_tests = include_tests;
    s.enable_hierarchy = false;
    s.hierarchy_min_children = 2;
    return s;
}

embedding::EmbedChunker chunker_of_call(const embedding::EmbedSettings& settings) {
    embedding::EmbedChunker chunker;
    chunker.settings = settings;
    // The security scanner is attached only when secret scanning is on. Otherwise the chunker
    // keeps its default.
    if (settings.scan_secrets) chunker.security_scanner = security::new_security_scanner();
    chunker.limits = embedding::EmbedLimits{10485760, 1000000, 500000, 10000};
    chunker.tokenizer = tokenizer::Tokenizer{true, true};
    return chunker;
}

// Echoes the settings of this call under their Python names. scan_secrets is reported as
// "security_scan", the name of the argument that set it.
Ref settings_dict(const embedding::EmbedSettings& s) {
    Ref d = new_dict();
    set_dict_u32(d.get(), "max_tokens", s.max_tokens);
    set_dict_u32(d.get(), "min_tokens", s.min_tokens);
    set_dict_u32(d.get(), "context_lines", s.context_lines);
    set_dict_bool(d.get(), "include_imports", s.include_imports);
    set_dict_bool(d.get(), "include_top_level", s.include_top_level);
    set_dict_bool(d.get(), "include_tests", s.include_tests);
    set_dict_bool(d.get(), "security_scan", s.scan_secrets);
    return d;
}

// total_chunks and total_tokens; after a previous run also the four counts of
// the comparison and whether anything changed.
Ref summary_dict(const std::vector<embedding::EmbedChunk>& chunks, const std::optional<embedding::ChunkDiff>& diff) {
    // Each chunk's token count is summed into 64 bits. For example, chunks of 400 and 600 tokens
    // give total_tokens 1000.
    std::uint64_t total_tokens = 0;
    for (const embedding::EmbedChunk& chunk : chunks) total_tokens += chunk.tokens;
    Ref d = new_dict();
    set_dict_u64(d.get(), "total_chunks", chunks.size());
    set_dict_u64(d.get(), "total_tokens", total_tokens);
    if (diff) {
        const embedding::DiffSummary& counts = diff->summary;
        set_dict_u64(d.get(), "added", counts.added);
        set_dict_u64(d.get(), "modified", counts.modified);
        set_dict_u64(d.get(), "removed", counts.removed);
        set_dict_u64(d.get(), "unchanged", counts.unchanged);
        // Unchanged chunks do not count as changes. A comparison with only unchanged chunks
        // reports has_changes False.
        set_dict_bool(d.get(), "has_changes", counts.added != 0 || counts.modified != 0 || counts.removed != 0);
    }
    return d;
}

// The changed chunks: added and modified as chunk dicts (a modified one with
// its old_id last), removed as id and location_key, and the unchanged count.
Ref diff_dict(const embedding::ChunkDiff& diff) {
    Ref d = new_dict();
    set_dict_object(d.get(), "added", embed_chunks_to_list(diff.added).get());
    // Each modified chunk dict is built by a fresh EmbedDictBuilder through embed_chunk_to_dict.
    // Its old_id is added after the chunk's own keys.
    set_dict_object(d.get(), "modified", new_list_exact(diff.modified, [](const embedding::ModifiedChunk& m) {
                        Ref chunk = embed_chunk_to_dict(m.chunk);
                        set_dict_str(chunk.get(), "old_id", m.old_id);
                        return chunk;
                    }).get());
    set_dict_object(d.get(), "removed", new_list_exact(diff.removed, [](const embedding::RemovedChunk& r) {
                        Ref removed = new_dict();
                        set_dict_str(removed.get(), "id", r.id);
                        set_dict_str(removed.get(), "location_key", r.location_key);
                        return removed;
                    }).get());
    set_dict_u64(d.get(), "unchanged_count", diff.summary.unchanged);
    return d;
}

// Indices and defaults follow kEmbedParams and the docstring: max_tokens 1000, min_tokens 50,
// context_lines 5. A flag must be a real bool (see to_flag).
Ref embed_body(const Arguments& a) {
    const std::string path = a.text(0);
    const std::uint32_t max_tokens = a.u32(1, 1000);
    const std::uint32_t min_tokens = a.u32(2, 50);
    const std::uint32_t context_lines = a.u32(3, 5);
    const bool include_imports = a.flag(4, true);
    const bool include_top_level = a.flag(5, true);
    const bool include_tests = a.flag(6, false);
    const bool security_scan = a.flag(7, true);
    std::optional<std::vector<std::string>> include_patterns = a.optional_text_list(8);
    std::optional<std::vector<std::string>> exclude_patterns = a.optional_text_list(9);
    const std::optional<std::string> manifest_path = a.optional_text(10);
    const bool diff_only = a.flag(11, false);

    struct stat info {};
    // The NUL check comes before stat, because c_str would end the path at the first NUL and stat
    // a different file. Unlike the Tarvelline constructor, a failure here raises through
    // raise_tarvelline_error.
    if (!path_is_clean(path) || ::stat(path.c_str(), &info) != 0) raise_tarvelline_error("Path does not exist: " + path);

    const embedding::EmbedSettings settings =
        settings_of_call(max_tokens, min_tokens, context_lines, include_imports, include_top_level, include_tests,
                         security_scan, std::move(include_patterns), std::move(exclude_patterns));
    // The settings are validated before a chunker is built or any file is read.
    if (auto invalid = embedding::validate_embed_settings(settings)) embed_error_to_py(std::move(*invalid));

    const embedding::EmbedChunker chunker = chunker_of_call(settings);
    // When no manifest_path is given, the manifest file is named from the repository path.
    const std::string manifest_file = manifest_path ? *manifest_path : embedding::default_manifest_path(path);
    struct Run {
        std::vector<embedding::EmbedChunk> chunks;
        std::optional<embedding::ChunkDiff> diff;  // absent on a first run
    };
    // Both steps run with the interpreter lock released, and the lambda touches only C++ values.
    // If embedding fails, its error is returned and the manifest is not synced.
    // embed_value_or_raise turns an error result into a Python exception.
    Run run = embed_value_or_raise(without_interpreter_lock([&]() -> embedding::EmbedResult<Run> {
        auto chunks = embedding::embed_repository(chunker, path);
        if (!chunks) return std::move(chunks).error();
        auto diff = embedding::sync_embed_manifest(chunks.value(), manifest_file, path, settings);
        if (!diff) return std::move(diff).error();
        return Run{std::move(chunks).value(), std::move(diff).value()};
    }));

    // The diff is shown only when diff_only is set and a previous manifest was compared. On a
    // first run, diff_only still returns the full chunk list.
    const bool show_diff = diff_only && run.diff.has_value();
    // Held for the rest of the function, while the result objects are built.
    const CollectorPause pause;
    Ref result = new_dict();
    // The version given to new manifests, whatever the version of the one read.
    set_dict_u32(result.get(), "version", embedding::kManifestVersion);
    set_dict_object(result.get(), "settings", settings_dict(settings).get());
    if (show_diff) set_dict_object(result.get(), "diff", diff_dict(*run.diff).get());
    // With the diff shown, the chunks are in it and the full list stays empty.
    set_dict_object(result.get(), "chunks", (show_diff ? checked(PyList_New(0)) : embed_chunks_to_list(run.chunks)).get());
    // The summary always counts every chunk of the run, even when only the diff is returned.
    set_dict_object(result.get(), "summary", summary_dict(run.chunks, run.diff).get());
    return result;
}

constexpr const char* kPathParams[] = {"path"};
constexpr FunctionSpec kLoadSpec{"load_embed_manifest", nullptr, kPathParams, 1};
constexpr FunctionSpec kDeleteSpec{"delete_embed_manifest", nullptr, kPathParams, 1};

// version, repo_path, chunk_count, then commit_hash, updated_at and checksum
// where present, and the stored max_tokens, min_tokens and context_lines.
Ref manifest_dict(const embedding::EmbedManifest& m) {
    // The keys commit_hash, updated_at and checksum appear only when the manifest holds them.
    // chunk_count is the number of stored chunks; the chunks themselves are not returned.
    Ref d = new_dict();
    set_dict_u32(d.get(), "version", m.version);
    set_dict_str(d.get(), "repo_path", m.repo_path);
    set_dict_u64(d.get(), "chunk_count", m.chunks.size());
    if (m.commit_hash) set_dict_str(d.get(), "commit_hash", *m.commit_hash);
    if (m.updated_at) set_dict_u64(d.get(), "updated_at", *m.updated_at);
    if (m.checksum) set_dict_str(d.get(), "checksum", *m.checksum);
    Ref settings = new_dict();
    set_dict_u32(settings.get(), "max_tokens", m.settings.max_tokens);
    set_dict_u32(settings.get(), "min_tokens", m.settings.min_tokens);
    set_dict_u32(settings.get(), "context_lines", m.settings.context_lines);
    set_dict_object(d.get(), "settings", settings.get());
    return d;
}

Ref load_embed_manifest_body(const Arguments& a) {
    const std::string path = a.text(0);
    std::optional<embedding::EmbedManifest> manifest =
        embed_value_or_raise(without_interpreter_lock([&] { return embedding::read_embed_manifest(path); }));
    if (!manifest) return py_none();
    return manifest_dict(*manifest);
}

// Removes the directory entry at `path` with unlink(2): a symbolic link there
// is removed itself, never its target, and a directory is refused. A path
// with a NUL byte names no file.
Ref delete_embed_manifest_body(const Arguments& a) {
    const std::string path = a.text(0);
    struct stat info {};
    // lstat rather than stat, so a dangling symbolic link still counts as present and gets
    // removed. Any lstat failure, not only a missing file, returns False.
    if (!path_is_clean(path) || ::lstat(path.c_str(), &info) != 0) return py_bool(false);
    if (::unlink(path.c_str()) != 0) {
        // errno is read straight after the failed unlink, before any other call can change it.
        raise_tarvelline_error("Failed to delete manifest: " + system::os_error_text(errno));
    }
    return py_bool(true);
}

}  // namespace

// The first docstring line before "--" is the text signature. Its defaults must match the
// fallbacks in embed_body.
const PyMethodDef kEmbedFunction = function_def<kEmbedSpec, embed_body>(
    "embed(path, max_tokens=1000, min_tokens=50, context_lines=5, include_imports=True, include_top_level=True, "
    "include_tests=False, security_scan=True, include_patterns=None, exclude_patterns=None, manifest_path=None, "
    "diff_only=False)\n--\n\n"
    "Generate embedding chunks for a repository\n\n"
    "Creates deterministic, content-addressable code chunks optimized for\n"
    "vector database embeddings. Supports incremental updates via manifest.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    max_tokens: Maximum tokens per chunk (default: 1000)\n"
    "    min_tokens: Minimum tokens per chunk (default: 50)\n"
    "    context_lines: Lines of context around symbols (default: 5)\n"
    "    include_imports: Include import statements (default: True)\n"
    "    include_top_level: Include top-level code (default: True)\n"
    "    include_tests: Include test files (default: False)\n"
    "    security_scan: Enable secret scanning (default: True)\n"
    "    include_patterns: Glob patterns for files to include\n"
    "    exclude_patterns: Glob patterns for files to exclude\n"
    "    manifest_path: Path to manifest file for incremental updates\n"
    "    diff_only: Return only changed chunks (requires manifest)\n\n"
    "Returns:\n"
    "    Dictionary with:\n"
    "        - chunks: List of embedding chunks\n"
    "        - summary: Chunk statistics\n"
    "        - diff: Changes if diff_only=True and manifest exists\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> result = tarvelline.embed(\"/path/to/repo\")\n"
    "    >>> for chunk in result[\"chunks\"]:\n"
    "    ...     print(f\"{chunk['id']}: {chunk['source']['symbol']}\")");

const PyMethodDef kLoadEmbedManifestFunction = function_def<kLoadSpec, load_embed_manifest_body>(
    "load_embed_manifest(path)\n--\n\n"
    "Load an embedding manifest\n\n"
    "Manifests track all chunks for incremental updates.\n\n"
    "Args:\n"
    "    path: Path to manifest file\n\n"
    "Returns:\n"
    "    Dictionary with manifest metadata or None if not found\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> manifest = tarvelline.load_embed_manifest(\"/path/to/.tarvelline-embed.bin\")\n"
    "    >>> if manifest:\n"
    "    ...     print(f\"Chunks: {manifest['chunk_count']}\")");

const PyMethodDef kDeleteEmbedManifestFunction = function_def<kDeleteSpec, delete_embed_manifest_body>(
    "delete_embed_manifest(path)\n--\n\n"
    "Delete an embedding manifest\n\n"
    "Removes the manifest file to force a full rebuild on next embed.\n\n"
    "Args:\n"
    "    path: Path to manifest file\n\n"
    "Returns:\n"
    "    True if deleted, False if not found\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.delete_embed_manifest(\"/path/to/.tarvelline-embed.bin\")");

}  // namespace tarvelline::py

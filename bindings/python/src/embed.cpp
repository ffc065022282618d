// embed, load_embed_manifest and delete_embed_manifest.
#include "frame/entry.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

constexpr const char* kEmbedParams[] = {"path", "max_tokens", "min_tokens", "context_lines", "include_imports",
                                        "include_top_level", "include_tests", "security_scan", "include_patterns",
                                        "exclude_patterns", "manifest_path", "diff_only"};
constexpr FunctionSpec kEmbedSpec{"embed", nullptr, kEmbedParams, 1};

Ref embed_body(const Arguments& a) {
    a.text(0);
    a.u32(1, 1000);
    a.u32(2, 50);
    a.u32(3, 5);
    a.flag(4, true);
    a.flag(5, true);
    a.flag(6, false);
    a.flag(7, true);
    a.optional_text_list(8);
    a.optional_text_list(9);
    a.optional_text(10);
    a.flag(11, false);
    not_available(kEmbedSpec);
}

constexpr const char* kPathParams[] = {"path"};
constexpr FunctionSpec kLoadSpec{"load_embed_manifest", nullptr, kPathParams, 1};
constexpr FunctionSpec kDeleteSpec{"delete_embed_manifest", nullptr, kPathParams, 1};

template <const FunctionSpec& Spec>
Ref path_only_body(const Arguments& a) {
    a.text(0);
    not_available(Spec);
}

}  // namespace

const PyMethodDef kEmbedFunction = function_def<kEmbedSpec, embed_body>(
    "embed(path, max_tokens=1000, min_tokens=50, context_lines=5, include_imports=True, include_top_level=True, "
    "include_tests=False, security_scan=True, include_patterns=None, exclude_patterns=None, manifest_path=None, "
    "diff_only=False)\n--\n\n"
    "Generate embedding chunks for a repository\n\n"
    "Chunks carry content-derived ids; a manifest remembers them so that a later run\n"
    "reports what was added, modified, removed or left unchanged.\n\n"
    "Args:\n"
    "    path: Path to the repository\n"
    "    max_tokens: Largest chunk, in tokens (default: 1000)\n"
    "    min_tokens: Smallest chunk worth keeping, in tokens (default: 50)\n"
    "    context_lines: Lines of context around each symbol (default: 5)\n"
    "    include_imports: Add each file's imports to its chunks (default: True)\n"
    "    include_top_level: Make chunks of top-level code (default: True)\n"
    "    include_tests: Include test files (default: False)\n"
    "    security_scan: Refuse to embed detected secrets (default: True)\n"
    "    include_patterns: Glob patterns of files to keep (default: None)\n"
    "    exclude_patterns: Glob patterns of files to leave out (default: None)\n"
    "    manifest_path: Where to keep the manifest (default: None, .tarvelline-embed.bin in the repository)\n"
    "    diff_only: Return only the chunks that changed since the last run (default: False)\n\n"
    "Returns:\n"
    "    Dictionary with:\n"
    "    - chunks: list of chunk dicts (id, full_hash, content, tokens, kind, source, context, part)\n"
    "    - summary: counts of the run\n"
    "    - diff: added, modified, removed and unchanged chunks, when a previous manifest exists\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> result = tarvelline.embed(\"/path/to/repo\", max_tokens=800)\n"
    "    >>> len(result[\"chunks\"])");

const PyMethodDef kLoadEmbedManifestFunction = function_def<kLoadSpec, path_only_body<kLoadSpec>>(
    "load_embed_manifest(path)\n--\n\n"
    "Load an embedding manifest\n\n"
    "Args:\n"
    "    path: Path to the repository\n\n"
    "Returns:\n"
    "    The manifest as a dict, or None when there is none\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> manifest = tarvelline.load_embed_manifest(\"/path/to/repo\")");

const PyMethodDef kDeleteEmbedManifestFunction = function_def<kDeleteSpec, path_only_body<kDeleteSpec>>(
    "delete_embed_manifest(path)\n--\n\n"
    "Delete an embedding manifest\n\n"
    "Args:\n"
    "    path: Path to the repository\n\n"
    "Returns:\n"
    "    True when a manifest was deleted, False when there was none\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> tarvelline.delete_embed_manifest(\"/path/to/repo\")");

}  // namespace tarvelline::py

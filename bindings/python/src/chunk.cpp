// chunk: a repository cut into chunks under a token budget.
#include <span>
#include <variant>

#include "chunking/chunk_arguments.hpp"
#include "chunking/chunk_road.hpp"
#include "frame/engine_errors.hpp"
#include "frame/entry.hpp"
#include "frame/options.hpp"
#include "frame/results.hpp"
#include "frame/unlocked.hpp"
#include "functions.hpp"

namespace tarvelline::py {
namespace {

// Arguments reads these by position in chunk_body: 0 path, 1 strategy, 2 max_tokens, 3 overlap, 4
// model, 5 priority_first, 6 exclude.
constexpr const char* kParams[] = {"path", "strategy", "max_tokens", "overlap", "model", "priority_first", "exclude"};
// Only the first parameter, path, is required. The null class name marks a module-level function
// rather than a method.
constexpr FunctionSpec kSpec{"chunk", nullptr, kParams, 1};

using CheckedStrategy = std::variant<chunking::ChunkStrategy, chunking::ChunkArgumentError>;

// A request the engine refuses becomes ValueError with its message.
chunking::ChunkStrategy strategy_or_raise(CheckedStrategy&& checked) {
    // The variant carries either a usable strategy or the engine's refusal message.
    if (auto* error = std::get_if<chunking::ChunkArgumentError>(&checked)) {
        // The refusal message is moved into the ValueError, so the std::get below is reached only
        // for a valid strategy.
        raise(value_error, std::move(error->message));
    }
    return std::get<chunking::ChunkStrategy>(checked);
}

// One chunk as its dict; `buffer` is reused for the joined content.
Ref chunk_to_dict(const chunking::Chunk& chunk, std::string& buffer) {
    Ref d = new_dict();
    set_dict_u64(d.get(), "index", chunk.index);
    set_dict_u64(d.get(), "total", chunk.total);
    set_dict_str(d.get(), "focus", chunk.focus);
    set_dict_u32(d.get(), "tokens", chunk.tokens);
    set_dict_object(d.get(), "files",
                    new_list_exact(chunk.files, [](const chunking::ChunkFile& f) { return py_text(f.path); }).get());
    // append_chunk_content appends, so the shared buffer must be emptied first; otherwise each
    // chunk's content would carry the text of every earlier chunk.
    buffer.clear();
    chunking::append_chunk_content(chunk, buffer);
    set_dict_str(d.get(), "content", buffer);
    return d;
}

Ref chunk_body(const Arguments& a) {
    const std::string path = a.text(0);
    const std::string strategy_name = a.text(1, "module");
    // This single value feeds both fixed_size and max_tokens in the config.
    const std::uint32_t max_tokens = a.u32(2, 8000);
    const std::uint32_t overlap = a.u32(3, 0);
    const std::string model_name = a.text(4, "claude");
    const bool priority_first = a.flag(5, false);
    // A missing or None exclude becomes an empty list, so nothing is excluded.
    const std::vector<std::string> exclude = a.optional_text_list(6).value_or(std::vector<std::string>{});

    // Every check passes before anything touches the disk.
    chunking::ChunkerConfig config;
    // Strategy and model are both checked before the scan, so a bad name raises without any
    // filesystem work.
    config.strategy = strategy_or_raise(chunking::check_chunk_arguments(max_tokens, strategy_name));
    config.model = model_argument(model_name);
    config.fixed_size = max_tokens;
    config.max_tokens = max_tokens;
    config.overlap_tokens = overlap;

    // The scan runs without the interpreter lock; the lambda captures locals by reference and
    // touches no Python objects. Scan failures are turned into Python exceptions only after the
    // lock is back.
    chunking::ChunkedRepository chunked = scan_value_or_raise(without_interpreter_lock(
        [&] { return chunking::chunk_repository_at(path, config, exclude, priority_first); }));
    // Each chunk's own texts are released as soon as its dict holds them.
    std::vector<Ref> dicts;
    // Reserving one slot per chunk avoids reallocations while the dicts are collected.
    dicts.reserve(chunked.chunks.size());
    std::string buffer;
    chunking::ChunkReleaser releaser;
    for (chunking::Chunk& c : chunked.chunks) {
        // The dict must be built before release, because releasing first would leave the chunk's
        // texts empty when they are copied.
        dicts.push_back(chunk_to_dict(c, buffer));
        releaser.release(c);
    }
    // The list keeps the engine's chunk order, so index ascends unless priority_first reordered
    // the chunks.
    return objects_to_list(std::move(dicts));
}

}  // namespace

const PyMethodDef kChunkFunction = function_def<kSpec, chunk_body>(
    "chunk(path, strategy=\"module\", max_tokens=8000, overlap=0, model=\"claude\", priority_first=False, "
    "exclude=None)\n--\n\n"
    "Split a repository into chunks for incremental processing\n\n"
    "Useful for processing large repositories that exceed LLM context limits.\n\n"
    "Args:\n"
    "    path: Path to repository root\n"
    "    strategy: Chunking strategy - \"fixed\", \"file\", \"module\", \"symbol\", \"semantic\", \"dependency\" "
    "(default: \"module\")\n"
    "    max_tokens: Maximum tokens per chunk (default: 8000)\n"
    "    overlap: Token overlap between chunks (default: 0)\n"
    "    model: Target model for token counting (default: \"claude\")\n"
    "    priority_first: Sort chunks by priority, core modules first (default: False)\n\n"
    "Returns:\n"
    "    List of chunk dictionaries with: index, total, focus, tokens, files, content\n\n"
    "Example:\n"
    "    >>> import tarvelline\n"
    "    >>> chunks = tarvelline.chunk(\"/path/to/large-repo\", strategy=\"module\", max_tokens=50000)\n"
    "    >>> for c in chunks:\n"
    "    ...     print(f\"Chunk {c['index']}/{c['total']}: {c['focus']} ({c['tokens']} tokens)\")");

}  // namespace tarvelline::py

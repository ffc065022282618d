/*
 * Turns a repository directory into its ordered list of embedding chunks. embed_repository
 * resolves and checks the root, compiles the patterns, walks and filters the files, sorts them by
 * path and applies the file limit; chunk_files_parallel then chunks each file on the worker pool
 * into its own outcome slot, with a shared atomic counter keeping the run within max_chunks.
 * PathTraversal and TooManyChunks failures are gathered into one MultipleFailures error, while
 * other file errors drop the file. The surviving chunks are concatenated, given called_by lists,
 * and sorted.
 */
#include "embedding/pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include <sys/stat.h>
#include <tbb/blocked_range.h>

#include "embedding/file_chunker.hpp"
#include "embedding/file_reading.hpp"
#include "embedding/file_selection.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"
#include "scanner/walker.hpp"

namespace tarvelline::embedding {
namespace {

// The outcome of one kept file, written into its own slot by its worker.
struct FileOutcome {
    // Stays empty when `error` is set; a file that yields no chunks ends with neither.
    std::vector<EmbedChunk> chunks;
    std::optional<EmbedError> error;
};

// The run returns this same error whether no file was kept or every kept file gave nothing.
EmbedError no_chunks() { return EmbedError{EmbedError::NoChunksFound{"default", "default"}}; }

EmbedResult<std::vector<scanner::WalkedFile>> walk_kept_files(const std::string& root, const FilePatterns& patterns,
                                                             bool include_tests) {
    // Hidden names and .git entries are visited; the ignore files and the selection rules decide
    // which of them stay.
    scanner::WalkOptions options;
    options.include_hidden = true;
    options.honor_ignore_files = true;
    options.respect_gitignore = true;
    options.parent_ignore_files = true;
    options.skip_git_entries = false;
    options.file_links = scanner::FileLinkPolicy::Any;  // links out of the root fail in the chunker
    // Cheap name test during the walk; the full pattern test on relative paths runs after it.
    options.keep_file_name = [include_tests](std::string_view name) {
        return file_name_may_be_selected(include_tests, name);
    };
    scanner::WalkResult walked = scanner::walk_files(root, options);
    // A missing root is reported through io_error with the canonical root and ENOENT.
    if (!walked.root_found) return io_error(root, ENOENT);
    if (walked.root_error) return EmbedError{EmbedError::Io{root, walked.root_error->message}};
    // A directory removed between being listed and being entered is left out
    // as if it had never been walked, as a removed file is (the walker skips
    // it, the chunker drops it); any other error ends the run.
    for (const scanner::WalkError& error : walked.errors) {
        if (error.os_error != ENOENT) return EmbedError{EmbedError::Io{root, error.message}};
    }
    std::erase_if(walked.files, [&](const scanner::WalkedFile& file) {
        return !file_is_selected(patterns, include_tests, file.relative());
    });
    return std::move(walked.files);
}

// Step of the shared chunk counter: takes `k` more chunks when the total stays
// within `max`. Lock-free; the total never passes the limit.
bool reserve_chunks(std::atomic<std::uint64_t>& accepted, std::uint64_t k, std::uint64_t max,
                    std::uint64_t& would_be) {
    // compare_exchange_weak reloads `current` on failure, so the sum is recomputed against the
    // latest total, and spurious failures just loop. `would_be` is set even on refusal, for the
    // error. Example: 90 taken, k 20, max 100 gives would_be 110, false, and the total stays 90.
    std::uint64_t current = accepted.load(std::memory_order_relaxed);
    for (;;) {
        would_be = current + k;
        if (would_be > max) return false;
        if (accepted.compare_exchange_weak(current, would_be, std::memory_order_relaxed)) return true;
    }
}

std::vector<FileOutcome> chunk_files_parallel(const EmbedChunker& chunker, const std::string& root,
                                              const std::vector<scanner::WalkedFile>& files) {
    std::vector<FileOutcome> outcomes(files.size());
    std::atomic<std::uint64_t> accepted{0};
    // Largest files first, so that no long file starts last and holds up the end.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so files of equal size keep their path order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
    system::parallel_for(tbb::blocked_range<std::size_t>(0, order.size(), 1), [&](const auto& range) {
        for (std::size_t o = range.begin(); o != range.end(); ++o) {
            const std::size_t i = order[o];
            FileOutcome& outcome = outcomes[i];
            auto result = chunk_file_for_embedding(chunker, files[i].path, root);
            if (!result) {
                outcome.error = std::move(result).error();
                continue;
            }
            std::vector<EmbedChunk> chunks = std::move(result).value();
            std::uint64_t would_be = 0;
            // A file is chunked in full before its count is tested, and a refused file's chunks
            // are not counted, so other files may still fit after it. Which file is refused can
            // depend on thread timing, but any refusal stops the run.
            if (reserve_chunks(accepted, chunks.size(), chunker.limits.max_chunks, would_be)) {
                outcome.chunks = std::move(chunks);
            } else {
                outcome.error = EmbedError{EmbedError::TooManyChunks{would_be, chunker.limits.max_chunks}};
            }
        }
    }, tbb::simple_partitioner());  // one file a task: costs vary too much for chunks
    return outcomes;
}

// Only these two end the run; every other file error just leaves that file's chunks out.
bool stops_the_run(const EmbedError& error) {
    return error.is<EmbedError::PathTraversal>() || error.is<EmbedError::TooManyChunks>();
}

// One line per failure, "  path: message", joined by "\n" with no trailing break, the path made
// valid UTF-8 lossily.
EmbedError format_file_errors(const std::vector<std::pair<const std::string*, const EmbedError*>>& failures) {
    std::string text;
    for (const auto& [path, error] : failures) {
        if (!text.empty()) text.push_back('\n');
        text.append("  ").append(text::utf8_lossy(*path)).append(": ").append(error->message());
    }
    return EmbedError{EmbedError::MultipleFailures{std::move(text)}};
}

}  // namespace

// Example: "a/b" sorts before "a-b", because '/' counts as 0 against '-', while plain byte order
// puts "a-b" first; "a" sorts before "a/b" by length.
bool path_component_less(std::string_view a, std::string_view b) {
    // '/' ranks below every other byte, which is component order.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const unsigned ca = a[i] == '/' ? 0u : static_cast<unsigned char>(a[i]);
        const unsigned cb = b[i] == '/' ? 0u : static_cast<unsigned char>(b[i]);
        return ca < cb;
    }
    return a.size() < b.size();
}

void fill_called_by(std::vector<EmbedChunk>& chunks) {
    // Views into the chunks' own texts, which stay where they are from here on.
    std::unordered_map<std::string_view, std::vector<std::string_view>> callers;
    // A caller is named by its fqn when present, else by its symbol; repeats from calling one name
    // twice are removed below.
    for (const EmbedChunk& chunk : chunks) {
        const std::string_view caller = chunk.source.fqn ? std::string_view(*chunk.source.fqn)
                                                         : std::string_view(chunk.source.symbol);
        for (const std::string& called : chunk.context.calls) callers[called].push_back(caller);
    }
    for (auto& [name, list] : callers) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    const std::vector<std::string_view> none;
    // Unknown names share one empty list; the references stay valid because the map is not changed
    // from here on.
    auto callers_of = [&](std::string_view name) -> const std::vector<std::string_view>& {
        const auto it = callers.find(name);
        return it == callers.end() ? none : it->second;
    };
    // Each chunk writes only its own list, against the finished index: safe on the pool.
    system::parallel_for(tbb::blocked_range<std::size_t>(0, chunks.size(), 256), [&](const auto& range) {
        for (std::size_t c = range.begin(); c != range.end(); ++c) {
            EmbedChunk& chunk = chunks[c];
            const auto& by_fqn =
                callers_of(chunk.source.fqn ? std::string_view(*chunk.source.fqn) : std::string_view());
            const auto& by_symbol = callers_of(chunk.source.symbol);
            std::vector<std::string> merged;
            merged.reserve(by_fqn.size() + by_symbol.size());
            std::size_t i = 0, j = 0;
            // Two-pointer merge of the sorted lists, dropping repeats: {"a","c"} and {"b","c"}
            // give "a","b","c"; when fqn and symbol are equal the same list is merged with itself
            // and each name kept once.
            while (i < by_fqn.size() || j < by_symbol.size()) {
                std::string_view next;
                if (j == by_symbol.size() || (i < by_fqn.size() && by_fqn[i] <= by_symbol[j])) next = by_fqn[i++];
                else next = by_symbol[j++];
                if (merged.empty() || merged.back() != next) merged.emplace_back(next);
            }
            chunk.context.called_by = std::move(merged);
        }
    });
}

void sort_chunks(std::vector<EmbedChunk>& chunks) {
    // Sorting positions with the original position as the last key gives the
    // stable order, so the parallel sort needs no stability of its own.
    std::vector<std::size_t> order(chunks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto less = [&](std::size_t x, std::size_t y) {
        const EmbedChunk& a = chunks[x];
        const EmbedChunk& b = chunks[y];
        if (int c = a.source.file.compare(b.source.file); c != 0) return c < 0;
        if (a.source.lines != b.source.lines) return a.source.lines < b.source.lines;
        if (int c = a.source.symbol.compare(b.source.symbol); c != 0) return c < 0;
        if (int c = a.id.compare(b.id); c != 0) return c < 0;
        return x < y;
    };
    system::parallel_sort(order.begin(), order.end(), less);
    // Moving through the sorted positions into a fresh vector avoids permuting in place; the old
    // elements are left moved-from and dropped.
    std::vector<EmbedChunk> sorted;
    sorted.reserve(chunks.size());
    for (std::size_t i : order) sorted.push_back(std::move(chunks[i]));
    chunks = std::move(sorted);
}

EmbedResult<std::vector<EmbedChunk>> embed_repository(const EmbedChunker& chunker, std::string_view repo_path) {
    // The path as given is kept for error messages after canonicalising.
    const std::string given(repo_path);
    EmbedResult<std::string> canonical = canonical_path(repo_path);
    if (!canonical) return std::move(canonical).error();
    const std::string root = std::move(canonical).value();
    struct stat st {};
    // stat failures report the given path with errno, not the canonical one.
    if (::stat(root.c_str(), &st) != 0) return io_error(given, errno);
    if (!S_ISDIR(st.st_mode)) return EmbedError{EmbedError::NotADirectory{given}};

    EmbedResult<FilePatterns> patterns = compile_file_patterns(chunker.settings);
    if (!patterns) return std::move(patterns).error();

    auto walked = walk_kept_files(root, patterns.value(), chunker.settings.include_tests);
    if (!walked) return std::move(walked).error();
    std::vector<scanner::WalkedFile> files = std::move(walked).value();
    if (files.empty()) return no_chunks();
    // This order fixes the outcome slots, so the failure lines and the tie order of equal-sized
    // files follow it.
    std::sort(files.begin(), files.end(), [](const scanner::WalkedFile& a, const scanner::WalkedFile& b) {
        return path_component_less(a.relative(), b.relative());
    });
    // The file limit applies to kept files, before any chunking work.
    if (files.size() > chunker.limits.max_files) {
        return EmbedError{EmbedError::TooManyFiles{files.size(), chunker.limits.max_files}};
    }

    std::vector<FileOutcome> outcomes = chunk_files_parallel(chunker, root, files);

    std::vector<std::pair<const std::string*, const EmbedError*>> stopping;
    std::size_t total = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        // Stopping errors are collected in path order; failed files add nothing to the total.
        if (outcomes[i].error && stops_the_run(*outcomes[i].error)) {
            stopping.emplace_back(&files[i].path, &*outcomes[i].error);
        }
        total += outcomes[i].chunks.size();
    }
    // Any stopping error discards every chunk of the run.
    if (!stopping.empty()) return format_file_errors(stopping);

    std::vector<EmbedChunk> chunks;
    chunks.reserve(total);
    for (FileOutcome& outcome : outcomes) {
        std::move(outcome.chunks.begin(), outcome.chunks.end(), std::back_inserter(chunks));
    }
    // Releases the moved-from per-file vectors before the called_by and sort passes.
    outcomes.clear();
    // Reached when every kept file failed silently or gave no chunks.
    if (chunks.empty()) return no_chunks();

    // called_by lists are sorted by content, so filling them before the final sort gives the same
    // lists.
    fill_called_by(chunks);
    sort_chunks(chunks);
    return chunks;
}

}  // namespace tarvelline::embedding

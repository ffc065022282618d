/*
 * Sizes and allocates the one string that a formatter writes a whole document into. Each formatter
 * adds up map_size_estimate, metadata_size_estimate and files_size_estimate, the last shaped by
 * its own FileCost. It passes the total to reserve_output once and then only appends, so these
 * constants and multipliers must stay above what the formatters actually write. line_bound is
 * shared by the estimates.
 */
#include "output/output_buffer.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarvelline::output {
namespace {

// Below this the default pages are fine and no system call is worth it.
constexpr std::size_t kHugePageThreshold = std::size_t{8} << 20;
// 2 MiB is a power of two, so masking an address with ~(kHugePage - 1) rounds it down to a
// huge-page boundary.
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

std::string reserve_output(std::size_t capacity) {
    std::string out;
    out.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The test uses capacity(), which can be larger than the request, so the advised range can
    // cover the whole allocation.
    if (out.capacity() >= kHugePageThreshold) {
        // Only whole huge pages inside the allocation; the advice is a hint,
        // and a refusal leaves ordinary pages, so its result is not checked.
        const auto start = reinterpret_cast<std::uintptr_t>(out.data());
        // The start is rounded up and the end rounded down to 2 MiB boundaries. A start of
        // 0x7f0000101000 with 10 MiB of capacity gives first 0x7f0000200000 and last
        // 0x7f0000a00000, so 8 MiB is advised.
        const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (start + out.capacity()) & ~(kHugePage - 1);
        // When the allocation holds no whole huge page, the range is empty and no call is made.
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return out;
}

std::size_t line_bound(std::string_view text) {
    // Counts line feeds and adds one: "a\nb\n" gives 3 and the empty text gives 1, never fewer
    // than for_each_line yields.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::size_t map_size_estimate(const repomap::RepoMap& map) {
    // A fixed overhead per record covers tags and labels, and text sizes are doubled or tripled to
    // leave room for escaping. A symbol with a 10-byte name, 8-byte kind and 20-byte file, with no
    // signature or summary, adds 256 + 2 * 38 = 332.
    std::size_t size = 512 + 2 * map.summary.size();
    for (const auto& symbol : map.key_symbols) {
        size += 256 + 2 * (symbol.name.size() + symbol.kind.size() + symbol.file.size()) +
                (symbol.signature ? symbol.signature->size() : 0) + (symbol.summary ? 2 * symbol.summary->size() : 0);
    }
    for (const auto& node : map.module_graph.nodes) size += 128 + 2 * node.name.size();
    for (const auto& edge : map.module_graph.edges) size += 128 + 3 * (edge.from.size() + edge.to.size());
    for (const auto& entry : map.file_index) {
        size += 160 + entry.path.size() + entry.importance.size() + (entry.summary ? entry.summary->size() : 0);
    }
    return size;
}

std::size_t metadata_size_estimate(const model::Repository& repo) {
    const auto& meta = repo.metadata;
    const auto text_size = [](const std::optional<std::string>& text) { return text ? 2 * text->size() : 0; };
    // The directory tree is counted twice: four bytes per line plus twice its bytes. When it is
    // absent, line_bound of the empty string still adds 4.
    std::size_t size = 4096 + 4 * repo.name.size() + 2 * repo.path.native().size() + text_size(meta.framework) +
                       text_size(meta.description) + text_size(meta.branch) + text_size(meta.commit) +
                       line_bound(meta.directory_structure.value_or(std::string())) * 4 +
                       text_size(meta.directory_structure);
    for (const auto& stats : meta.languages) size += 160 + 3 * stats.language.size();
    for (const auto& dependency : meta.external_dependencies) size += 64 + 2 * dependency.size();
    if (meta.git_history) {
        for (const auto& c : meta.git_history->commits) {
            size += 256 + 2 * (c.hash.size() + c.short_hash.size() + c.author.size() + c.date.size() + c.message.size());
        }
        for (const auto& f : meta.git_history->changed_files) {
            size += 160 + 2 * (f.path.size() + f.status.size()) + text_size(f.diff_content);
        }
    }
    return size;
}

std::size_t files_size_estimate(const std::vector<model::RepoFile>& files, const FileCost& cost) {
    std::size_t size = 0;
    for (const auto& file : files) {
        size += cost.per_file + cost.path_copies * file.relative_path.size();
        if (!file.content) continue;
        const std::string_view content = *file.content;
        size += content.size();
        // For plain text with numbers, a file with a 200-byte banner, a 12-byte path and 1000
        // bytes over 41 lines gives 200 + 12 + 1000 + 12 * 41 = 1704.
        if (cost.per_line != 0) size += cost.per_line * line_bound(content);
        if (cost.escaped) size += content.size() / 8;
    }
    return size;
}

}  // namespace tarvelline::output

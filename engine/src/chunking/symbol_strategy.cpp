#include "chunking/symbol_strategy.hpp"

#include <tbb/blocked_range.h>

#include "chunking/greedy_pack.hpp"
#include "chunking/semantic_strategy.hpp"
#include "chunking/symbol_summary.hpp"
#include "compression/lines.hpp"
#include "importance/stable_order.hpp"
#include "repomap/kind_word.hpp"
#include "system/worker_pool.hpp"
#include "text/line_excerpt.hpp"
#include "text/white_space.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::chunking {
namespace {

// The snippet text of one symbol, or nothing. `lines` are views into `text`.
std::optional<std::string> snippet_text(const model::Symbol& symbol, std::string_view text,
                                        const std::vector<std::string_view>& lines) {
    const std::string_view kind = repomap::symbol_kind_word(symbol.kind);
    const std::uint64_t n = lines.size();
    if (symbol.start_line >= 1 && symbol.end_line >= symbol.start_line && symbol.start_line <= n) {
        const std::uint64_t first = symbol.start_line > 2 ? symbol.start_line - 2 : 1;
        const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t{symbol.end_line} + 2, n);
        std::string snippet = "// ";
        snippet.append(kind).append(": ").append(symbol.name);
        snippet.append(" (lines ").append(std::to_string(first)).append("-").append(std::to_string(last)).append(")\n");
        const text::TextSpan span{symbol.start_line, symbol.end_line, symbol.start_byte, symbol.end_byte};
        text::append_span_lines(snippet, text, lines, first, last, span);
        return snippet;
    }
    if (symbol.signature) {
        std::string snippet = "// ";
        snippet.append(kind).append(": ").append(symbol.name).append("\n");
        snippet.append(text::trim_white_space(*symbol.signature));
        return snippet;
    }
    return std::nullopt;
}

}  // namespace

std::vector<SymbolSnippet> file_symbol_snippets(const model::RepoFile& file, model::TokenModel model) {
    std::vector<SymbolSnippet> snippets;
    if (!file.content) return snippets;
    const std::vector<std::string_view> lines = compression::split_lines(*file.content);
    if (lines.empty()) return snippets;
    const tokenizer::Tokenizer counter{true, true};
    for (const model::Symbol& symbol : file.symbols) {
        if (symbol.kind == model::SymbolKind::Import) continue;
        std::optional<std::string> text = snippet_text(symbol, *file.content, lines);
        if (!text) continue;
        SymbolSnippet snippet;
        snippet.file = file.relative_path;
        snippet.name = symbol.name;
        snippet.start_line = symbol.start_line;
        snippet.tokens = tokenizer::count_tokens_for_model(counter, *text, model);
        snippet.score = symbol.importance * 0.7f + file.importance * 0.3f;
        snippet.content = std::move(*text);
        snippets.push_back(std::move(snippet));
    }
    return snippets;
}

std::vector<Chunk> chunk_by_symbol(const ChunkerConfig& config, std::span<const model::RepoFile> files) {
    // Per-file snippets on the pool; joined in file order, so the result does
    // not depend on the number of threads.
    std::vector<std::vector<SymbolSnippet>> per_file(files.size());
    const tbb::blocked_range<std::size_t> all_files(0, files.size(), 8);
    system::parallel_for(all_files, [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) per_file[i] = file_symbol_snippets(files[i], config.model);
    });
    std::size_t count = 0;
    for (const auto& s : per_file) count += s.size();
    if (count == 0) return chunk_semantic(config, files);
    std::vector<SymbolSnippet> snippets;
    snippets.reserve(count);
    for (auto& s : per_file) {
        for (SymbolSnippet& snippet : s) snippets.push_back(std::move(snippet));
        std::vector<SymbolSnippet>().swap(s);
    }

    // Higher score first; equal scores, or a score that is not a number, leave
    // it to the tokens and then the path. stable_order copes with the latter.
    const std::vector<std::size_t> order = importance::stable_order(snippets.size(), [&](std::size_t x, std::size_t y) {
        const SymbolSnippet& a = snippets[x];
        const SymbolSnippet& b = snippets[y];
        if (a.score > b.score) return true;
        if (b.score > a.score) return false;
        if (a.tokens != b.tokens) return a.tokens < b.tokens;
        return a.file < b.file;
    });
    std::vector<const SymbolSnippet*> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(&snippets[i]);

    struct Group {
        std::size_t begin, end;
    };
    std::vector<Group> groups;
    pack_greedily(
        sorted.size(), config.max_tokens, [&](std::size_t i) { return sorted[i]->tokens; },
        [&](std::size_t begin, std::size_t end, std::uint32_t) { groups.push_back({begin, end}); });

    // Each group is assembled and counted on the pool; its chunk's index is
    // its position, so the order of completion plays no part. Groups share no
    // snippet, so each task may release its own group's texts.
    std::vector<Chunk> chunks(groups.size());
    const std::span<const SymbolSnippet* const> all(sorted);
    const tbb::blocked_range<std::size_t> all_groups(0, groups.size());
    system::parallel_for(all_groups, [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t g = r.begin(); g != r.end(); ++g) {
            const auto group = all.subspan(groups[g].begin, groups[g].end - groups[g].begin);
            chunks[g] = summarize_chunk_symbols(config.model, g, group);
            // The chunk holds its own copy now: release the group's texts.
            for (std::size_t k = groups[g].begin; k != groups[g].end; ++k) {
                std::string().swap(snippets[order[k]].content);
            }
        }
    });
    return chunks;
}

}  // namespace tarvelline::chunking

/*
 * Turns a group of symbol snippets into one chunk: a focus line naming up to three symbols, and
 * one ChunkFile per source file whose text joins that file's snippets. Snippets are regrouped by
 * file, start line and name. Each file's text is counted for the model, and the count is added to
 * the chunk's total.
 */
#include "chunking/symbol_summary.hpp"

#include <algorithm>
#include <vector>

#include "tokenizer/core.hpp"

namespace tarvelline::chunking {

std::string symbol_chunk_focus(std::span<const SymbolSnippet* const> group) {
    // Names are taken in the group's given order, before the per-file sort below; five symbols
    // read "Symbols: a, b, c +2 more".
    if (group.size() == 1) return "Symbol: " + std::string(group.front()->name);
    std::string focus = "Symbols: ";
    const std::size_t named = std::min<std::size_t>(group.size(), 3);
    for (std::size_t i = 0; i < named; ++i) {
        if (i) focus += ", ";
        focus += group[i]->name;
    }
    if (group.size() > 3) focus += " +" + std::to_string(group.size() - 3) + " more";
    return focus;
}

Chunk summarize_chunk_symbols(model::TokenModel model, std::uint64_t index,
                              std::span<const SymbolSnippet* const> group) {
    Chunk chunk;
    chunk.index = index;
    chunk.focus = symbol_chunk_focus(group);

    std::vector<const SymbolSnippet*> ordered(group.begin(), group.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const SymbolSnippet* a, const SymbolSnippet* b) {
        if (a->file != b->file) return a->file < b->file;
        if (a->start_line != b->start_line) return a->start_line < b->start_line;
        return a->name < b->name;
    });

    const tokenizer::Tokenizer counter{true, true};
    for (std::size_t begin = 0; begin < ordered.size();) {
        const std::string_view file = ordered[begin]->file;
        std::size_t end = begin;
        std::size_t length = 0;
        // The run ends at the first snippet of another file; the extra 2 per snippet reserves room
        // for each "\n\n" separator.
        for (; end < ordered.size() && ordered[end]->file == file; ++end) length += ordered[end]->content.size() + 2;
        std::string text;
        text.reserve(length);
        for (std::size_t i = begin; i < end; ++i) {
            if (i > begin) text += "\n\n";
            text += ordered[i]->content;
        }
        const std::uint32_t tokens = tokenizer::count_tokens_for_model(counter, text, model);
        chunk.tokens = add_tokens(chunk.tokens, tokens);
        chunk.files.push_back(ChunkFile{std::string(file), ChunkText::owned(std::move(text)), tokens});
        begin = end;
    }
    return chunk;
}

}  // namespace tarvelline::chunking

#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvelline::semantic {

struct ChunkSizes {
    std::uint64_t min = 100;  // shorter pieces join their neighbour
    std::uint64_t max = 2000;  // longer pieces between separators are cut finer
};

// Cuts `text` into chunks, views into it in text order: paragraphs ("\n\n"),
// else lines, else sentences (". ", keeping the period), else fixed pieces.
// A piece shorter than `min` joins the next one; the text's last piece is kept
// whatever its length, and a short last piece joins the chunk before it. Any
// other piece longer than `max` is cut by the next finer separator instead of
// being dropped, so every byte except the separators belongs to a chunk. Cuts fall on UTF-8 character boundaries. A text shorter
// than `min` gives no chunk.
std::vector<std::string_view> split_into_chunks(std::string_view text, ChunkSizes sizes);

}  // namespace tarvelline::semantic

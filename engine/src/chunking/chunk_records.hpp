#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/repository.hpp"
#include "scanner/scan_options.hpp"
#include "model/token_model.hpp"
#include "tokenizer/core.hpp"

namespace tarvelline::chunking {

// Which way a repository is cut into chunks.
enum class ChunkStrategy : std::uint8_t { Fixed, File, Module, Symbol, Semantic, Dependency };

// The settings of one chunking call.
struct ChunkerConfig {
    ChunkStrategy strategy = ChunkStrategy::Module;
    std::uint32_t fixed_size = 8000;      // Fixed's budget (the request gives it max_tokens)
    std::uint32_t max_tokens = 8000;      // budget of Module, Symbol, Semantic and Dependency
    std::uint32_t overlap_tokens = 0;     // Semantic carries a file below this count into the next chunk
    model::TokenModel model = model::TokenModel::Claude;
};

// A chunk file's text: a view of a loaded file text (the strategies that take
// whole files copy nothing), or a text of its own (the Symbol strategy's
// joined snippets). Moving it keeps the view valid.
class ChunkText {
public:
    ChunkText() = default;
    static ChunkText borrowed(std::string_view text) { return ChunkText(text); }
    static ChunkText owned(std::string text) { return ChunkText(std::move(text)); }

    bool is_owned() const { return std::holds_alternative<std::string>(text_); }

    std::string_view view() const {
        if (const auto* own = std::get_if<std::string>(&text_)) return *own;
        return std::get<std::string_view>(text_);
    }

private:
    explicit ChunkText(std::string_view text) : text_(text) {}
    explicit ChunkText(std::string text) : text_(std::move(text)) {}
    std::variant<std::string_view, std::string> text_;
};

// One file of a chunk.
struct ChunkFile {
    std::string path;      // the file's relative path
    ChunkText content;     // its text, empty when the file could not be read
    std::uint32_t tokens = 0;
};

// One chunk of the result.
struct Chunk {
    std::uint64_t index = 0;  // position in the returned list
    std::uint64_t total = 0;  // length of the returned list, set last
    std::string focus;        // what the chunk holds, in a few words
    std::uint32_t tokens = 0; // the token sum its strategy packed by
    std::vector<ChunkFile> files;
};

// One symbol of the Symbol strategy with two lines of context around it. The
// file path and the name are views of the loaded repository.
struct SymbolSnippet {
    std::string_view file;
    std::string_view name;
    std::string content;  // header line, then the lines or the signature
    std::uint32_t start_line = 0;
    std::uint32_t tokens = 0;
    float score = 0.0f;
};

// The file's token count for the model, from its scanned counts.
inline std::uint32_t model_token_count(const model::RepoFile& file, model::TokenModel model) {
    return file.token_count.get(model);
}

// Running token sums stop at the largest count instead of wrapping.
inline std::uint32_t add_tokens(std::uint32_t sum, std::uint32_t t) {
    const std::uint32_t s = sum + t;
    return s < sum ? std::numeric_limits<std::uint32_t>::max() : s;
}

// The budget test of every strategy: does `t` fit beside `sum` (equality fits)?
// Compared without wrapping: a sum near the largest count never looks small.
inline bool fits_budget(std::uint32_t sum, std::uint32_t t, std::uint32_t budget) {
    return std::uint64_t{sum} + t <= budget;
}

}  // namespace tarvelline::chunking

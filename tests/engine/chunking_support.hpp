/*
 * Builds the RepoFile, Symbol and ChunkerConfig values the chunking tests feed in, and reduces
 * chunker output to Shape values (paths plus token sum). Shapes compare with == and print through
 * PrintTo in gtest failure messages.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chunking/chunk_records.hpp"
#include "model/symbol.hpp"
#include "parser/parse_result.hpp"
#include "model/repository.hpp"
#include "scanner/scan_options.hpp"

namespace chunking_test {

namespace chunking = tarvelline::chunking;
using tarvelline::model::Symbol;
using tarvelline::model::SymbolKind;
using tarvelline::model::RepoFile;

// A scanned file with the same count for every model, and a text unless told otherwise.
inline RepoFile file(const std::string& rel, std::uint32_t tokens, std::optional<std::string> content = "",
                     std::optional<std::string> language = std::nullopt) {
    // Each file's path sits under "/repo/" while relative_path is as given. content defaults to an
    // empty text; std::nullopt must be passed to make a file unreadable.
    RepoFile f;
    f.path = "/repo/" + rel;
    f.relative_path = rel;
    f.language = std::move(language);
    f.content = std::move(content);
    auto& c = f.token_count;
    // All ten per-model counts get the same value, so a test's result never depends on which model
    // the chunker counts with.
    c.o200k = c.cl100k = c.claude = c.gemini = c.llama = c.mistral = c.deepseek = c.qwen = c.cohere = c.grok = tokens;
    return f;
}

inline Symbol symbol(const std::string& name, SymbolKind kind, std::uint32_t start, std::uint32_t end,
                     std::optional<std::string> signature = std::nullopt) {
    // Lines are stored unchecked, so a test can give zero, reversed or out-of-file lines.
    Symbol s;
    s.name = name;
    s.kind = kind;
    s.start_line = start;
    s.end_line = end;
    s.signature = std::move(signature);
    return s;
}

inline chunking::ChunkerConfig config(chunking::ChunkStrategy strategy, std::uint32_t budget,
                                      std::uint32_t overlap = 0) {
    // fixed_size and max_tokens both take the budget, so a strategy sees the same limit whichever
    // field it reads.
    chunking::ChunkerConfig c;
    c.strategy = strategy;
    c.fixed_size = budget;
    c.max_tokens = budget;
    c.overlap_tokens = overlap;
    return c;
}

// A chunk reduced to what most tests compare: its paths and its token sum.
struct Shape {
    std::vector<std::string> paths;
    std::uint32_t tokens;
    bool operator==(const Shape&) const = default;
};

// Keeps chunk order and the file order inside each chunk, which is what the tests compare.
inline std::vector<Shape> shapes(const std::vector<chunking::Chunk>& chunks) {
    std::vector<Shape> out;
    for (const auto& c : chunks) {
        Shape s{{}, c.tokens};
        for (const auto& f : c.files) s.paths.push_back(f.path);
        out.push_back(std::move(s));
    }
    return out;
}

// gtest finds this through argument-dependent lookup in chunking_test. A shape of a and b summing
// to 90 prints as "{a b = 90}".
inline void PrintTo(const Shape& s, std::ostream* os) {
    *os << "{";
    for (const auto& p : s.paths) *os << p << " ";
    *os << "= " << s.tokens << "}";
}

}  // namespace chunking_test

#include "index/builder/parse_files.hpp"

#include <blake3.h>

#include <algorithm>
#include <numeric>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "index/builder/index_language.hpp"
#include "index/import_extraction.hpp"
#include "parser/thread_parser.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/file_kinds.hpp"
#include "scanner/parallel.hpp"
#include "text/utf8.hpp"

namespace tarvelline::index {
namespace {

ContentHash blake3_digest(std::string_view text) {
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, text.data(), text.size());
    ContentHash digest{};
    blake3_hasher_finalize(&hasher, digest.data(), digest.size());
    return digest;
}

std::optional<IndexedFileData> index_one(const scanner::WalkedFile& file) {
    std::optional<std::string> text = scanner::read_text_file(file.path, file.relative());
    if (!text) return std::nullopt;
    IndexedFileData data;
    data.path = text::utf8_lossy(file.relative());
    data.language = index_language_of_name(scanner::file_name_of(file.path));
    data.content_hash = blake3_digest(*text);
    data.lines = static_cast<std::uint32_t>(scanner::count_lines(*text));
    data.tokens = static_cast<std::uint32_t>(text->size() / 4);
    data.imports = extract_imports(*text, data.language);
    if (const auto language = parser_language_of(data.language)) {
        auto symbols = parser::parse_with_thread_parser(parser::ThreadParser::Index, *text, *language);
        if (symbols) data.symbols = std::move(symbols).value();
    }
    return data;
}

}  // namespace

std::vector<IndexedFileData> parse_index_files(const std::vector<scanner::WalkedFile>& files) {
    // Largest files first, so that no long parse starts last and holds up the end.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
    std::vector<std::optional<IndexedFileData>> results(files.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, order.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) {
                              results[order[i]] = index_one(files[order[i]]);
                          }
                      },
                      tbb::simple_partitioner());  // one file a task: costs vary too much for chunks
    std::vector<IndexedFileData> kept;
    kept.reserve(files.size());
    for (auto& result : results) {
        if (result) kept.push_back(std::move(*result));
    }
    return kept;
}

}  // namespace tarvelline::index

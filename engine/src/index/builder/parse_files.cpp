/*
 * Reads and indexes every walked file in parallel, turning each into an IndexedFileData. That
 * record holds its language, content hash, line and token counts, imports, symbols with their
 * parent containers, derived call and scope data and reference words. A parse that succeeds also
 * adds the file digests. parse_index_files schedules index_one per file, largest first. index_one
 * either reuses a prior build's data for the same hash and language or parses afresh, handing the
 * parser's symbols to take_symbols. Unreadable files are dropped; the rest keep the input order.
 */
#include "index/builder/parse_files.hpp"

#include <blake3.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

#include <tbb/blocked_range.h>

#include "index/builder/file_cache.hpp"
#include "index/builder/index_language.hpp"
#include "index/builder/module_receivers.hpp"
#include "index/builder/prior_build.hpp"
#include "index/import_extraction.hpp"
#include "parser/thread_parser.hpp"
#include "scanner/content_pass.hpp"
#include "scanner/file_kinds.hpp"
#include "scanner/parallel.hpp"
#include "system/worker_pool.hpp"
#include "text/utf8.hpp"

namespace tarvelline::index {

// index_one calls this with an empty data.symbols, so each new symbol's id equals its position in
// extracted, which the parent pass below relies on.
void take_symbols(std::vector<model::Symbol>&& extracted, IndexedFileData& data) {
    // Name -> first container; keyed, as the names come from the file's text.
    std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash, std::equal_to<>> containers;
    data.symbols.reserve(extracted.size());
    // Name, signature, docstring and lists are moved out of extracted, but parent is not, so the
    // parent pass can still read it.
    for (model::Symbol& from : extracted) {
        const auto id = static_cast<std::uint32_t>(data.symbols.size());
        IndexSymbol symbol;
        symbol.id = id;
        symbol.name = std::move(from.name);
        symbol.kind = index_symbol_kind_of(from.kind);
        symbol.span.start_line = from.start_line;
        symbol.span.end_line = from.end_line;
        symbol.signature = std::move(from.signature);
        symbol.docstring = std::move(from.docstring);
        symbol.visibility = from.visibility;
        if (!from.called.empty()) data.derived.calls.push_back({id, std::move(from.called)});
        if (!from.qualifiers.empty()) {
            data.derived.qualifiers.push_back({id, std::move(from.qualifiers), from.module_qualifiers});
        }
        if (from.opened_by_trait) data.derived.trait_opened.push_back(id);
        if (from.c_linkage) data.derived.c_linkage.push_back(id);
        // Only object scopes not at the top level are recorded, so a symbol without an entry
        // counts as top level.
        if (!from.object_scope.at_top_level()) data.derived.object_scopes.push_back({id, from.object_scope});
        if (!from.partial_type.empty()) data.derived.partial_types.push_back({id, std::move(from.partial_type)});
        data.symbols.push_back(std::move(symbol));
    }
    // try_emplace keeps the first container of a name, so a parent name shared by two containers
    // resolves to the earlier one; the keys view names owned by data.symbols, which no longer
    // grows.
    for (const IndexSymbol& symbol : data.symbols) {
        if (is_container_kind(symbol.kind)) containers.try_emplace(symbol.name, symbol.id);
    }
    for (std::size_t i = 0; i < extracted.size(); ++i) {
        // A parent name that matches no container leaves the symbol without a parent.
        if (!extracted[i].parent) continue;
        const auto found = containers.find(*extracted[i].parent);
        if (found != containers.end()) data.symbols[i].parent = found->second;
    }
}

namespace {

ReferenceWords reference_words_of(std::string_view text, const IndexedFileData& data) {
    std::vector<SymbolLines> lines;
    lines.reserve(data.symbols.size());
    for (const IndexSymbol& s : data.symbols) lines.push_back({s.id, s.span.start_line, s.span.end_line, s.name});
    return collect_reference_words(text, data.language, lines);
}

std::optional<IndexedFileData> index_one(const scanner::WalkedFile& file, const PriorBuild* prior) {
    std::optional<std::string> text = scanner::read_text_file(file.path, file.relative());
    // An unreadable file yields nothing and is left out of parse_index_files' result.
    if (!text) return std::nullopt;
    const IndexLanguage language = index_language_of_file(scanner::file_name_of(file.path), *text);
    const ContentHash content_hash = blake3_digest(*text);
    if (prior) {
        // Reuse needs both the same hash and the same language; only the path is set afresh, as
        // identical content may sit at another path.
        if (std::optional<IndexedFileData> reused = prior->reuse(content_hash, language)) {
            reused->path = text::utf8_lossy(file.relative());
            return reused;
        }
    }
    IndexedFileData data;
    data.path = text::utf8_lossy(file.relative());
    data.language = language;
    data.content_hash = content_hash;
    data.lines = static_cast<std::uint32_t>(scanner::count_lines(*text));
    // Tokens are estimated as a quarter of the byte count: 4,000 bytes give 1,000.
    data.tokens = static_cast<std::uint32_t>(text->size() / 4);
    data.imports = extract_imports(*text, data.language, &data.derived.import_names);
    bool parsed = true;
    if (const auto parser_language = parser_language_of(data.language)) {
        std::vector<model::NamedProperty>& properties = data.derived.named_properties;
        auto symbols = parser::parse_with_thread_parser(parser::ThreadParser::Index, *text, *parser_language,
                                                        model::SymbolDetail::Full, &properties);
        // A failed parse keeps the file, with its imports and reference words but no symbols, and
        // leaves its digests unset.
        if (symbols) take_symbols(std::move(symbols).value(), data);
        else parsed = false;
        // The stable sort on (object, key) keeps parser order among equal pairs.
        std::stable_sort(properties.begin(), properties.end(), [](const auto& a, const auto& b) {
            return std::tie(a.object, a.key) < std::tie(b.object, b.key);
        });
        // Python receivers are pruned only once take_symbols has filled the calls.
        if (data.language == IndexLanguage::Python) keep_bound_module_paths(data.derived.calls, data.derived.import_names);
    }
    // Runs after the symbols exist so their lines can be matched to words; with no symbols the
    // line list is empty.
    data.derived.references = reference_words_of(*text, data);
    if (parsed) {
        const FileDigests digests = file_digests(data);
        data.entry_digest = digests.entry;
        data.graph_digest = digests.graph;
    }
    return data;
}

}  // namespace

ContentHash blake3_digest(std::string_view bytes) {
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, bytes.data(), bytes.size());
    ContentHash digest{};
    // The digest is written to fill the whole ContentHash, whatever its length.
    blake3_hasher_finalize(&hasher, digest.data(), digest.size());
    return digest;
}

bool is_container_kind(IndexSymbolKind kind) {
    switch (kind) {
        case IndexSymbolKind::Class:
        case IndexSymbolKind::Struct:
        case IndexSymbolKind::Interface:
        case IndexSymbolKind::Trait:
        case IndexSymbolKind::Enum:
        case IndexSymbolKind::Module: return true;
        default: return false;
    }
}

std::vector<IndexedFileData> parse_index_files(const std::vector<scanner::WalkedFile>& files,
                                               const PriorBuild* prior) {
    // Largest files first, so that no long parse starts last and holds up the end.
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Files of equal size keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
    // Results are stored by original position, so the kept order follows files whichever task
    // finishes first.
    std::vector<std::optional<IndexedFileData>> results(files.size());
    system::parallel_for(tbb::blocked_range<std::size_t>(0, order.size(), 1),
                         [&](const tbb::blocked_range<std::size_t>& range) {
                             for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                 results[order[i]] = index_one(files[order[i]], prior);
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

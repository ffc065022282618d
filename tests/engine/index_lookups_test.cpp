/*
 * These tests cover the index lookup helpers on a small SymbolIndex built by hand. sample_index
 * fills the file and symbol lists directly, and rebuild_lookups then derives the path and name
 * maps that file_id_by_path and symbols_by_name read. Several tests change the maps or the file
 * ranges after the rebuild, to check how the lookups treat entries that a normal build would not
 * make. The remaining tests check edge_targets, id bounds, and the tables that name symbol kinds
 * and languages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/lookups.hpp"
#include "index/types.hpp"

using namespace tarvelline::index;
using tarvelline::parser::Language;
using tarvelline::parser::SymbolKind;

namespace {

// Every IndexSymbol field other than id, name and file_id keeps its default, because these tests
// read only those three.
IndexSymbol symbol(std::uint32_t id, std::string name, std::uint32_t file_id) {
    IndexSymbol s;
    s.id = id;
    s.name = std::move(name);
    s.file_id = file_id;
    return s;
}

IndexFile file(std::uint32_t id, std::string path, std::uint32_t start, std::uint32_t end) {
    IndexFile f;
    f.id = id;
    f.path = std::move(path);
    f.symbols_start = start;
    f.symbols_end = end;
    return f;
}

// Two files defining `run`, one without symbols.
SymbolIndex sample_index() {
    SymbolIndex index;
    // The empty file's range 2..2 sits between the other two, so the ranges stay ascending and
    // contiguous, and file 2 starts at the same position as file 1.
    index.files = {file(0, "src/a.py", 0, 2), file(1, "src/empty.py", 2, 2), file(2, "src/b.py", 2, 4)};
    // Each symbol id equals its position in the list, which the by-id tests compare against
    // directly.
    index.symbols = {symbol(0, "run", 0), symbol(1, "helper", 0), symbol(2, "Run", 2), symbol(3, "run", 2)};
    // This derives file_ids_by_path and symbol_ids_by_name from the two lists, so a test that
    // edits a list calls it again before looking anything up.
    rebuild_lookups(index);
    return index;
}

// Results are compared by symbol id rather than by pointer, so the expected values can be written
// as plain numbers.
std::vector<std::uint32_t> ids_of(const std::vector<const IndexSymbol*>& symbols) {
    std::vector<std::uint32_t> ids;
    for (const IndexSymbol* s : symbols) ids.push_back(s->id);
    return ids;
}

TEST(IndexLookups, SymbolsByNameMatchWholeCaseSensitiveNamesInIdOrder) {
    const SymbolIndex index = sample_index();
    // "run" matches ids 0 and 3, which sit in two different files, and they come back in ascending
    // id order. "Run" differs only in case and matches id 2 alone, and the prefix "ru" matches
    // nothing.
    EXPECT_EQ(ids_of(symbols_by_name(index, "run")), (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(ids_of(symbols_by_name(index, "Run")), (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(symbols_by_name(index, "ru").empty());
    EXPECT_TRUE(symbols_by_name(index, "missing").empty());
}

TEST(IndexLookups, SymbolsByNameSkipsIdsBeyondTheSymbolList) {
    SymbolIndex index = sample_index();
    // Id 99 points past the four symbols, so the lookup drops it rather than reading beyond the
    // list.
    index.symbol_ids_by_name["run"].push_back(99);
    EXPECT_EQ(ids_of(symbols_by_name(index, "run")), (std::vector<std::uint32_t>{0, 3}));
}

TEST(IndexLookups, FilePathsMapToIdsAndARepeatedPathKeepsTheLaterId) {
    SymbolIndex index = sample_index();
    EXPECT_EQ(file_id_by_path(index, "src/b.py"), 2u);
    EXPECT_EQ(file_id_by_path(index, "src/B.py"), std::nullopt);
    // A fourth file repeats the path src/a.py. After the rebuild the map still holds 3 paths, and
    // the later file's id 3 replaces id 0.
    index.files.push_back(file(3, "src/a.py", 4, 4));
    rebuild_lookups(index);
    EXPECT_EQ(file_id_by_path(index, "src/a.py"), 3u);
    EXPECT_EQ(index.file_ids_by_path.size(), 3u);
}

TEST(IndexLookups, RebuildEmptiesFirstAndIsRepeatable) {
    SymbolIndex index = sample_index();
    // These copies are taken before a second rebuild of the same lists, so the test can show that
    // the rebuild gives identical maps.
    const FileIdsByPath paths = index.file_ids_by_path;
    const SymbolIdsByName names = index.symbol_ids_by_name;
    rebuild_lookups(index);
    EXPECT_EQ(index.file_ids_by_path, paths);
    EXPECT_EQ(index.symbol_ids_by_name, names);

    SymbolIndex empty;
    // The stale entries sit in an index with no files or symbols. The rebuild clears them rather
    // than merging new entries into them.
    empty.file_ids_by_path.emplace("stale", 7);
    empty.symbol_ids_by_name["stale"] = {7};
    rebuild_lookups(empty);
    EXPECT_TRUE(empty.file_ids_by_path.empty());
    EXPECT_TRUE(empty.symbol_ids_by_name.empty());
}

TEST(IndexLookups, EdgeTargetsKeepListOrderAndDuplicates) {
    // Each pair is read as source then target. Source 1 yields 5, 4, 5 in list order, and the
    // repeated pair {1, 5} appears twice in that result.
    const EdgeList edges = {{1, 5}, {2, 6}, {1, 4}, {1, 5}};
    EXPECT_EQ(edge_targets(edges, 1), (std::vector<std::uint32_t>{5, 4, 5}));
    EXPECT_EQ(edge_targets(edges, 3), std::vector<std::uint32_t>{});
    EXPECT_EQ(edge_targets({}, 1), std::vector<std::uint32_t>{});
}

TEST(IndexLookups, SymbolsOfFileAreItsRangeOrEmpty) {
    SymbolIndex index = sample_index();
    // The lambda captures index by reference, so the range edits made later in this test are
    // visible to it.
    const auto ids = [&](std::uint32_t file_id) {
        std::vector<std::uint32_t> out;
        for (const IndexSymbol& s : symbols_of_file(index, file_id)) out.push_back(s.id);
        return out;
    };
    EXPECT_EQ(ids(0), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(ids(1), std::vector<std::uint32_t>{});
    EXPECT_EQ(ids(2), (std::vector<std::uint32_t>{2, 3}));
    // Id 3 equals the number of files, which makes it the first id out of range.
    EXPECT_EQ(ids(3), std::vector<std::uint32_t>{});  // equal to the file count
    EXPECT_EQ(ids(0xFFFFFFFFu), std::vector<std::uint32_t>{});

    // Ranges that no build makes: reversed, and running past the symbol list.
    index.files[0].symbols_start = 2;
    // With start 2 past end 1 the range is reversed, and the result is empty rather than a wrapped
    // range.
    index.files[0].symbols_end = 1;
    EXPECT_EQ(ids(0), std::vector<std::uint32_t>{});
    // An end of 5 runs past the four symbols, and the whole result is empty rather than cut short
    // at the end of the list.
    index.files[2].symbols_end = 5;
    EXPECT_EQ(ids(2), std::vector<std::uint32_t>{});
}

TEST(IndexLookups, IdsOutsideTheListsFindNothing) {
    const SymbolIndex index = sample_index();
    // The result points into index.files itself, and an id equal to the list size gives nullptr.
    EXPECT_EQ(file_by_id(index, 2), &index.files[2]);
    EXPECT_EQ(file_by_id(index, 3), nullptr);
    EXPECT_EQ(symbol_by_id(index, 3), &index.symbols[3]);
    EXPECT_EQ(symbol_by_id(index, 4), nullptr);
    EXPECT_EQ(symbol_by_id(index, 0xFFFFFFFFu), nullptr);
}

TEST(IndexTypes, KindsConvertByNameAndShowLowerCaseNames) {
    // Each parser kind converts to an index kind whose name is lower case, and TypeAlias is
    // written with an underscore.
    const std::pair<SymbolKind, std::string_view> cases[] = {
        {SymbolKind::Function, "function"}, {SymbolKind::Method, "method"},     {SymbolKind::Class, "class"},
        {SymbolKind::Interface, "interface"}, {SymbolKind::Struct, "struct"},   {SymbolKind::Enum, "enum"},
        {SymbolKind::Constant, "constant"}, {SymbolKind::Variable, "variable"}, {SymbolKind::Import, "import"},
        {SymbolKind::Export, "export"},     {SymbolKind::TypeAlias, "type_alias"}, {SymbolKind::Module, "module"},
        {SymbolKind::Trait, "trait"},       {SymbolKind::Macro, "macro"},
    };
    for (const auto& [kind, name] : cases) EXPECT_EQ(index_symbol_kind_name(index_symbol_kind_of(kind)), name);
    // The two numbers pin the enum order, so reordering IndexSymbolKind breaks this test.
    EXPECT_EQ(static_cast<int>(IndexSymbolKind::Struct), 3);
    EXPECT_EQ(static_cast<int>(IndexSymbolKind::Macro), 13);
}

TEST(IndexTypes, LanguagesMapToTheParserLanguageOfTheSameName) {
    EXPECT_EQ(index_language_name(IndexLanguage::Rust), "rust");
    EXPECT_EQ(index_language_name(IndexLanguage::Cpp), "cpp");
    EXPECT_EQ(index_language_name(IndexLanguage::CSharp), "csharp");
    EXPECT_EQ(index_language_name(IndexLanguage::R), "r");
    EXPECT_EQ(index_language_name(IndexLanguage::Unknown), "unknown");
    EXPECT_EQ(static_cast<int>(IndexLanguage::Lua), 19);
    // The loop skips the highest value, kIndexLanguageCount - 1. Only Unknown is checked
    // separately, to confirm that it has no parser language.
    for (std::uint32_t i = 0; i + 1 < kIndexLanguageCount; ++i) {
        const auto language = static_cast<IndexLanguage>(i);
        const auto parser_language = parser_language_of(language);
        ASSERT_TRUE(parser_language) << i;
        EXPECT_NE(*parser_language, Language::FSharp);
        std::string expected(tarvelline::parser::display_name(*parser_language));
        for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The parser's display name is lowered for comparison, and the two names that then contain
        // symbol characters are spelled cpp and csharp instead.
        if (expected == "c++") expected = "cpp";
        if (expected == "c#") expected = "csharp";
        EXPECT_EQ(index_language_name(language), expected) << i;
    }
    EXPECT_EQ(parser_language_of(IndexLanguage::Unknown), std::nullopt);
}

}  // namespace

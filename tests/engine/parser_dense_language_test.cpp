// The dense copy of a grammar must parse exactly as the grammar: every table
// lookup agrees, and whole trees agree, also where error recovery runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "parser/definition_details.hpp"
#include "parser/dense_language.hpp"
#include "parser/grammars.hpp"
#include "parser/language.hpp"
#include "parser/symbol_parser.hpp"

// The runtime's internal lookup, the oracle for the dense table.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "language.h"
#pragma GCC diagnostic pop

namespace tarvelline::parser {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tree_text(const TSLanguage* language, const std::string& text) {
    TSParser* parser = ts_parser_new();
    EXPECT_TRUE(ts_parser_set_language(parser, language));
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    char* s = ts_node_string(ts_tree_root_node(tree));
    std::string out(s);
    std::free(s);
    ts_tree_delete(tree);
    ts_parser_delete(parser);
    return out;
}

// Threads that ask while the copy is being built are told to go on with the
// grammar (null); every copy handed out is the one copy.
TEST(ParserDenseLanguage, ThreadsAskingAtOnceShareOneCopy) {
    const TSLanguage* grammar = grammar_for(Language::Scala);
    std::vector<const TSLanguage*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = dense_parse_language(grammar); });
    for (auto& t : threads) t.join();
    const TSLanguage* built = dense_parse_language(grammar);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built, grammar);
    for (const TSLanguage* s : seen) {
        if (s != nullptr) {
            EXPECT_EQ(s, built);
        }
    }
}

TEST(ParserDenseLanguage, EveryLookupAgreesWithTheGrammar) {
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        const TSLanguage* grammar = grammar_for(static_cast<Language>(i));
        if (grammar == nullptr) continue;
        const TSLanguage* dense = dense_parse_language(grammar);
        ASSERT_NE(dense, nullptr);
        EXPECT_EQ(dense, dense_parse_language(grammar)) << "built once";
        EXPECT_EQ(dense->large_state_count, dense->state_count);
        EXPECT_EQ(dense->abi_version, grammar->abi_version);
        EXPECT_EQ(dense->symbol_count, grammar->symbol_count);
        EXPECT_EQ(dense->token_count, grammar->token_count);
        EXPECT_EQ(dense->symbol_names, grammar->symbol_names);
        EXPECT_EQ(dense->parse_actions, grammar->parse_actions);
        EXPECT_EQ(dense->lex_fn, grammar->lex_fn);
        EXPECT_EQ(dense->keyword_lex_fn, grammar->keyword_lex_fn);
        EXPECT_EQ(dense->external_scanner.scan, grammar->external_scanner.scan);
        EXPECT_EQ(dense->primary_state_ids, grammar->primary_state_ids);
        std::size_t mismatches = 0;
        for (TSStateId state = 0; state < grammar->state_count; ++state)
            for (TSSymbol symbol = 0; symbol < grammar->symbol_count; ++symbol)
                mismatches += ts_language_lookup(grammar, state, symbol) != ts_language_lookup(dense, state, symbol);
        EXPECT_EQ(mismatches, 0u) << "language " << i;
    }
}

TEST(ParserDenseLanguage, TreesAgreeOnSamplesAndOnTextTheGrammarDoesNotFit) {
    const std::filesystem::path root = std::filesystem::path(TARVELLINE_SOURCE_DIR) / "tests/engine/fixtures";
    std::size_t compared = 0;
    for (const char* dir : {"parser", "parser_details"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / dir)) {
            const std::string name = entry.path().filename().string();
            const auto language = language_from_extension(name.substr(name.rfind('.') + 1));
            ASSERT_TRUE(language) << name;
            const TSLanguage* grammar = grammar_for(*language);
            const std::string text = read_file(entry.path());
            // The sample as written, cut in half, and with every seventh byte
            // turned into a brace: the last two keep error recovery busy.
            std::string damaged = text;
            for (std::size_t k = 0; k < damaged.size(); k += 7) damaged[k] = '{';
            for (const std::string& t : {text, text.substr(0, text.size() / 2), damaged}) {
                EXPECT_EQ(tree_text(dense_parse_language(grammar), t), tree_text(grammar, t)) << name;
                ++compared;
            }
            // Every sample read by the C grammar, as a C++ header would be.
            const TSLanguage* c = grammar_for(Language::C);
            EXPECT_EQ(tree_text(dense_parse_language(c), text), tree_text(c, text)) << name << " as C";
        }
    }
    EXPECT_GE(compared, 120u);
}

// A parser moves to the dense copy after its first text with syntax errors;
// what it finds stays exactly what a parser that never moved finds.
TEST(ParserDenseLanguage, SymbolParserMovesToTheDenseCopyWithoutChangingResults) {
    const std::filesystem::path root = std::filesystem::path(TARVELLINE_SOURCE_DIR) / "tests/engine/fixtures";
    const std::string cpp = read_file(root / "parser_details/details.cc");
    const std::string c = read_file(root / "parser_details/details.c");
    auto fields = [](const ParseResult<std::vector<model::Symbol>>& r) {
        std::vector<std::string> out;
        for (const auto& s : r.value())
            out.push_back(s.name + "|" + std::to_string(s.start_line) + "|" + std::to_string(s.end_line) + "|" +
                          s.signature.value_or("") + "|" + std::to_string(s.calls.size()));
        return out;
    };
    SymbolParser fresh;
    const auto c_before = fields(fresh.parse_symbols(c, Language::C));
    SymbolParser moved;
    const auto first = fields(moved.parse_symbols(cpp, Language::C));  // C++ read as C: recovery
    EXPECT_EQ(fields(moved.parse_symbols(cpp, Language::C)), first);
    EXPECT_EQ(fields(moved.parse_symbols(c, Language::C)), c_before);
    EXPECT_FALSE(first.empty());
}

// Trees of the dense copy still tell which language built them.
TEST(ParserDenseLanguage, TreesOfTheCopyKnowTheirLanguage) {
    const std::string text = "impl Stack {\n    fn push(&self) {}\n}\n";
    const TSLanguage* grammar = grammar_for(Language::Rust);
    const TSLanguage* dense = dense_parse_language(grammar);
    ASSERT_NE(dense, grammar);
    EXPECT_EQ(original_grammar(dense), grammar);
    EXPECT_EQ(original_grammar(grammar), grammar);
    TSParser* parser = ts_parser_new();
    ASSERT_TRUE(ts_parser_set_language(parser, dense));
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
    const auto at = static_cast<std::uint32_t>(text.find("fn"));
    TSNode node = ts_node_descendant_for_byte_range(ts_tree_root_node(tree), at, at);
    while (!ts_node_is_null(node) && std::string(ts_node_type(node)) != "function_item") node = ts_node_parent(node);
    ASSERT_FALSE(ts_node_is_null(node));
    EXPECT_EQ(find_parent_name(node, text), "Stack");
    ts_tree_delete(tree);
    ts_parser_delete(parser);
}

}  // namespace
}  // namespace tarvelline::parser

#include <gtest/gtest.h>

#include <tree_sitter/api.h>

#include <string>
#include <vector>

#include "parser/compiled_query.hpp"
#include "parser/grammars.hpp"
#include "parser/language_setup.hpp"
#include "parser/query_texts.hpp"

namespace tarvelline::parser {
namespace {

std::vector<Language> grammar_languages() {
    std::vector<Language> out;
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        if (static_cast<Language>(i) != Language::FSharp) out.push_back(static_cast<Language>(i));
    }
    return out;
}

TEST(ParserQueries, EveryGrammarLoadsAndBothQueriesCompile) {
    for (Language language : grammar_languages()) {
        SCOPED_TRACE(std::string(display_name(language)));
        const TSLanguage* grammar = grammar_for(language);
        ASSERT_NE(grammar, nullptr);
        const std::uint32_t abi = ts_language_abi_version(grammar);
        EXPECT_GE(abi, 13u);
        EXPECT_LE(abi, 15u);
        EXPECT_TRUE(create_language_parser(language).ok());
        auto symbols = compile_symbol_query(language);
        auto super = compile_super_query(language);
        ASSERT_TRUE(symbols.ok()) << symbols.error().text;
        ASSERT_TRUE(super.ok()) << super.error().text;
        // Compiled once per process and shared afterwards.
        EXPECT_EQ(compile_super_query(language).value().get(), super.value().get());
    }
    EXPECT_EQ(grammar_for(Language::FSharp), nullptr);
    EXPECT_FALSE(query_texts(Language::FSharp).has_value());
    auto fsharp = create_language_parser(Language::FSharp);
    ASSERT_FALSE(fsharp.ok());
    EXPECT_EQ(fsharp.error().kind, ParseError::Kind::UnsupportedLanguage);
}

TEST(ParserQueries, TextsHaveTheirExactByteLengths) {
    struct Lengths {
        Language language;
        std::size_t symbols;
        std::size_t super;
    };
    const std::vector<Lengths> table = {
        // Python methods: a plain and a decorated function in a class body.
        {Language::Python, 467, 670},
        // JavaScript and TypeScript also name function expressions and arrow
        // functions held by a variable, a member, a prototype or an object key
        // (quoted or not), directly, through a chain of assignments or in a
        // comma expression, and named function expressions that are passed or
        // returned; Java and C# also find constructors.
        {Language::JavaScript, 7149, 8146}, {Language::TypeScript, 7454, 8757},
        {Language::Rust, 281, 422}, {Language::Go, 430, 563}, {Language::Java, 460, 612},
        // C and C++ add one pattern that hands the definition's whole declarator
        // to extraction, which reads the name from it.
        {Language::C, 359, 568}, {Language::Cpp, 433, 744}, {Language::CSharp, 447, 633},
        {Language::Ruby, 182, 406}, {Language::Bash, 74, 264}, {Language::PHP, 344, 518},
        {Language::Kotlin, 197, 297}, {Language::Swift, 507, 668}, {Language::Scala, 291, 420},
        {Language::Haskell, 433, 600}, {Language::Elixir, 361, 589}, {Language::Clojure, 283, 477},
        {Language::OCaml, 310, 436},
        // The Lua import pattern names the call target as a bare identifier
        // (23 bytes shorter than the nested (variable (identifier)) form).
        {Language::Lua, 254, 478}, {Language::R, 269, 509},
    };
    ASSERT_EQ(table.size(), kLanguageCount - 1);
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(display_name(row.language)));
        const auto texts = query_texts(row.language);
        ASSERT_TRUE(texts.has_value());
        EXPECT_EQ(texts->symbols.size(), row.symbols);
        EXPECT_EQ(texts->super.size(), row.super);
        for (std::string_view text : {texts->symbols, texts->super}) {
            EXPECT_EQ(text.substr(0, 1), "\n");
            EXPECT_EQ(text.substr(text.size() - 5), "\n    ");
            EXPECT_EQ(text.find('\r'), std::string_view::npos);
        }
        EXPECT_EQ(texts->symbols.find("@import"), std::string_view::npos);
    }
    EXPECT_NE(query_texts(Language::Lua)->super.find("name: (identifier) @_func"), std::string_view::npos);
}

TEST(ParserQueries, AbiVersionOutsideRangeIsRefused) {
    EXPECT_FALSE(check_abi_version(13).has_value());
    EXPECT_FALSE(check_abi_version(15).has_value());
    for (std::uint32_t version : {0u, 12u, 16u}) {
        auto error = check_abi_version(version);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind, ParseError::Kind::ParseFailed);
        EXPECT_EQ(error->text, "Incompatible language version " + std::to_string(version) +
                                   ". Expected minimum 13, maximum 15");
    }
}

TEST(ParserQueries, CompileErrorsAreDescribed) {
    const TSLanguage* python = grammar_for(Language::Python);
    struct Case {
        std::string query;
        std::string expected_prefix;
    };
    const std::vector<Case> cases = {
        {"\n  (no_such_node) @x", "Query error at 2:4. Invalid node type no_such_node"},
        {"(function_definition nope: (identifier)) @f", "Query error at 1:22. Invalid field name nope"},
        {"((identifier) @x (#eq? @y \"a\"))", "Query error at 1:25. Invalid capture name y"},
        {"(function_definition", "Query error at 1:21. Invalid syntax:\n(function_definition"},
        {"((identifier) @x (#match? @x \"(\"))", "Query error at 1:1. Invalid predicate: "},
        {"((identifier) @x (#match? \"a\" @x))", "Query error at 1:1. Invalid predicate: "},
        {"((identifier) @x (#eq? @x))", "Query error at 1:1. Invalid predicate: "},
        {"((identifier) @x (#not-match? @x \"[\"))", "Query error at 1:1. Invalid predicate: "},
        {"((identifier) @x (#not-match? @x))", "Query error at 1:1. Invalid predicate: "},
    };
    for (const auto& c : cases) {
        auto result = compile_query(python, c.query);
        ASSERT_FALSE(result.ok()) << c.query;
        EXPECT_EQ(result.error().kind, ParseError::Kind::QueryFailed);
        EXPECT_EQ(result.error().text.substr(0, c.expected_prefix.size()), c.expected_prefix) << result.error().text;
    }
}

// Runs `query` over `source` and returns the captured text of capture 0 of each
// match whose predicates hold.
std::vector<std::string> matching_texts(Language language, const std::string& query_text, const std::string& source) {
    auto query = compile_query(grammar_for(language), query_text);
    EXPECT_TRUE(query.ok()) << query.error().text;
    auto parser = create_language_parser(language);
    TsTreePtr tree(ts_parser_parse_string(parser.value().get(), nullptr, source.data(), source.size()));
    TsQueryCursorPtr cursor(ts_query_cursor_new());
    ts_query_cursor_exec(cursor.get(), query.value()->query.get(), ts_tree_root_node(tree.get()));
    std::vector<std::string> out;
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        if (!predicates_hold(*query.value(), match, source)) continue;
        const TSNode node = match.captures[0].node;
        out.emplace_back(source.substr(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node)));
    }
    return out;
}

TEST(ParserQueries, PredicatesFilterMatches) {
    const std::string source = "a = a\nb = c\nsource = 1\nd = d\n";
    // #eq? against a second capture compares the two texts.
    EXPECT_EQ(matching_texts(Language::Python,
                             "((assignment left: (identifier) @l right: (identifier) @r) @m (#eq? @l @r))", source),
              (std::vector<std::string>{"a = a", "d = d"}));
    // #eq? against a string is byte equality.
    EXPECT_EQ(matching_texts(Language::Python, "((identifier) @i (#eq? @i \"c\"))", source),
              (std::vector<std::string>{"c"}));
    // #match? searches unanchored; escapes of the query string are resolved first.
    EXPECT_EQ(matching_texts(Language::Python, "((identifier) @i (#match? @i \"our\"))", source),
              (std::vector<std::string>{"source"}));
    EXPECT_EQ(matching_texts(Language::Bash, "((command_name) @c (#match? @c \"^(source|\\\\.)$\"))",
                             "source a\n. b\nsourced c\nx.y d\n"),
              (std::vector<std::string>{"source", "."}));
    // #not-match? holds where the expression finds nothing; with #match? both must hold.
    EXPECT_EQ(matching_texts(Language::Python, "((identifier) @i (#not-match? @i \"^[a-c]$\"))", source),
              (std::vector<std::string>{"source", "d", "d"}));
    EXPECT_EQ(matching_texts(Language::Python,
                             "((identifier) @i (#match? @i \"^[a-s]\") (#not-match? @i \"^[ab]$\"))", source),
              (std::vector<std::string>{"c", "source", "d", "d"}));
}

TEST(ParserQueries, SymbolKindFromCapture) {
    EXPECT_EQ(symbol_kind_from_capture("method"), model::SymbolKind::Method);
    EXPECT_EQ(symbol_kind_from_capture("class"), model::SymbolKind::Class);
    EXPECT_EQ(symbol_kind_from_capture("interface"), model::SymbolKind::Interface);
    EXPECT_EQ(symbol_kind_from_capture("struct"), model::SymbolKind::Struct);
    EXPECT_EQ(symbol_kind_from_capture("enum"), model::SymbolKind::Enum);
    EXPECT_EQ(symbol_kind_from_capture("trait"), model::SymbolKind::Trait);
    EXPECT_EQ(symbol_kind_from_capture("function"), model::SymbolKind::Function);
    EXPECT_EQ(symbol_kind_from_capture("Method"), model::SymbolKind::Function);
    EXPECT_EQ(symbol_kind_from_capture("import"), model::SymbolKind::Function);
}

}  // namespace
}  // namespace tarvelline::parser

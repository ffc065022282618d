// The one-walk survey of what surrounds each definition must answer exactly
// as the library's own parent and sibling searches do.
#include <gtest/gtest.h>

#include "parser/definition_details.hpp"
#include "parser/details/detail_context.hpp"
#include "parser/details/surroundings.hpp"
#include "parser_details_support.hpp"

namespace tarvelline::parser::details_test {
namespace {

struct Sample {
    Language language;
    std::string file;
};

const std::vector<Sample> kSamples = {
    {Language::Python, "details.py"},   {Language::JavaScript, "details.js"}, {Language::TypeScript, "details.ts"},
    {Language::Rust, "details.rs"},     {Language::Go, "details.go"},         {Language::Java, "Details.java"},
    {Language::C, "details.c"},         {Language::Cpp, "details.cc"},        {Language::CSharp, "details.cs"},
    {Language::Ruby, "details.rb"},     {Language::Bash, "details.sh"},       {Language::PHP, "details.php"},
    {Language::Kotlin, "details.kt"},   {Language::Swift, "details.swift"},   {Language::Scala, "details.scala"},
    {Language::Haskell, "details.hs"},  {Language::Elixir, "details.ex"},     {Language::Clojure, "details.clj"},
    {Language::OCaml, "details.ml"},    {Language::Lua, "details.lua"},       {Language::R, "details.R"},
};

// Every node of every fixture taken for a definition at once.
TEST(ParserDetailsSurroundings, AgreeWithTheLibraryForEveryNode) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        ParsedTree tree(read_details_fixture(sample.file), sample.language);
        const std::vector<TSNode> nodes = tree.nodes();
        details::DetailContext context(tree.text(), sample.language);
        const auto surroundings = details::Surroundings::survey(tree.root(), nodes, context);
        std::size_t surveyed = 0;
        for (TSNode node : nodes) {
            const auto* entry = surroundings.find(node);
            if (entry == nullptr) continue;
            ++surveyed;
            EXPECT_EQ(entry->previous.id, ts_node_prev_sibling(node).id)
                << ts_node_type(node) << " at " << ts_node_start_byte(node);
            const auto expected = find_parent_name(node, tree.text());  // the library's ancestor walk
            EXPECT_EQ(entry->parent ? std::optional<std::string>(*entry->parent) : std::nullopt, expected)
                << ts_node_type(node) << " at " << ts_node_start_byte(node);
        }
        EXPECT_EQ(surveyed, nodes.size());
    }
}

TEST(ParserDetailsSurroundings, OnlyTheWantedNodesAreAnswered) {
    ParsedTree tree("class A:\n    def f(self): pass\n\ndef g(): pass\n", Language::Python);
    const TSNode g = tree.find("function_definition", 1);
    ASSERT_FALSE(ts_node_is_null(g));
    details::DetailContext context(tree.text(), Language::Python);
    const auto surroundings = details::Surroundings::survey(tree.root(), {g}, context);
    ASSERT_NE(surroundings.find(g), nullptr);
    EXPECT_EQ(surroundings.find(g)->previous.id, tree.find("class_definition").id);
    EXPECT_EQ(surroundings.find(tree.find("function_definition", 0)), nullptr);
}

}  // namespace
}  // namespace tarvelline::parser::details_test

// The one-walk survey of what surrounds each definition must answer exactly
// as the library's own parent and sibling searches do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
    // Each test below loops over every sample, and SCOPED_TRACE tags any failure with the
    // fixture's file name.
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        ParsedTree tree(read_details_fixture(sample.file), sample.language);
        const std::vector<TSNode> nodes = tree.nodes();
        details::DetailContext context(tree.text(), sample.language);
        // Every node of the tree is passed as wanted. The context carries the source text and
        // language that the survey reads names from. The survey returns a lookup keyed by node,
        // and find answers it.
        const auto surroundings = details::Surroundings::survey(tree.root(), nodes, context);
        // Counts the nodes that got an entry, so the check after the loop shows that find answered
        // every wanted node and none was skipped through the nullptr branch.
        std::size_t surveyed = 0;
        for (TSNode node : nodes) {
            const auto* entry = surroundings.find(node);
            if (entry == nullptr) continue;
            ++surveyed;
            // previous must be the very node that ts_node_prev_sibling gives. Comparing ids checks
            // that both are the same tree node, not merely nodes of the same type.
            EXPECT_EQ(entry->previous.id, ts_node_prev_sibling(node).id)
                << ts_node_type(node) << " at " << ts_node_start_byte(node);
            const auto expected = find_parent_name(node, tree.text());  // the library's ancestor walk
            // The entry's parent is turned into an optional string, so an absent parent and the
            // std::nullopt that find_parent_name returns compare equal.
            EXPECT_EQ(entry->parent ? std::optional<std::string>(*entry->parent) : std::nullopt, expected)
                << ts_node_type(node) << " at " << ts_node_start_byte(node);
        }
        EXPECT_EQ(surveyed, nodes.size());
    }
}

// Parts of the nodes taken for definitions: the walk enters only nodes that
// hold a wanted one below them, and every wanted node still gets the
// library's answers, whichever of its ancestors and neighbours are wanted too.
TEST(ParserDetailsSurroundings, AgreeWithTheLibraryForAnyPartOfTheNodes) {
    for (const Sample& sample : kSamples) {
        ParsedTree tree(read_details_fixture(sample.file), sample.language);
        const std::vector<TSNode> all = tree.nodes();
        // The four strides and two offsets give eight wanted subsets. Dense ones often want a node
        // together with its parent or sibling; sparse ones leave most ancestors unwanted.
        for (const std::size_t stride : {2, 3, 7, 50}) {
            for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
                SCOPED_TRACE(sample.file + " every " + std::to_string(stride) + " from " + std::to_string(offset));
                std::vector<TSNode> wanted;
                // Takes the indices offset, offset + stride, and so on. With stride 3 and offset 1
                // that is 1, 4, 7, ...
                for (std::size_t i = offset; i < all.size(); i += stride) wanted.push_back(all[i]);
                details::DetailContext context(tree.text(), sample.language);
                const auto surroundings = details::Surroundings::survey(tree.root(), wanted, context);
                for (std::size_t i = 0; i < all.size(); ++i) {
                    const TSNode node = all[i];
                    const auto* entry = surroundings.find(node);
                    // The same index test as the selection loop. Every node that was left out must
                    // get no entry, so the survey answers only what it was asked.
                    if (i < offset || (i - offset) % stride != 0) {
                        EXPECT_EQ(entry, nullptr) << ts_node_type(node) << " at " << ts_node_start_byte(node);
                        continue;
                    }
                    // ASSERT rather than EXPECT, since entry is dereferenced just below.
                    ASSERT_NE(entry, nullptr) << ts_node_type(node) << " at " << ts_node_start_byte(node);
                    EXPECT_EQ(entry->previous.id, ts_node_prev_sibling(node).id)
                        << ts_node_type(node) << " at " << ts_node_start_byte(node);
                    const auto expected = find_parent_name(node, tree.text());
                    EXPECT_EQ(entry->parent ? std::optional<std::string>(*entry->parent) : std::nullopt, expected)
                        << ts_node_type(node) << " at " << ts_node_start_byte(node);
                }
            }
        }
    }
}

// The context's visits of a node's children, however they interleave (a
// visit stopped early and taken up again, visits nested inside visits, other
// nodes listed at the same depth in between), give the library's children.
TEST(ParserDetailsSurroundings, ChildVisitsGiveTheLibraryChildren) {
    // The reference: child ids in index order, straight from the tree-sitter child calls.
    const auto library_children = [](TSNode node) {
        std::vector<const void*> ids;
        for (std::uint32_t i = 0; i < ts_node_child_count(node); ++i) ids.push_back(ts_node_child(node, i).id);
        return ids;
    };
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        ParsedTree tree(read_details_fixture(sample.file), sample.language);
        const std::vector<TSNode> all = tree.nodes();
        details::DetailContext context(tree.text(), sample.language);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const TSNode node = all[i];
            const std::vector<const void*> expected = library_children(node);
            // The first few children only, then (after another node's) all of them.
            const std::size_t first = i % 3;
            std::vector<const void*> seen;
            context.visit_children(node, [&](TSNode child) {
                // A callback that returns true stops the visit. It returns true once first ids are
                // recorded, so seen never holds more than first.
                if (seen.size() == first) return true;
                seen.push_back(child.id);
                return false;
            });
            // For a node with fewer children than first, the visit yields them all; min keeps the
            // expected slice inside expected.
            EXPECT_EQ(seen, std::vector<const void*>(expected.begin(),
                                                     expected.begin() + std::min(first, expected.size())));
            // On even indices the next node's children are visited between the stopped visit and
            // the full one. The context must not carry the earlier visit's position over to the
            // new node.
            if (i % 2 == 0 && i + 1 < all.size()) context.visit_children(all[i + 1], [](TSNode) { return false; });
            seen.clear();
            // visit_children returns whether a callback stopped it. No callback here returns true,
            // so stopped must be false.
            const bool stopped = context.visit_children(node, [&](TSNode child) {
                seen.push_back(child.id);
                // Each child's own children, one depth further down.
                std::vector<const void*> grandchildren;
                // A visit nested inside the visit of node. When it returns, the outer visit must
                // go on with node's next child, as the check of seen against expected shows.
                context.visit_children(child, [&](TSNode grandchild) {
                    grandchildren.push_back(grandchild.id);
                    return false;
                });
                EXPECT_EQ(grandchildren, library_children(child));
                return false;
            });
            EXPECT_FALSE(stopped);
            EXPECT_EQ(seen, expected) << ts_node_type(node) << " at " << ts_node_start_byte(node);
        }
    }
}

// The source is a class A holding f, followed by a module-level g. Only g is wanted.
TEST(ParserDetailsSurroundings, OnlyTheWantedNodesAreAnswered) {
    ParsedTree tree("class A:\n    def f(self): pass\n\ndef g(): pass\n", Language::Python);
    // Index 1 is g, and the last check takes index 0 to be f inside class A.
    const TSNode g = tree.find("function_definition", 1);
    ASSERT_FALSE(ts_node_is_null(g));
    details::DetailContext context(tree.text(), Language::Python);
    const auto surroundings = details::Surroundings::survey(tree.root(), {g}, context);
    ASSERT_NE(surroundings.find(g), nullptr);
    // g's previous sibling is the whole class definition at module level, not f inside it.
    EXPECT_EQ(surroundings.find(g)->previous.id, tree.find("class_definition").id);
    // f was never wanted, so it gets no entry.
    EXPECT_EQ(surroundings.find(tree.find("function_definition", 0)), nullptr);
}

}  // namespace
}  // namespace tarvelline::parser::details_test

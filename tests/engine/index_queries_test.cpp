// The engine queries over in-memory indexes: find, callers, callees,
// references and the call graph with its limits.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "index/edge_targets_index.hpp"
#include "index/queries.hpp"
#include "index/query_inputs.hpp"
#include "index/symbol_name_table.hpp"
#include "index/symbols_named.hpp"
#include "index/storage.hpp"
#include "index_query_support.hpp"
#include "index_test_support.hpp"
#include "temp_dir.hpp"

using namespace tarvelline::index;
using tarvelline::test_support::IndexFixture;
using Kind = tarvelline::index::IndexSymbolKind;

namespace {

// Collects the ids in result order, so each comparison below checks the order of the results as
// well as which symbols came back.
std::vector<std::uint32_t> ids(const std::vector<SymbolResult>& results) {
    std::vector<std::uint32_t> out;
    for (const SymbolResult& r : results) out.push_back(r.id);
    return out;
}

// Sizes the targets index by the symbol count of the given index. The tests pass the mirror lists
// (called_by, referenced_by) here too, whose first element is the symbol being asked about.
EdgeTargetsIndex by_source(const EdgeList& edges, const SymbolIndex& index) {
    return EdgeTargetsIndex(edges, index.symbols.size());
}

TEST(QueryFindSymbol, OrdersByFileThenLineAndDropsSameLine) {
    IndexFixture fx;
    const auto rs = fx.file("src/a.rs");
    const auto a = fx.file("src/a");
    const auto b = fx.file("b.py");
    const auto in_rs = fx.function("main", rs, 3);
    const auto line10 = fx.function("main", a, 10);
    const auto line9 = fx.function("main", a, 9);
    const auto method = fx.symbol("main", Kind::Method, b, 5, 8, "def main(self)");
    fx.function("main", b, 5, 6);  // same file and line as the method: dropped
    fx.function("Main", b, 1);     // names match exactly
    const SymbolIndex& index = fx.index();

    const auto found = query_find_symbol(index, "main");
    EXPECT_EQ(ids(found), (std::vector<std::uint32_t>{method, line9, line10, in_rs}));
    // The fixture sets no visibility, yet the result still reads "public", and the method keeps
    // both its end line and its signature.
    EXPECT_EQ(found[0], (SymbolResult{method, "main", "method", "b.py", 5, 8, "def main(self)", "public"}));
    EXPECT_FALSE(found[1].signature.has_value());
    EXPECT_TRUE(query_find_symbol(index, "MAIN").empty());
    EXPECT_TRUE(query_find_symbol(index, "nothing").empty());
}

// A kind is shown by its name in lower case with an underscore. A symbol whose file id (7) lies
// past the one file still comes back, with "<unknown>" in place of a path.
TEST(QueryFindSymbol, ShowsKindNamesAndAnUnknownFile) {
    IndexFixture fx;
    fx.file("a.ts");
    fx.symbol("Alias", Kind::TypeAlias, 0, 1);
    fx.symbol("Lost", Kind::Struct, 7, 2);  // a file id past the list
    const SymbolIndex& index = fx.index();
    EXPECT_EQ(query_find_symbol(index, "Alias").at(0).kind, "type_alias");
    const auto lost = query_find_symbol(index, "Lost");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].file, "<unknown>");
    EXPECT_EQ(lost[0].kind, "struct");
}

// Both symbols named run are asked at once. run1 calls other, helper and 99, and run2 calls other
// and helper. The merged callees come out once each and in id order, {helper 0, other 2}, although
// the first call recorded was run2 to other. Callee 99 and caller 1234 lie past the symbol list
// and do not appear.
TEST(QueryCallersAndCallees, DistinctTargetsInIdOrder) {
    IndexFixture fx;
    fx.file("a.py");
    const auto helper = fx.function("helper");
    const auto run1 = fx.function("run", 0, 2);
    const auto other = fx.function("other", 0, 3);
    const auto run2 = fx.function("run", 0, 4);
    fx.call(run2, other).call(run1, other).call(run1, helper).call(run2, helper).call(run1, 99);
    fx.graph().symbol_called_by.emplace_back(helper, 1234);  // a caller past the symbol list
    const SymbolIndex& index = fx.index();
    const EdgeTargetsIndex calls = by_source(fx.graph().symbol_calls, index);
    const EdgeTargetsIndex called_by = by_source(fx.graph().symbol_called_by, index);

    EXPECT_EQ(ids(query_callees(index, calls, "run")), (std::vector<std::uint32_t>{helper, other}));
    EXPECT_EQ(ids(query_callers(index, called_by, "helper")), (std::vector<std::uint32_t>{run1, run2}));
    EXPECT_EQ(ids(query_callers(index, called_by, "other")), (std::vector<std::uint32_t>{run1, run2}));
    EXPECT_TRUE(query_callers(index, called_by, "run").empty());
    EXPECT_TRUE(query_callees(index, calls, "nothing").empty());
}

// target1 (id 0) and target2 (id 3) are both asked. Caller both both calls and names target1, and
// it appears once, as "call". Symbol late first appears as a reference of target1, and its later
// call of target2 leaves that kind unchanged. Results come in order both, named, late.
TEST(QueryReferences, CallsWinOverNamesAndTheFirstSightingStays) {
    IndexFixture fx;
    fx.file("a.py");
    const auto target1 = fx.function("target");
    const auto both = fx.function("both", 0, 2);
    const auto named = fx.function("named", 0, 3);
    const auto target2 = fx.function("target", 0, 4);
    const auto late = fx.function("late", 0, 5);
    fx.call(both, target1).reference(both, target1);  // calls and names it: once, as a call
    fx.reference(named, target1);
    fx.reference(late, target1).call(late, target2);  // a reference of the first, a call of the second
    // Symbol 77 lies past the list. This edge leads away from target2, so it must not add anything
    // to the results for "target".
    fx.reference(target2, 77);
    const SymbolIndex& index = fx.index();
    const EdgeTargetsIndex called_by = by_source(fx.graph().symbol_called_by, index);
    const EdgeTargetsIndex referenced_by = by_source(fx.graph().symbol_referenced_by, index);

    const auto refs = query_references(index, called_by, referenced_by, "target");
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].symbol.id, both);
    EXPECT_EQ(refs[0].kind, "call");
    EXPECT_EQ(refs[1].symbol.id, named);
    EXPECT_EQ(refs[1].kind, "reference");
    EXPECT_EQ(refs[2].symbol.id, late);
    EXPECT_EQ(refs[2].kind, "reference");
    // The symbol both calls and names others but is itself neither called nor named, so it gives
    // nothing.
    EXPECT_TRUE(query_references(index, called_by, referenced_by, "both").empty());
}

// A limit left as std::nullopt means no limit. The expected nodes and edges are listed in the
// order the query must return them.
struct GraphCase {
    std::optional<std::uint64_t> max_nodes;
    std::optional<std::uint64_t> max_edges;
    std::vector<std::uint32_t> nodes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

TEST(QueryCallGraph, LimitsCutEdgesThenNodes) {
    IndexFixture fx;
    fx.file("a.rs");
    for (const char* name : {"s0", "s1", "s2", "s3", "s4", "s5"}) fx.function(name);
    // The call (1, 9) points past the six symbols, and (0, 1) appears twice, so there are five
    // usable edges and every one of the six symbols ends at least one of them.
    fx.call(4, 5).call(0, 1).call(1, 9).call(2, 3).call(1, 2).call(0, 1);
    const SymbolIndex& index = fx.index();
    const GraphCase cases[] = {
        {std::nullopt, std::nullopt, {0, 1, 2, 3, 4, 5}, {{4, 5}, {0, 1}, {2, 3}, {1, 2}, {0, 1}}},
        {std::nullopt, 2, {0, 1, 4, 5}, {{4, 5}, {0, 1}}},
        {3, std::nullopt, {0, 1, 2}, {{0, 1}, {1, 2}, {0, 1}}},
        {3, 2, {0, 1, 2}, {{0, 1}}},
        {std::nullopt, 5, {0, 1, 2, 3, 4, 5}, {{4, 5}, {0, 1}, {2, 3}, {1, 2}, {0, 1}}},
        {std::nullopt, 50, {0, 1, 2, 3, 4, 5}, {{4, 5}, {0, 1}, {2, 3}, {1, 2}, {0, 1}}},
        {0, std::nullopt, {}, {}},
        {std::nullopt, 0, {}, {}},
    };
    for (const GraphCase& c : cases) {
        const CallGraph graph = query_call_graph(index, fx.graph().symbol_calls, c.max_nodes, c.max_edges);
        EXPECT_EQ(ids(graph.nodes), c.nodes);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        for (const CallEdge& e : graph.edges) edges.emplace_back(e.caller_id, e.callee_id);
        EXPECT_EQ(edges, c.edges);
        // The stats count what was returned, not what was stored.
        EXPECT_EQ(graph.stats.total_symbols, c.nodes.size());
        EXPECT_EQ(graph.stats.total_calls, c.edges.size());
    }
}

TEST(QueryCallGraph, EdgesCarryTheCallersFileAndFirstLineAndStatsCountKinds) {
    IndexFixture fx;
    fx.file("lib.rs");
    const auto f = fx.symbol("run", Kind::Function, 0, 3, 9);
    const auto m = fx.symbol("step", Kind::Method, 5, 12);  // its file id lies past the list
    fx.symbol("Point", Kind::Struct, 0, 20);
    fx.symbol("Color", Kind::Enum, 0, 30);
    fx.call(f, m).call(m, f);
    const CallGraph graph = query_call_graph(fx.index(), fx.graph().symbol_calls, std::nullopt, std::nullopt);
    EXPECT_EQ(graph.stats, (CallGraphStats{4, 2, 2, 1}));
    ASSERT_EQ(graph.edges.size(), 2u);
    EXPECT_EQ(graph.edges[0], (CallEdge{f, m, "run", "step", "lib.rs", 3}));
    EXPECT_EQ(graph.edges[1], (CallEdge{m, f, "step", "run", "<unknown>", 12}));
    // build_call_edges on the same list gives exactly the edges the graph query returns.
    EXPECT_EQ(build_call_edges(fx.index(), fx.graph().symbol_calls), graph.edges);
}

}  // namespace

namespace {

// What a query loads: the stored index without its name map and docstrings,
// the graph beside it, and the storage errors of a full load.
TEST(QueryInputs, LoadLeanIndexAndGraphWithTheFullLoadsErrors) {
    tarvelline::test_support::TempDir dir;
    const std::string state = dir.str() + "/.tarvelline";
    const SymbolIndex stored = tarvelline::test_support::sample_index();
    DepGraph graph;
    graph.symbol_called_by = {{1, 0}, {2, 1}};
    // Only the index is saved, so the first load finds no graph file and reports the error against
    // the graph, with the path it looked for.
    ASSERT_TRUE(save_symbol_index(state, stored));

    QueryLoad missing_graph = load_query_inputs(state, DepGraphParts{});
    ASSERT_TRUE(missing_graph.error.has_value());
    EXPECT_EQ(missing_graph.error->file, QueryLoadError::File::Graph);
    EXPECT_EQ(missing_graph.error->error.message(), "Index not found at " + state + "/graph.bin");

    ASSERT_TRUE(save_dep_graph(state, graph));
    QueryLoad load = load_query_inputs(state, DepGraphParts{});
    // If this assertion fails, the message of the load error is printed alongside it.
    ASSERT_TRUE(load.inputs) << load.error->error.message();
    const SymbolIndex& lean = load.inputs->index();
    EXPECT_TRUE(lean.symbol_ids_by_name.empty());
    // The name map is left empty, but the path map equals the one a full load builds.
    EXPECT_EQ(lean.file_ids_by_path, load_symbol_index(state).value().file_ids_by_path);
    ASSERT_EQ(lean.symbols.size(), stored.symbols.size());
    for (std::size_t i = 0; i < stored.symbols.size(); ++i) {
        IndexSymbol expected = stored.symbols[i];
        // The lean load drops docstrings, so the expected symbol loses its docstring. Every other
        // field must match.
        expected.docstring.reset();
        EXPECT_EQ(lean.symbols[i], expected);
    }
    EXPECT_EQ(lean.files, stored.files);
    EXPECT_EQ(load.inputs->graph->graph(), graph);
    // The inputs are moved out of load here, so load.inputs is not read after this line.
    release_in_background(std::move(*load.inputs));

    // A part left out is still read and checked, then dropped.
    graph.symbol_calls = {{0, 1}};
    graph.symbol_references = {{2, 0}};
    graph.symbol_pagerank = {0.5f};
    ASSERT_TRUE(save_dep_graph(state, graph));
    const QueryLoad callers_only = load_query_inputs(state, kCalledByPart);
    ASSERT_TRUE(callers_only.inputs);
    DepGraph expected_graph;
    expected_graph.symbol_called_by = graph.symbol_called_by;
    // Asking only for the called-by part leaves every other list empty, so the result equals a
    // graph holding called_by alone.
    EXPECT_EQ(callers_only.inputs->graph->graph(), expected_graph);
    EXPECT_EQ(load_query_inputs(state, kCallsPart).inputs->graph->graph().symbol_calls, graph.symbol_calls);
    {
        const std::string graph_path = state + "/graph.bin";
        std::string bytes;
        {
            std::ifstream in(graph_path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        bytes.pop_back();  // the last pagerank score cut short: fails whatever is kept
        std::ofstream(graph_path, std::ios::binary | std::ios::trunc) << bytes;
        const auto full = load_dep_graph(state);
        ASSERT_FALSE(full.ok());
        // The error from the part-only load equals the full load's error, although pagerank is not
        // among the kept parts.
        EXPECT_EQ(load_query_inputs(state, kCalledByPart).error->error, full.error());
        // The intact graph is saved again so that the steps below load it without this damage.
        ASSERT_TRUE(save_dep_graph(state, graph));
    }

    // A docstring that is not UTF-8 fails the lean load as it fails a full one.
    SymbolIndex damaged = stored;
    damaged.symbols[0].docstring = std::string("ok \xC3\x28");
    ASSERT_TRUE(save_symbol_index(state, damaged));
    const auto full = load_symbol_index(state);
    ASSERT_FALSE(full.ok());
    // With std::nullopt as the parts, the failure still comes from the index file and carries the
    // full load's error.
    const QueryLoad lean_damaged = load_query_inputs(state, std::nullopt);
    ASSERT_TRUE(lean_damaged.error.has_value());
    EXPECT_EQ(lean_damaged.error->file, QueryLoadError::File::Index);
    EXPECT_EQ(lean_damaged.error->error, full.error());
    // When the directory does not exist, the reported path is the index file, not the graph file.
    EXPECT_EQ(load_query_inputs(dir.str() + "/nowhere", DepGraphParts{}).error->error.message(),
              "Index not found at " + dir.str() + "/nowhere/index.bin");
}

}  // namespace

namespace {

// The scan gives what the name map gives, also for stored ids that are not
// their positions (only an index made by other means holds them).
TEST(SymbolsNamed, AgreesWithTheNameMap) {
    IndexFixture fx;
    fx.file("a.py");
    fx.function("run", 0, 1);
    fx.function("other", 0, 2);
    fx.function("run", 0, 3);
    fx.function("run", 0, 4);
    SymbolIndex index = fx.index();
    // The crafted ids make the stored id differ from the symbol's position. rebuild_lookups below
    // then builds the name map from these ids.
    index.symbols[2].id = 1;   // names the symbol "other"
    index.symbols[3].id = 99;  // past the list: skipped
    tarvelline::index::rebuild_lookups(index);
    EXPECT_EQ(symbols_named(index, "run"), symbols_by_name(index, "run"));
    // Of the three symbols named run, the one holding id 99 is dropped, which leaves two.
    EXPECT_EQ(symbols_named(index, "run").size(), 2u);
    EXPECT_TRUE(symbols_named(index, "RUN").empty());
}

// The name table gives what the scan gives, for every name and for names
// absent from the index, on the same crafted ids and on an index with many
// names (several per bucket) or none.
TEST(SymbolsNamed, TheNameTableAgreesWithTheScan) {
    IndexFixture fx;
    fx.file("a.py");
    // The names include duplicates, the empty string, a case variant, one name with a non-ASCII
    // letter and one with a trailing space, and each must stay a separate key.
    const std::vector<std::string> names = {"run", "other", "run", "run", "", "Run", "r\xC3\xA9n", "run "};
    for (std::size_t i = 0; i < names.size(); ++i) fx.function(names[i], 0, static_cast<std::uint32_t>(i + 1));
    // The names f0 to f169 take turns, so 500 symbols give f0 to f159 three each (for f3: 3, 173
    // and 343) and f160 to f169 two each.
    for (std::uint32_t i = 0; i < 500; ++i) {
        std::string name = "f";  // appended: GCC 12 warns falsely about a literal joined to a temporary
        name += std::to_string(i % 170);
        fx.function(name, 0, 100 + i);
    }
    SymbolIndex index = fx.index();
    index.symbols[2].id = 1;   // names the symbol "other"
    index.symbols[3].id = 9999;  // past the list: skipped

    const SymbolIndex empty;
    // A table built from an empty index must answer for a missing name with an empty result.
    const SymbolNameTable none(empty);
    EXPECT_TRUE(none.named(empty, "run").empty());

    const SymbolNameTable table(index);
    std::vector<std::string> asked = names;
    // Every stored name is asked, duplicates included, and the extras test a name just past the f
    // range, a prefix and a longer name.
    for (const IndexSymbol& symbol : index.symbols) asked.push_back(symbol.name);
    for (const std::string extra : {"missing", "f170", "ru", "runs"}) asked.push_back(extra);
    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table.named(index, name), symbols_named(index, name));
        // Passing the table to symbols_named must give the same result as the scan without it.
        EXPECT_EQ(symbols_named(index, name, &table), symbols_named(index, name));
    }
    EXPECT_EQ(table.named(index, "run").size(), 2u);
    EXPECT_EQ(table.named(index, "f3").size(), 3u);
}

}  // namespace

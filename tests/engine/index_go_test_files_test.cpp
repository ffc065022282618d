// A Go package's _test.go files belong to its own tests: a package that
// imports it sees only its other files, in its import edges, its calls and
// the dependents of a change. The package's tests, an external test package
// ("package render_test") beside it included, still see all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "call_edges_support.hpp"
#include "index/impact.hpp"
#include "index/storage.hpp"

using namespace tarvelline::index;
using namespace tarvelline::test_support;

namespace {

using Paths = std::vector<std::string>;

void write_module(const TempDir& repo) {
    repo.write("go.mod", "module ex.com/m\n\ngo 1.21\n");
    repo.write("context.go", "package m\n\ntype Context struct{}\n\nfunc (c *Context) reset() {}\n");
    repo.write("engine.go", "package m\n\nimport \"ex.com/m/render\"\n\ntype Engine struct{}\n\n"
                            "func (e *Engine) ServeHTTP(c *Context) {\n\tc.reset()\n\trender.Write()\n}\n");
    repo.write("render/render.go", "package render\n\nfunc Write() {}\n");
    // The package's own tests: a method of the caller's name, and a function
    // exported for the external tests only.
    repo.write("render/render_test.go", "package render\n\nimport \"testing\"\n\ntype errorWriter struct{}\n\n"
                                        "func (w *errorWriter) reset() {}\n\n"
                                        "func TestWrite(t *testing.T) {\n\tWrite()\n\tExported()\n}\n");
    repo.write("render/export_test.go", "package render\n\nfunc Exported() {}\n");
    repo.write("render/render_ext_test.go",
               "package render_test\n\nimport (\n\t\"testing\"\n\n\t\"ex.com/m/render\"\n)\n\n"
               "func TestExternal(t *testing.T) {\n\trender.Write()\n\trender.Exported()\n}\n");
    // A test of another package.
    repo.write("e2e/e2e_test.go", "package e2e\n\nimport (\n\t\"testing\"\n\n\t\"ex.com/m/render\"\n)\n\n"
                                  "func TestServe(t *testing.T) {\n\trender.Write()\n}\n");
}

// The files `importer` has import edges to, in the order of those edges.
Paths imported_files(const BuiltIndex& b, std::string_view importer) {
    const auto from = file_id_by_path(b.index, importer);
    if (!from) throw std::runtime_error("no file " + std::string(importer));
    Paths out;
    for (const Edge& edge : b.graph.file_imports) {
        if (edge.first == *from) out.push_back(b.index.files[edge.second].path);
    }
    return out;
}

TEST(GoTestFiles, OnlyThePackagesOwnTestsSeeThem) {
    TempDir repo;
    write_module(repo);
    const BuiltIndex b = build_fixture_index(repo);

    const CallCase calls[] = {
        // Not errorWriter.reset of render's tests, which the import used to reach.
        {"the importer's own package", "engine.go", "ServeHTTP", {"context.go:reset", "render/render.go:Write"}},
        {"a test in the package's folder", "render/render_test.go", "TestWrite",
         {"render/render.go:Write", "render/export_test.go:Exported"}},
        {"an external test package beside it", "render/render_ext_test.go", "TestExternal",
         {"render/render.go:Write", "render/export_test.go:Exported"}},
        {"a test of another package", "e2e/e2e_test.go", "TestServe", {"render/render.go:Write"}},
    };
    for (const CallCase& c : calls) EXPECT_EQ(callees(b, c.path, c.caller), c.expected) << c.what;

    const std::pair<const char*, Paths> imports[] = {
        {"engine.go", {"render/render.go"}},
        {"e2e/e2e_test.go", {"render/render.go"}},
        {"render/render_ext_test.go", {"render/export_test.go", "render/render.go", "render/render_test.go"}},
    };
    for (const auto& [importer, expected] : imports) EXPECT_EQ(imported_files(b, importer), expected) << importer;

    // The direct dependents of a change: of a test file, only the tests that see it.
    const std::string state = state_dir_of(repo.str());
    ASSERT_TRUE(save_symbol_index(state, b.index).ok());
    ASSERT_TRUE(save_dep_graph(state, b.graph).ok());
    const std::pair<const char*, Paths> dependents[] = {
        {"render/render_test.go", {"render/render_ext_test.go"}},
        {"render/render.go", {"e2e/e2e_test.go", "engine.go", "render/render_ext_test.go"}},
    };
    for (const auto& [changed, expected] : dependents) {
        const auto report = analyze_impact(state, std::vector<std::string>{changed}, 2);
        ASSERT_TRUE(std::holds_alternative<ImpactReport>(report)) << changed;
        Paths got = std::get<ImpactReport>(report).dependent_files;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << changed;
    }
}

// Where a call's only definitions, or those first by file order, are in
// _test.go files, which only the package's tests compile.
void write_test_helpers(const TempDir& repo) {
    repo.write("go.mod", "module ex.com/m\n\ngo 1.21\n");
    repo.write("context.go", "package m\n\ntype Context struct {\n\tWriter ResponseWriter\n}\n\n"
                             "func (c *Context) Status(code int) {\n\tc.Writer.WriteHeader(code)\n}\n");
    repo.write("context_1.17_test.go", "package m\n\ntype interceptedWriter struct{}\n\n"
                                       "func (i interceptedWriter) WriteHeader(code int) {}\n");
    repo.write("response_writer.go", "package m\n\ntype ResponseWriter interface {\n\tWriteHeader(int)\n}\n\n"
                                     "type responseWriter struct{}\n\n"
                                     "func (w *responseWriter) WriteHeader(code int) {}\n");
    repo.write("binding/binding_test.go", "package binding\n\n"
                                          "type fakeBody struct{}\n\nfunc (f *fakeBody) Close() error { return nil }\n");
    repo.write("test_helpers.go", "package m\n\nimport \"net/http\"\n\n"
                                  "func closeBody(r *http.Request) {\n\tr.Body.Close()\n}\n");
    repo.write("writer_test.go", "package m\n\nimport \"testing\"\n\n"
                                 "func TestStatus(t *testing.T) {\n\tvar w interceptedWriter\n\tw.WriteHeader(200)\n}\n");
}

TEST(GoTestFiles, NoOtherFileCallsIntoThem) {
    TempDir repo;
    write_test_helpers(repo);
    const BuiltIndex b = build_fixture_index(repo);
    const CallCase calls[] = {
        {"a test's method listed first: the first outside tests", "context.go", "Status",
         {"response_writer.go:WriteHeader"}},
        {"a test's method the only one of the name: no edge", "test_helpers.go", "closeBody", {}},
        {"a test file keeps every candidate", "writer_test.go", "TestStatus", {"context_1.17_test.go:WriteHeader"}},
    };
    for (const CallCase& c : calls) EXPECT_EQ(callees(b, c.path, c.caller), c.expected) << c.what;
}

}  // namespace

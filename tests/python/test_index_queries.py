"""The symbol queries over hand-made indexes: order, de-duplication, filters,
limits, error mapping, transitive callers and call sites with their excerpts."""
import os

import pytest

import tarvelline
from index_query_fixtures import sym, write_index, write_source

SYMBOL_KEYS = ["id", "name", "kind", "file", "line", "end_line", "signature", "visibility"]


def names(results):
    return [r["name"] for r in results]


@pytest.fixture
def repo(tmp_path):
    """Two files; main defined twice, a method and a function on one line, callers and references."""
    root = str(tmp_path)
    write_index(root, ["src/a.rs", "src/a"], [
        sym("main", file_id=0, line=3, end_line=9, signature="fn main()"),      # 0
        sym("helper", "method", file_id=0, line=12, end_line=14),               # 1
        sym("helper", "function", file_id=0, line=12, end_line=13),             # 2: same line, dropped
        sym("Config", "struct", file_id=0, line=20, end_line=25),               # 3
        sym("main", file_id=1, line=10, end_line=11, visibility="private"),     # 4
        sym("main", file_id=1, line=9, end_line=9),                             # 5
        sym("Alias", "type_alias", file_id=1, line=30),                         # 6
        sym("imports", "import", file_id=1, line=1),                            # 7
    ], calls=[(0, 1), (4, 1), (0, 2), (5, 3), (0, 1)], references=[(0, 3), (7, 3), (5, 3), (4, 3)])
    return root


def test_find_orders_by_file_then_line_with_exact_keys(repo):
    found = tarvelline.find_symbol(repo, "main")
    assert [(r["file"], r["line"]) for r in found] == [("src/a", 9), ("src/a", 10), ("src/a.rs", 3)]
    assert list(found[2]) == SYMBOL_KEYS
    assert found[2] == {"id": 0, "name": "main", "kind": "function", "file": "src/a.rs", "line": 3, "end_line": 9,
                        "signature": "fn main()", "visibility": "public"}
    assert "signature" not in found[0]  # no signature: no key, not None
    assert found[1]["visibility"] == "private"
    helpers = tarvelline.find_symbol(repo, "helper")
    assert [(h["id"], h["kind"]) for h in helpers] == [(1, "method")]  # one per file and line, first in the index
    assert tarvelline.find_symbol(repo, "MAIN") == [] and tarvelline.find_symbol(repo, "nothing") == []
    assert tarvelline.find_symbol(name="Alias", path=repo)[0]["kind"] == "type_alias"


def test_callers_callees_and_references(repo):
    assert [r["id"] for r in tarvelline.get_callers(repo, "helper")] == [0, 4]
    assert [r["id"] for r in tarvelline.get_callees(repo, "main")] == [1, 2, 3]
    refs = tarvelline.get_references(repo, "Config")
    assert [(r["symbol"]["id"], r["kind"]) for r in refs] == [(0, "reference"), (4, "reference"), (5, "call"),
                                                            (7, "reference")]
    assert list(refs[0]) == ["symbol", "kind"]
    assert tarvelline.get_callers(repo, "nothing") == [] and tarvelline.get_references(repo, "nothing") == []


@pytest.mark.parametrize("kinds,exclude,expected", [
    (None, None, [1, 2, 3]),
    (["STRUCT"], None, [3]),
    (["Method", "struct"], None, [1, 3]),
    ([], None, []),
    (None, [], [1, 2, 3]),
    (["struct"], ["struct"], []),
    (["type"], None, []),
    (None, ["function", "nonsense"], [1, 3]),
    (("method",), None, [1]),
])
def test_kind_filters(repo, kinds, exclude, expected):
    found = tarvelline.get_callees_filtered(repo, "main", kinds=kinds, exclude_kinds=exclude)
    assert [r["id"] for r in found] == expected


def test_filtered_variants_agree_with_unfiltered_and_filter_the_referencing_symbol(repo):
    for plain, filtered, name in [(tarvelline.find_symbol, tarvelline.find_symbol_filtered, "main"),
                                  (tarvelline.get_callers, tarvelline.get_callers_filtered, "helper"),
                                  (tarvelline.get_callees, tarvelline.get_callees_filtered, "main"),
                                  (tarvelline.get_references, tarvelline.get_references_filtered, "Config")]:
        assert filtered(repo, name) == plain(repo, name)
    assert [r["kind"] for r in tarvelline.find_symbol_filtered(repo, "Alias", kinds=["type_alias"])] == ["type_alias"]
    refs = tarvelline.get_references_filtered(repo, "Config", exclude_kinds=["import"])
    assert [r["symbol"]["id"] for r in refs] == [0, 4, 5]
    refs = tarvelline.get_references_filtered(repo, "Config", exclude_kinds=["call"])
    assert len(refs) == 4
    with pytest.raises(TypeError, match="argument 'kinds'"):
        tarvelline.find_symbol_filtered(repo, "main", kinds="function")
    with pytest.raises(TypeError, match="argument 'exclude_kinds'"):
        tarvelline.find_symbol_filtered(repo, "main", exclude_kinds=["function", 3])


def test_call_graph_limits(repo):
    full = tarvelline.get_call_graph(repo)
    assert list(full) == ["nodes", "edges", "stats"]
    assert [n["id"] for n in full["nodes"]] == list(range(8))
    assert [(e["caller_id"], e["callee_id"]) for e in full["edges"]] == [(0, 1), (4, 1), (0, 2), (5, 3), (0, 1)]
    assert full["stats"] == {"total_symbols": 8, "total_calls": 5, "functions": 5, "classes": 1}
    assert full["edges"][1] == {"caller_id": 4, "callee_id": 1, "caller": "main", "callee": "helper",
                                "file": "src/a", "line": 10}
    edges_only = tarvelline.get_call_graph(repo, max_edges=2)
    assert [n["id"] for n in edges_only["nodes"]] == [0, 1, 4]
    assert edges_only["stats"]["total_calls"] == 2
    nodes_only = tarvelline.get_call_graph(repo, max_nodes=3)
    assert [n["id"] for n in nodes_only["nodes"]] == [0, 1, 2]
    assert [(e["caller_id"], e["callee_id"]) for e in nodes_only["edges"]] == [(0, 1), (0, 2), (0, 1)]
    both = tarvelline.get_call_graph(repo, max_nodes=3, max_edges=2)
    assert [(e["caller_id"], e["callee_id"]) for e in both["edges"]] == [(0, 1)]


@pytest.mark.parametrize("limits", [{"max_nodes": 0}, {"max_edges": 0}, {"max_nodes": 0, "max_edges": 5}])
def test_call_graph_limit_zero_reads_nothing(tmp_path, limits):
    assert tarvelline.get_call_graph(str(tmp_path / "no-such-repo"), **limits) == {
        "nodes": [], "edges": [], "stats": {"total_symbols": 0, "total_calls": 0, "functions": 0, "classes": 0}}


def test_argument_errors_come_before_any_read(tmp_path):
    missing = str(tmp_path)
    with pytest.raises(OverflowError):
        tarvelline.get_call_graph(missing, max_nodes=-1)
    with pytest.raises(OverflowError):
        tarvelline.get_transitive_callers(missing, "x", max_depth=2 ** 32)
    with pytest.raises(TypeError, match="argument 'symbol_name'"):
        tarvelline.get_callers(missing, 5)
    with pytest.raises(TypeError, match="argument 'lines_after'"):
        tarvelline.get_call_sites_with_context(missing, "x", 1, "3")


def test_missing_index_or_graph(tmp_path, repo):
    root = str(tmp_path / "empty")
    os.makedirs(root)
    index_path = os.path.join(root, ".tarvelline", "index.bin")
    for query in [lambda: tarvelline.find_symbol(root, "x"), lambda: tarvelline.get_callers(root, "x"),
                  lambda: tarvelline.get_references_filtered(root, "x"), lambda: tarvelline.get_call_graph(root)]:
        with pytest.raises(OSError) as raised:
            query()
        assert raised.type is OSError
        assert raised.value.args == ("Failed to load index: Index not found at " + index_path,)
    for query in [lambda: tarvelline.get_transitive_callers(root, "x", max_results=0),
                  lambda: tarvelline.get_call_sites_with_context(root, "x")]:
        with pytest.raises(tarvelline.TarvellineError) as raised:
            query()
        assert raised.value.args == ("Index not found at " + index_path,)

    os.remove(os.path.join(repo, ".tarvelline", "graph.bin"))
    graph_path = os.path.join(repo, ".tarvelline", "graph.bin")
    assert names(tarvelline.find_symbol(repo, "Config")) == ["Config"]
    with pytest.raises(OSError, match="^Failed to load graph: Index not found at " + graph_path + "$"):
        tarvelline.get_callees(repo, "main")
    with pytest.raises(tarvelline.TarvellineError, match="^Index not found at " + graph_path + "$"):
        tarvelline.get_transitive_callers(repo, "helper")


def test_damaged_index_reports_the_storage_error(tmp_path):
    root = str(tmp_path)
    write_index(root, [], [])
    with open(os.path.join(root, ".tarvelline", "index.bin"), "wb"):
        pass
    with pytest.raises(OSError, match="^Failed to load index: Serialization error: io error: "):
        tarvelline.find_symbol(root, "x")
    write_index(root, [], [], version=2)
    with pytest.raises(tarvelline.TarvellineError,
                       match="^Index version mismatch: found 2, expected 1$"):
        tarvelline.get_call_sites_with_context(root, "x")


# ---- transitive callers ------------------------------------------------------------------


@pytest.fixture
def chain(tmp_path):
    """A -> B -> C; D <-> E; F calls itself; three callers of T; two symbols named C."""
    root = str(tmp_path)
    write_index(root, ["x.py", "y.py"], [
        sym("A", line=1), sym("B", "method", line=5), sym("C", line=9),           # 0 1 2
        sym("D", line=12), sym("E", line=14), sym("F", line=16),                  # 3 4 5
        sym("T", line=20), sym("t1", line=21), sym("t2", line=22), sym("t3", line=23),  # 6..9
        sym("C", file_id=1, line=1), sym("G", file_id=1, line=3), sym("H", file_id=1, line=5),  # 10 11 12
    ], calls=[(0, 1), (1, 2), (3, 4), (4, 3), (5, 5), (7, 6), (8, 6), (9, 6), (11, 10), (12, 11), (12, 1),
              (11, 10)])
    return root


def test_transitive_callers_breadth_first_with_paths(chain):
    found = tarvelline.get_transitive_callers(chain, "C")
    assert [(f["name"], f["depth"], f["call_path"]) for f in found] == [
        ("B", 1, ["B", "C"]), ("G", 1, ["G", "C"]), ("A", 2, ["A", "B", "C"]), ("H", 2, ["H", "B", "C"])]
    assert list(found[0]) == ["name", "kind", "file", "line", "depth", "call_path"]
    assert found[0]["kind"] == "method" and found[0]["file"] == "x.py" and found[0]["line"] == 5
    assert [f["name"] for f in tarvelline.get_transitive_callers(chain, "C", max_depth=1)] == ["B", "G"]
    assert tarvelline.get_transitive_callers(chain, "A") == []


def test_transitive_callers_cycles_and_limits(chain, tmp_path):
    assert [f["name"] for f in tarvelline.get_transitive_callers(chain, "D")] == ["E"]
    assert tarvelline.get_transitive_callers(chain, "F") == []
    assert [f["name"] for f in tarvelline.get_transitive_callers(chain, "T", max_results=1)] == ["t1", "t2", "t3"]
    assert tarvelline.get_transitive_callers(chain, "T", max_results=0) == []
    assert tarvelline.get_transitive_callers(str(tmp_path / "nowhere"), "T", max_depth=0) == []


# ---- call sites with context ------------------------------------------------------------------


def test_call_sites_with_excerpts(tmp_path):
    root = str(tmp_path)
    lines = ["    pass"] * 25
    lines[9] = "def run(x):"
    lines[12] = "    x = load()"
    lines[13] = "    result = validate(x)"
    lines[21] = "def validate(v):"
    write_source(root, "src/app.py", "\r\n".join(lines) + "\r\n")
    big = ["x = 1"] * 10005
    big[9999] = "    validate (big)"
    write_source(root, "big.py", "\n".join(big))
    write_index(root, ["src/app.py", "big.py", "gone.py"], [
        sym("run", file_id=0, line=10, end_line=20),        # 0
        sym("validate", file_id=0, line=22, end_line=25),   # 1
        sym("defines", file_id=0, line=22, end_line=22),    # 2: only the definition line
        sym("bulk", file_id=1, line=9990, end_line=10004),  # 3
        sym("lost", file_id=2, line=4, end_line=6),         # 4
    ], calls=[(0, 1), (0, 1), (2, 1), (3, 1), (4, 1)])

    sites = tarvelline.get_call_sites_with_context(root, "validate")
    assert len(sites) == 4
    assert sites[0] == {
        "caller": "run", "callee": "validate", "file": "src/app.py", "line": 14, "column": 13, "caller_id": 0,
        "callee_id": 1,
        "context": "   11 |     pass\n   12 |     pass\n   13 |     x = load()\n>  14 |     result = validate(x)\n"
                   "   15 |     pass\n   16 |     pass\n   17 |     pass",
        "context_start_line": 11, "context_end_line": 17}
    assert sites[1]["line"] == 22 and "column" not in sites[1]
    assert sites[1]["context"].splitlines()[3] == ">  22 | def validate(v):"
    assert sites[2]["line"] == 10000 and sites[2]["column"] == 4
    assert sites[2]["context"].splitlines()[2:5] == [" 9999 | x = 1", ">10000 |     validate (big)", " 10001 | x = 1"]
    assert list(sites[3]) == ["caller", "callee", "file", "line", "caller_id", "callee_id"]
    assert sites[3]["line"] == 4

    clamped = tarvelline.get_call_sites_with_context(root, "validate", lines_before=20, lines_after=2 ** 64 - 1)
    assert clamped[0]["context_start_line"] == 1 and clamped[0]["context_end_line"] == 25
    assert clamped[2]["context_end_line"] == 10005
    tight = tarvelline.get_call_sites_with_context(root, "validate", 0, 0)
    assert tight[0]["context"] == ">  14 |     result = validate(x)"
    assert tarvelline.get_call_sites_with_context(root, "nothing") == []


CUT = "[\u2026]"  # stands where a very long line was cut
MARGIN = 500


def test_call_sites_cut_very_long_lines_around_the_call(tmp_path):
    # 1,000 callers on one minified line: each excerpt keeps the call and 500 bytes on each side
    # of it, and of the long line after it only its start, not the whole line once per caller.
    root = str(tmp_path)
    count = 1000
    pad = "var pad='" + "é" * 400 + "'; "  # two-byte characters: the margin ends inside one
    calls = pad + "".join(f"function c{i}(a){{return target(a)}}" for i in range(count))
    after = "var tail='" + "x" * 3000 + "';"
    write_source(root, "min.js", "function target(x){return x}\n" + calls + "\n" + after + "\n")
    write_index(root, ["min.js"], [sym("target", line=1)] + [sym(f"c{i}", line=2) for i in range(count)],
                calls=[(1 + i, 0) for i in range(count)])
    sites = tarvelline.get_call_sites_with_context(root, "target")
    assert len(sites) == count
    # Every caller shares the line, so the first call on it is the one found.
    column = len(calls[:calls.index("target(")].encode())
    assert all(s["line"] == 2 and s["column"] == column for s in sites)
    raw = calls.encode()
    kept = raw[column - MARGIN - 1:column + len("target") + MARGIN].decode()  # widened to a whole "é"
    assert sites[0]["context"] == ("    1 | function target(x){return x}\n>   2 | " + CUT + kept + CUT + "\n    3 | "
                                   + after[:MARGIN] + CUT)
    assert all(s["context"] == sites[0]["context"] for s in sites)
    assert (sites[0]["context_start_line"], sites[0]["context_end_line"]) == (1, 3)


@pytest.mark.parametrize("extra, has_excerpt", [(0, True), (1, False)])
def test_call_sites_leave_out_a_file_above_the_index_file_size_limit(tmp_path, extra, has_excerpt):
    # A caller's file grown past the 10 MiB a build takes (sparse, so the test stays fast) gives its
    # sites no excerpt; the query goes on with the other files.
    root = str(tmp_path)
    big = write_source(root, "big.py", "def big():\n    validate(1)\n")
    os.truncate(big, 10 * 1024 * 1024 + extra)
    write_source(root, "small.py", "def small():\n    validate(2)\n")
    write_index(root, ["big.py", "small.py", "v.py"],
                [sym("big", line=1, end_line=2), sym("small", file_id=1, line=1, end_line=2),
                 sym("validate", file_id=2, line=1)], calls=[(0, 2), (1, 2)])
    big_site, small_site = tarvelline.get_call_sites_with_context(root, "validate")
    assert small_site["context"] == "    1 | def small():\n>   2 |     validate(2)"
    if has_excerpt:
        assert big_site["line"] == 2 and big_site["column"] == 4
        assert big_site["context"].startswith("    1 | def big():\n>   2 |     validate(1)\n    3 | \0")
    else:
        assert big_site == {"caller": "big", "callee": "validate", "file": "big.py", "line": 1, "caller_id": 0,
                            "callee_id": 2}


@pytest.mark.parametrize("line,column", [
    ("    validate(x)", 4),
    ("    validate   (x)", 4),
    ("    x.validate(y)", 6),
    ("    revalidate(x)", None),
    ("    validate.x()", None),
    ("    undef validate(x)", None),
    ("    fn validate(x) { validate(x) }", 21),
])
def test_call_site_column_search(tmp_path, line, column):
    root = str(tmp_path)
    write_source(root, "m.rs", "fn caller() {\n" + line + "\n}\n")
    write_index(root, ["m.rs"], [sym("caller", line=1, end_line=3), sym("validate", line=9)], calls=[(0, 1)])
    site = tarvelline.get_call_sites_with_context(root, "validate")[0]
    assert site.get("column") == column
    assert site["line"] == (2 if column is not None else 1)


def test_crafted_index_reads_nothing_outside_the_root(tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    secret = outside / "secret.py"
    secret.write_text("def leak():\n    validate()\n")
    root = tmp_path / "repo"
    root.mkdir()
    (root / "<unknown>").write_text("    validate()\n")
    os.symlink(str(secret), str(root / "link.py"))
    os.symlink(str(outside), str(root / "dir"))
    paths = ["../outside/secret.py", str(secret), "link.py", "dir/secret.py", "sub/../../outside/secret.py"]
    symbols = [sym("validate", file_id=len(paths), line=1)]
    symbols += [sym("leak%d" % i, file_id=i, line=1, end_line=2) for i in range(len(paths))]
    symbols.append(sym("stray", file_id=99, line=1, end_line=2))  # a file id past the list: "<unknown>"
    write_index(str(root), paths + ["v.py"], sorted(symbols, key=lambda s: s["file_id"]),
                calls=[(i, len(paths)) for i in range(len(paths))] + [(len(paths) + 1, len(paths))])
    sites = tarvelline.get_call_sites_with_context(str(root), "validate")
    assert [s["file"] for s in sites] == paths + ["<unknown>"]
    for site in sites:
        assert "context" not in site and "column" not in site and site["line"] == 1


# ---- on an index made by build_index ------------------------------------------------------------

BUILT_A = """def validate(x):
    return x > 0


def load():
    return 1


def run(x):
    x = load()
    result = validate(x)
    return result
"""

BUILT_MAIN = """from src.a import run, validate


def main():
    run(1)
    if validate(2):
        print("ok")


def run(n):
    return main()
"""


@pytest.fixture
def built(tmp_path):
    root = str(tmp_path)
    write_source(root, "src/a.py", BUILT_A)
    write_source(root, "src/b/main.py", BUILT_MAIN)
    assert tarvelline.build_index(root)["symbol_count"] > 0
    return root


def test_built_index_answers_every_query(built):
    runs = tarvelline.find_symbol(built, "run")
    assert [(r["file"], r["line"], r["end_line"], r["kind"]) for r in runs] == [
        ("src/a.py", 9, 12, "function"), ("src/b/main.py", 10, 11, "function")]
    assert runs[0]["signature"] == "def run(x):"

    callers = tarvelline.get_callers(built, "validate")
    assert [(c["name"], c["file"]) for c in callers] == [("main", "src/b/main.py"), ("run", "src/a.py")]
    assert names(tarvelline.get_callees(built, "main")) == ["run", "validate"]
    assert [(r["symbol"]["name"], r["kind"]) for r in tarvelline.get_references(built, "validate")] == [
        ("main", "call"), ("run", "call")]
    assert names(tarvelline.find_symbol_filtered(built, "run", exclude_kinds=["FUNCTION"])) == []
    imports = tarvelline.find_symbol_filtered(built, "from src.a import run, validate", kinds=["import"])
    assert [i["kind"] for i in imports] == ["import"]

    graph = tarvelline.get_call_graph(built)
    assert graph["stats"]["total_symbols"] == len(graph["nodes"])
    assert graph["stats"]["total_calls"] == len(graph["edges"]) > 0

    sites = tarvelline.get_call_sites_with_context(built, "validate", lines_before=1, lines_after=1)
    assert [(s["caller"], s["file"], s["line"], s["column"]) for s in sites] == [
        ("main", "src/b/main.py", 6, 7), ("run", "src/a.py", 11, 13)]
    assert sites[1]["context"] == "   10 |     x = load()\n>  11 |     result = validate(x)\n   12 |     return result"

    found = tarvelline.get_transitive_callers(built, "validate", max_depth=2)
    assert [(f["name"], f["file"], f["depth"], f["call_path"]) for f in found] == [
        ("main", "src/b/main.py", 1, ["main", "validate"]), ("run", "src/a.py", 1, ["run", "validate"]),
        ("run", "src/b/main.py", 2, ["run", "main", "validate"])]


BUILT_CLASS = """class Store:
    def load(self):
        return self.fetch()

    @cached
    def fetch(self):
        return read_disk()

    def save(self):
        return write_disk()


def read_disk():
    return 1
"""


def test_built_index_python_methods_are_their_own_callers(tmp_path):
    root = str(tmp_path)
    write_source(root, "store.py", BUILT_CLASS)
    tarvelline.build_index(root)
    # Only the method that calls is a caller, with its own lines; the other methods of the class are not.
    callers = tarvelline.get_callers(root, "read_disk")
    assert [(c["name"], c["kind"], c["line"], c["end_line"], c["signature"]) for c in callers] == [
        ("fetch", "method", 6, 7, "def fetch(self):")]
    assert names(tarvelline.get_callers(root, "fetch")) == ["load"]
    assert names(tarvelline.get_callees(root, "save")) == []
    # One symbol per method: no function twin beside it.
    for name in ("load", "fetch", "save"):
        assert [s["kind"] for s in tarvelline.find_symbol(root, name)] == ["method"]


# Functions that JavaScript holds in members and prototypes, and Java constructors, are symbols of
# their own: they can be found, and the calls inside them have a caller.
BUILT_JS = """function mount(fn) { return fn; }

app.use = function use(fn) {
  return mount(fn);
};

Layer.prototype.handle = function handle_request(req) {
  mount(req);
};
"""

BUILT_JAVA = """class Box {
    Box(int w) {
        resize(w);
    }

    void resize(int w) {}
}
"""


def test_built_index_knows_assigned_functions_and_constructors(tmp_path):
    root = str(tmp_path)
    write_source(root, "lib/app.js", BUILT_JS)
    write_source(root, "src/Box.java", BUILT_JAVA)
    tarvelline.build_index(root)
    assert [(r["kind"], r["line"], r["end_line"]) for r in tarvelline.find_symbol(root, "use")] == [("function", 3, 5)]
    assert tarvelline.find_symbol(root, "handle_request") == []  # the member names it
    assert [(c["name"], c["kind"]) for c in tarvelline.get_callers(root, "mount")] == [
        ("use", "function"), ("handle", "method")]
    assert [(c["name"], c["kind"], c["line"]) for c in tarvelline.get_callers(root, "resize")] == [("Box", "method", 2)]


def test_call_sites_read_aliases_beside_a_damaged_symbol_range(tmp_path):
    # The caller's file claims symbols past the end of the list: the search for
    # the name its import binds the callee to passes them over.
    root = str(tmp_path)
    write_source(root, "utils.py", "def is_prepared(req):\n    return True\n")
    app = "from .utils import is_prepared as _is_prepared\n\n\ndef prepare(req):\n    return _is_prepared(req)\n"
    write_source(root, "app.py", app)
    write_index(root, ["utils.py", "app.py"],
                [sym("is_prepared", file_id=0, line=1, end_line=2), sym("prepare", file_id=1, line=4, end_line=5)],
                calls=[(1, 0)], imports={1: [(".utils", ["is_prepared"], 1)]}, ranges={1: (1, 2 ** 32 - 1)})
    [site] = tarvelline.get_call_sites_with_context(root, "is_prepared", 0, 0)
    assert (site["line"], site["column"]) == (5, app.split("\n")[4].index("_is_prepared"))

"""A macro call with no semicolon before an `if` block (`GET_NUMERIC_TYPE(prev)` then
`if (prev != ll) {`) makes the C grammar read a function named `if`. Such a definition is a
misparse: no symbol, no call target, no entry of the map, and the calls in its block are the
calls of the function around it, at their own lines."""
import pytest

import tarvelline
from index_query_fixtures import write_source

CONFIG = """#define GET_NUMERIC_TYPE(val) long long val = 0;

static int setNumericType(int config, long long ll) {
    return config + (int)ll;
}

static int numericConfigSet(int config, long long ll) {
    GET_NUMERIC_TYPE(prev)
    if (prev != ll) {
        return setNumericType(config, ll);
    }
    return 0;
}
"""

# Two macro calls with no semicolon make the grammar read the `if` statement after them as a call
# of `if`, which reached the misparsed function of the other file.
STATS = """static void print_stats(int mutex) {
\tGET_AND_EMIT(metadata)
\tGET_AND_EMIT(tcache)
\tif (mutex) {
\t\temit(mutex);
\t}
}
"""


@pytest.fixture(scope="module")
def repo(tmp_path_factory):
    root = str(tmp_path_factory.mktemp("keywords"))
    write_source(root, "config.c", CONFIG)
    write_source(root, "stats.c", STATS)
    tarvelline.build_index(root)
    return root


def names(symbols):
    return sorted(s["name"] for s in symbols)


def sites(found):
    return [(s["caller"], s["file"], s["line"]) for s in found]


# (what, query, expected)
QUERIES = [
    ("no symbol", lambda r: names(tarvelline.find_symbol(r, "if")), []),
    ("no node of the graph", lambda r: "if" in names(tarvelline.get_call_graph(r)["nodes"]), False),
    ("no entry of the map", lambda r: "if" in names(tarvelline.Tarvelline(r).map(map_budget=4096)["key_symbols"]),
     False),
    ("the enclosing function calls",
     lambda r: names(tarvelline.get_callers(r, "setNumericType")), ["numericConfigSet"]),
    ("at the call's own line",
     lambda r: sites(tarvelline.get_call_sites_with_context(r, "setNumericType")),
     [("numericConfigSet", "config.c", 10)]),
    ("an if statement of another file calls nothing",
     lambda r: names(tarvelline.get_callees(r, "print_stats")), []),
    ("and is no call site", lambda r: sites(tarvelline.get_call_sites_with_context(r, "if")), []),
]


@pytest.mark.parametrize("query, expected", [q[1:] for q in QUERIES], ids=[q[0] for q in QUERIES])
def test_a_keyword_read_as_a_function_name_is_no_definition(repo, query, expected):
    assert query(repo) == expected

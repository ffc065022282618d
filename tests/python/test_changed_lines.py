"""Changed symbols are those that hold a changed line: a symbol that only meets
the context lines git writes around a change is not changed, and lines that were
only removed change the symbol around the place they were taken from."""
import pytest

import tarvelline
from index_query_fixtures import write_source
from test_git_repo import fixed_git_environment, git  # noqa: F401 (the autouse fixture: git deaf to the machine)


RUST_V1 = """fn first() -> u32 {
    1
}

fn second() -> u32 {
    let a = 2;
    let b = 3;
    a + b
}

fn third() -> u32 {
    3
}

fn fourth() -> u32 {
    4
}
"""

PY_V1 = """def first():
    return 1


def second():
    a = 2
    b = 3
    return a + b


def third():
    return 3
"""

GO_V1 = """package m

func One() int {
\treturn 1
}
func Two() int {
\tx := 2
\ty := 3
\treturn x + y
}
func Three() int {
\treturn 3
}
"""

CASES = [
    # (id, path, old text, new text, changed symbols, diff context's changed symbols)
    ("a changed line whose context reaches both neighbours", "src/lib.rs", RUST_V1,
     RUST_V1.replace("    let b = 3;", "    let b = 30;"), ["second"], ["second"]),
    ("a line removed inside a function", "src/lib.rs", RUST_V1,
     RUST_V1.replace("    let b = 3;\n", ""), ["second"], ["second"]),
    ("a whole function removed between two", "src/lib.rs", RUST_V1,
     RUST_V1.replace("fn third() -> u32 {\n    3\n}\n\n", ""), [], []),
    ("a function added between two", "src/lib.rs", RUST_V1,
     RUST_V1.replace("}\n\nfn third", "}\n\nfn added() {}\n\nfn third"), ["added"], ["added"]),
    ("the first line of a function removed", "src/lib.rs", RUST_V1,
     RUST_V1.replace("    let a = 2;\n", ""), ["second"], ["second"]),
    ("a Python statement changed", "app.py", PY_V1, PY_V1.replace("b = 3", "b = 4"), ["second"], ["second"]),
    ("Go functions without blank lines", "m.go", GO_V1, GO_V1.replace("y := 3", "y := 4"), ["Two"], ["Two"]),
    ("two separate changes", "m.go", GO_V1,
     GO_V1.replace("return 1", "return 10").replace("return 3", "return 30"), ["One", "Three"], ["One", "Three"]),
]


@pytest.mark.parametrize("path, old, new, changed, context", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_symbols_of_changed_lines(tmp_path, path, old, new, changed, context):
    root = tmp_path / "repo"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    write_source(root, path, old)
    git(root, "add", ".")
    git(root, "commit", "-qm", "one")
    write_source(root, path, new)
    git(root, "commit", "-qam", "two")
    tarvelline.build_index(str(root))

    got = tarvelline.get_changed_symbols_filtered(str(root), "HEAD~1", "HEAD")
    assert [s["name"] for s in got] == changed
    assert all(s["change_type"] == "modified" for s in got)
    diff = tarvelline.get_diff_context(str(root), "HEAD~1", "HEAD", depth=1)
    assert [s["name"] for s in diff["context_symbols"] if s["file"] == path] == context

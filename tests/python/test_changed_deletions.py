"""Lines that were only removed count for the symbol that held them. The index
knows only the new side, where lines removed at a symbol's edge (the end of a
Python function, the head of a function, a whole function between two) leave no
trace of their symbol; there the old side is read, in one git run, and only
there."""
import os
import shutil
import stat

import pytest

import tarvelline
from index_query_fixtures import write_source
from test_git_repo import fixed_git_environment, git  # noqa: F401 (the autouse fixture: git deaf to the machine)

WHOLE_FILE_CONTEXT = "--unified=2147483647"


@pytest.fixture
def git_runs(tmp_path, monkeypatch):
    """The argument lists of the git runs the library starts, one per line of a log."""
    real = shutil.which("git")
    wrappers = tmp_path / "wrappers"
    wrappers.mkdir()
    log = tmp_path / "git.log"
    wrapper = wrappers / "git"
    wrapper.write_text(f'#!/bin/sh\necho "$*" >> "{log}"\nexec "{real}" "$@"\n')
    wrapper.chmod(wrapper.stat().st_mode | stat.S_IXUSR)
    monkeypatch.setenv("PATH", f"{wrappers}{os.pathsep}{os.environ['PATH']}")

    def runs():
        return log.read_text().splitlines() if log.exists() else []
    return runs


PY = """class Box:
    def open(self):
        a = 1
        b = 2
        return a + b

    def close(self):
        return 0


def first():
    a = 1
    b = 2
    return a + b


def second():
    return 2


def third():
    return 3
"""

RUST = """fn first() -> u32 {
    let a = 1;
    let b = 2;
    a + b
}

/// Second.
#[inline]
fn second() -> u32 {
    2
}

fn third() -> u32 {
    3
}
"""

C = """int first(void) {
    int a = 1;
    int b = 2;
    return a + b;
}

static
int
second(void)
{
    return 2;
}
"""

GO = """package m

func First() int {
\ta := 1
\tb := 2
\treturn a + b
}

func Second() int {
\treturn 2
}
"""

JS = """function first() {
  const a = 1;
  const b = 2;
  return a + b;
}

function second() {
  return 2;
}
"""


def drop(text, lines):
    assert lines in text
    return text.replace(lines, "", 1)


# (id, path, old text, new text, changed symbols, diff context's changed symbols, old side read)
CASES = [
    ("the last lines of a Python function", "app.py", PY, drop(PY, "    b = 2\n    return a + b\n"),
     ["first"], ["first"], True),
    ("the last lines of a Python method before another", "app.py", PY, drop(PY, "        b = 2\n        return a + b\n"),
     ["Box", "open"], ["open"], True),
    # A decorator is not within its function's span: the class held it.
    ("a decorator before a Python method", "app.py", PY.replace("    def close", "    @staticmethod\n    def close"),
     PY, ["Box"], ["Box"], True),
    ("a whole Python function between two", "app.py", PY, drop(PY, "def second():\n    return 2\n\n\n"), [], [], True),
    ("a whole Python method between two", "app.py",
     PY.replace("    def close", "    def middle(self):\n        return 1\n\n    def close"), PY, ["Box"], ["Box"], True),
    ("lines strictly inside a Python function", "app.py", PY, drop(PY, "    a = 1\n    b = 2\n"),
     ["first"], ["first"], False),
    ("the last statements before a closing brace (Rust)", "src/lib.rs", RUST, drop(RUST, "    let b = 2;\n    a + b\n"),
     ["first"], ["first"], False),
    ("the last statements before a closing brace (C)", "m.c", C, drop(C, "    int b = 2;\n    return a + b;\n"),
     ["first"], ["first"], False),
    ("the last statements before a closing brace (Go)", "m.go", GO, drop(GO, "\tb := 2\n\treturn a + b\n"),
     ["First"], ["First"], False),
    ("the last statements before a closing brace (JS)", "m.js", JS, drop(JS, "  const b = 2;\n  return a + b;\n"),
     ["first"], ["first"], False),
    ("the first line of a C function", "m.c", C, drop(C, "static\n"), ["second"], ["second"], True),
    ("a whole Rust function between two", "src/lib.rs", RUST,
     drop(RUST, "/// Second.\n#[inline]\nfn second() -> u32 {\n    2\n}\n\n"), [], [], True),
]


@pytest.mark.parametrize("path, old, new, changed, context, read", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_removed_lines_count_for_their_symbol(tmp_path, git_runs, path, old, new, changed, context, read):
    root = tmp_path / "repo"
    root.mkdir()
    commit_change(root, path, old, new)

    before = len(git_runs())
    got = tarvelline.get_changed_symbols_filtered(str(root), "HEAD~1", "HEAD")
    assert [s["name"] for s in got] == changed
    assert all(s["change_type"] == "modified" and s["file"] == path for s in got)
    assert len(old_side_reads(git_runs()[before:])) == (1 if read else 0)

    diff = tarvelline.get_diff_context(str(root), "HEAD~1", "HEAD", depth=1)
    assert [s["name"] for s in diff["context_symbols"]] == context
    # The diff context lists the innermost of the symbols get_changed_symbols_filtered lists.
    assert set(context) <= set(changed)


def commit_change(root, path, old, new, new_path=None):
    git(root, "init", "-q", "-b", "main")
    write_source(root, path, old)
    git(root, "add", ".")
    git(root, "commit", "-qm", "one")
    if new_path:
        os.makedirs(os.path.dirname(os.path.join(root, new_path)), exist_ok=True)
        git(root, "mv", path, new_path)
        path = new_path
    write_source(root, path, new)
    git(root, "add", "-A")
    git(root, "commit", "-qm", "two")
    tarvelline.build_index(str(root))


def old_side_reads(runs):
    return [r for r in runs if WHOLE_FILE_CONTEXT in r]
def test_added_and_deleted_files_read_no_old_side(tmp_path, git_runs):
    root = tmp_path / "repo"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    write_source(root, "gone.py", PY)
    git(root, "add", ".")
    git(root, "commit", "-qm", "one")
    tarvelline.build_index(str(root))  # holds gone.py
    git(root, "rm", "-q", "gone.py")
    write_source(root, "fresh.py", "def fresh():\n    return 0\n")
    git(root, "add", ".")
    git(root, "commit", "-qm", "two")

    before = len(git_runs())
    got = tarvelline.get_changed_symbols_filtered(str(root), "HEAD~1", "HEAD")
    assert {(s["file"], s["change_type"]) for s in got} == {("gone.py", "deleted")}
    assert len(got) == 6
    tarvelline.build_index(str(root), force=True)
    got = tarvelline.get_changed_symbols_filtered(str(root), "HEAD~1", "HEAD")
    assert [(s["name"], s["file"], s["change_type"]) for s in got] == [("fresh", "fresh.py", "added")]
    tarvelline.get_diff_context(str(root), "HEAD~1", "HEAD", depth=1)
    assert old_side_reads(git_runs()[before:]) == []


def test_renamed_file_reads_its_old_path(tmp_path, git_runs):
    root = tmp_path / "repo"
    root.mkdir()
    commit_change(root, "app.py", PY, drop(PY, "    b = 2\n    return a + b\n"), new_path="lib/app.py")

    before = len(git_runs())
    got = tarvelline.get_changed_symbols_filtered(str(root), "HEAD~1", "HEAD")
    assert [(s["name"], s["file"], s["change_type"]) for s in got] == [("first", "lib/app.py", "modified")]
    diff = tarvelline.get_diff_context(str(root), "HEAD~1", "HEAD", depth=1)
    assert [(s["name"], s["file"]) for s in diff["context_symbols"]] == [("first", "lib/app.py")]
    reads = old_side_reads(git_runs()[before:])
    assert len(reads) == 2 and all("app.py lib/app.py" in r or "lib/app.py app.py" in r for r in reads)


def test_one_old_side_read_for_all_files_and_the_working_tree(tmp_path, git_runs):
    root = tmp_path / "repo"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    write_source(root, "app.py", PY)
    write_source(root, "m.c", C)
    git(root, "add", ".")
    git(root, "commit", "-qm", "one")
    write_source(root, "app.py", drop(PY, "    b = 2\n    return a + b\n"))
    write_source(root, "m.c", drop(C, "static\n"))
    tarvelline.build_index(str(root))

    # The working tree against HEAD: its old side is HEAD's.
    before = len(git_runs())
    diff = tarvelline.get_diff_context(str(root), "", "", depth=1)
    assert sorted((s["file"], s["name"]) for s in diff["context_symbols"]) == [("app.py", "first"), ("m.c", "second")]
    assert len(old_side_reads(git_runs()[before:])) == 1

    git(root, "commit", "-qam", "two")
    before = len(git_runs())
    got = tarvelline.get_changed_symbols_filtered(str(root), "HEAD~1", "HEAD")
    assert sorted((s["file"], s["name"]) for s in got) == [("app.py", "first"), ("m.c", "second")]
    assert len(old_side_reads(git_runs()[before:])) == 1

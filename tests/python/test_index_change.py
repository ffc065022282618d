"""analyze_impact, get_diff_context and get_changed_symbols_filtered on real git
repositories, with indexes built by build_index or written by hand."""
import time

import pytest

import tarvelline
from tarvelline import TarvellineError
from index_query_fixtures import sym, write_index, write_source
from test_git_repo import fixed_git_environment, git  # noqa: F401 (the autouse fixture: git deaf to the machine)

DIFF_CONTEXT_KEYS = ["changed_files", "context_symbols", "related_tests", "total_tokens"]
IMPACT_KEYS = ["changed_files", "dependent_files", "test_files", "affected_symbols", "impact_level", "summary"]
CHANGED_KEYS = ["id", "name", "kind", "file", "line", "end_line", "signature", "visibility", "change_type"]

CORE_V1 = "def base(x):\n    return x\n\n\ndef other():\n    return 2\n"
CORE_V2 = "def base(x):\n    return x + 1\n\n\ndef other():\n    return 2\n"
MID = "from core import base\n\n\ndef middle():\n    return base(1)\n"
TEST = "from core import base\n\n\ndef test_base():\n    assert base(1) == 1\n"


@pytest.fixture
def repo(tmp_path):
    """Two commits, v1 and v2: v2 changes the body of base() in src/core.py."""
    root = tmp_path / "repo"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    write_source(root, "src/core.py", CORE_V1)
    write_source(root, "src/mid.py", MID)
    write_source(root, "tests/test_core.py", TEST)
    git(root, "add", ".")
    git(root, "commit", "-qm", "one")
    git(root, "tag", "v1")
    write_source(root, "src/core.py", CORE_V2)
    git(root, "commit", "-qam", "two")
    git(root, "tag", "v2")
    return root


@pytest.fixture
def indexed(repo):
    tarvelline.build_index(str(repo), include_tests=True)
    return repo


# --- get_diff_context ----------------------------------------------------------------------

def test_head_against_head_is_empty(indexed):
    got = tarvelline.get_diff_context(str(indexed))
    assert list(got) == DIFF_CONTEXT_KEYS
    assert got == {"changed_files": [], "context_symbols": [], "related_tests": [], "total_tokens": 0}


def test_between_revisions_with_symbols_tests_and_diff(indexed):
    got = tarvelline.get_diff_context(str(indexed), "v1", "v2", include_diff=True)
    assert list(got) == DIFF_CONTEXT_KEYS
    [changed] = got["changed_files"]
    assert list(changed) == ["path", "change_type", "additions", "deletions", "diff"]
    assert changed["path"] == "src/core.py" and changed["change_type"] == "Modified"
    assert (changed["additions"], changed["deletions"]) == (1, 1)
    assert changed["diff"] == ("diff --git a/src/core.py b/src/core.py\n--- a/src/core.py\n+++ b/src/core.py\n"
                               "@@ -1,5 +1,5 @@\n def base(x):\n-    return x\n+    return x + 1\n \n \n"
                               " def other():\n")
    # The context line "def base(x):" makes the text a declaration text: every
    # changed symbol is a signature change, and its callers may break.
    assert [(s["name"], s["file"], s["line"], s["reason"]) for s in got["context_symbols"]] == [
        ("base", "src/core.py", 1, "signature changed (4 callers)"),
        ("middle", "src/mid.py", 4, "calls changed symbol (may break)"),
        ("test_base", "tests/test_core.py", 4, "calls changed symbol (may break)"),
    ]
    assert got["context_symbols"][0] == {"name": "base", "kind": "function", "file": "src/core.py", "line": 1,
                                         "reason": "signature changed (4 callers)", "signature": "def base(x):"}
    assert got["related_tests"] == ["tests/test_core.py"]
    assert got["total_tokens"] == tarvelline.count_tokens(changed["diff"], "claude")
    plain = tarvelline.get_diff_context(str(indexed), "v1", "v2")
    assert "diff" not in plain["changed_files"][0] and plain["total_tokens"] == 0


def test_one_empty_revision_stands_for_head(indexed):
    a = tarvelline.get_diff_context(str(indexed), "v1", "")
    b = tarvelline.get_diff_context(str(indexed), "v1", "HEAD")
    assert a == b and len(a["changed_files"]) == 1
    assert tarvelline.get_diff_context(str(indexed), "", "v1")["changed_files"][0]["path"] == "src/core.py"


def test_working_tree_lists_untracked_files_as_added(indexed):
    write_source(indexed, "src/core.py", CORE_V1)
    write_source(indexed, "src/fresh.py", "def fresh():\n    pass\n")
    got = tarvelline.get_diff_context(str(indexed), "", "", include_diff=True)
    files = {f["path"]: f for f in got["changed_files"]}
    assert files["src/fresh.py"] == {"path": "src/fresh.py", "change_type": "Added", "additions": 0,
                                     "deletions": 0}
    assert files["src/core.py"]["change_type"] == "Modified"
    assert (files["src/core.py"]["additions"], files["src/core.py"]["deletions"]) == (0, 0)
    assert "diff" in files["src/core.py"]
    assert got["total_tokens"] == tarvelline.count_tokens(files["src/core.py"]["diff"], "claude")


@pytest.mark.parametrize("state", ["untracked", "untracked, every file listed", "committed"])
def test_working_tree_leaves_the_state_directory_and_the_embedding_manifest_out(indexed, state):
    if state == "untracked, every file listed":
        git(indexed, "config", "status.showUntrackedFiles", "all")
    if state == "committed":
        tarvelline.embed(str(indexed))
        git(indexed, "add", "-f", ".tarvelline", ".tarvelline-embed.bin")
        git(indexed, "commit", "-qm", "state")
    write_source(indexed, "src/core.py", CORE_V1)
    write_source(indexed, "src/fresh.py", "def fresh():\n    pass\n")
    # Only the manifest at the root is the library's.
    write_source(indexed, "src/.tarvelline-embed.bin", "x")
    tarvelline.build_index(str(indexed), force=True, include_tests=True)  # rewrites every state file
    tarvelline.embed(str(indexed))  # and the manifest
    got = tarvelline.get_diff_context(str(indexed), "", "", include_diff=True)
    assert sorted(f["path"] for f in got["changed_files"]) == [
        "src/.tarvelline-embed.bin", "src/core.py", "src/fresh.py"]
    assert got["total_tokens"] == tarvelline.count_tokens(
        next(f["diff"] for f in got["changed_files"] if f["path"] == "src/core.py"), "claude")


def test_without_an_index_the_diff_still_comes(repo):
    got = tarvelline.get_diff_context(str(repo), "v1", "v2", include_diff=True)
    assert got["context_symbols"] == [] and got["related_tests"] == []
    assert len(got["changed_files"]) == 1 and got["total_tokens"] > 0


def test_a_file_the_index_does_not_know(indexed):
    write_source(indexed, "src/late.py", "def late():\n    pass\n")
    write_source(indexed, "tests/test_late.py", "def test_late():\n    pass\n")
    git(indexed, "add", "src", "tests")
    git(indexed, "commit", "-qm", "three")
    got = tarvelline.get_diff_context(str(indexed), "v2", "HEAD")
    assert [f["path"] for f in got["changed_files"]] == ["src/late.py", "tests/test_late.py"]
    assert got["context_symbols"] == [] and got["related_tests"] == []


# Names git quotes in its diff headers: non-ASCII (core.quotePath), a tab, a double quote.
QUOTED_NAMES = ["src/caf\u00e9.py", "src/tab\tname.py", 'src/qu"ote.py', "src/sp ace \u00fc.py"]


@pytest.mark.parametrize("name", QUOTED_NAMES)
def test_a_file_whose_name_git_quotes_gets_its_diff_and_changed_symbols(repo, name):
    write_source(repo, name, CORE_V1)
    git(repo, "add", "src")
    git(repo, "commit", "-qm", "three")
    git(repo, "tag", "v3")
    tarvelline.build_index(str(repo), include_tests=True)
    write_source(repo, name, CORE_V2)
    git(repo, "commit", "-qam", "four")

    changed = tarvelline.get_changed_symbols_filtered(str(repo), "v3", "HEAD")
    # The hunk's context reaches other() too, but only base() has a changed line.
    assert [(s["name"], s["file"], s["change_type"]) for s in changed] == [("base", name, "modified")]
    got = tarvelline.get_diff_context(str(repo), "v3", "HEAD", include_diff=True)
    [entry] = got["changed_files"]
    assert entry["path"] == name
    assert "+    return x + 1\n" in entry["diff"]
    assert [s["name"] for s in got["context_symbols"] if s["file"] == name][:1] == ["base"]

    write_source(repo, name, CORE_V1)  # the working tree against HEAD
    files = tarvelline.get_diff_context(str(repo), "", "", include_diff=True)["changed_files"]
    [entry] = [f for f in files if f["path"] == name]
    assert "-    return x + 1\n" in entry["diff"]


# Repository settings that change how git writes a diff: header prefixes, colour.
DIFF_SETTINGS = [("diff.noprefix", "true"), ("diff.mnemonicPrefix", "true"), ("color.ui", "always"),
                 ("color.diff", "always")]


@pytest.mark.parametrize("key,value", DIFF_SETTINGS, ids=[key for key, _ in DIFF_SETTINGS])
def test_diff_settings_of_the_repository_leave_the_hunks_as_they_are(indexed, key, value):
    git(indexed, "config", key, value)
    changed = tarvelline.get_changed_symbols_filtered(str(indexed), "v1", "v2")
    assert [(s["name"], s["file"]) for s in changed] == [("base", "src/core.py")]
    write_source(indexed, "src/core.py", CORE_V1)  # the working tree against HEAD: i/ and w/ under mnemonicPrefix
    files = tarvelline.get_diff_context(str(indexed), "", "", include_diff=True)["changed_files"]
    [entry] = [f for f in files if f["path"] == "src/core.py"]
    assert entry["diff"].startswith("diff --git a/src/core.py b/src/core.py\n--- a/src/core.py\n"
                                    "+++ b/src/core.py\n@@ -1,5 +1,5 @@\n def base(x):\n-    return x + 1\n")
    assert "\x1b" not in entry["diff"]


@pytest.mark.parametrize("bad", ["--output=written.txt", "-R", "--no-index"])
def test_option_like_revisions_are_refused(indexed, bad):
    for call in (lambda: tarvelline.get_diff_context(str(indexed), bad, "HEAD"),
                 lambda: tarvelline.get_diff_context(str(indexed), "HEAD", bad),
                 lambda: tarvelline.get_changed_symbols_filtered(str(indexed), bad)):
        with pytest.raises(TarvellineError, match="refusing revision"):
            call()
    assert not (indexed / "written.txt").exists()


def test_diff_context_errors_and_arguments(tmp_path, indexed):
    with pytest.raises(TarvellineError) as e:
        tarvelline.get_diff_context(str(tmp_path))
    assert e.value.args == ("Not a git repository",)
    with pytest.raises(TarvellineError, match="^Git command failed: "):
        tarvelline.get_diff_context(str(indexed), "nope", "HEAD")
    with pytest.raises(TypeError, match="include_diff"):
        tarvelline.get_diff_context(str(indexed), include_diff=1)
    with pytest.raises(TypeError, match="exclude"):
        tarvelline.get_diff_context(str(indexed), exclude="*.py")
    with pytest.raises(OverflowError):
        tarvelline.get_diff_context(str(indexed), depth=-1)
    assert tarvelline.get_diff_context(str(indexed), "v1", "v2", 0, 10, False, "gpt-4o", ["x"], ["y"])


def test_a_crafted_span_to_the_last_line_answers_at_once(repo):
    write_index(str(repo), ["src/core.py"], [sym("whole", line=1, end_line=4294967295),
                                             sym("tail", line=4294967000, end_line=4294967295)])
    start = time.monotonic()
    got = tarvelline.get_diff_context(str(repo), "v1", "v2", depth=3)
    assert time.monotonic() - start < 5
    assert [s["name"] for s in got["context_symbols"]] == ["whole"]
    impact = tarvelline.analyze_impact(str(repo), ["src/core.py"])
    assert [s["name"] for s in impact["affected_symbols"]] == ["whole", "tail"]


# --- get_changed_symbols_filtered ------------------------------------------------------------

@pytest.fixture
def hand_indexed(repo):
    """A hand-made index of src/core.py whose spans sit around the hunk of v1..v2
    (new side lines 1 to 5, of which only line 2 changed): Holder starts on the
    changed line and after on the line after it, a context line."""
    write_index(str(repo), ["src/core.py", "src/mid.py"], [
        sym("base", line=1, end_line=2, signature="def base(x)"),
        sym("Holder", kind="class", line=2, end_line=9, visibility="private"),
        sym("after", line=3, end_line=9),
        sym("Alias", kind="type_alias", line=2, end_line=2),
        sym("middle", file_id=1, line=4, end_line=5),
    ])
    return repo


def test_changed_symbols_by_overlap_with_keys(hand_indexed):
    got = tarvelline.get_changed_symbols_filtered(str(hand_indexed), "v1", "v2")
    assert [(s["name"], s["change_type"]) for s in got] == [("base", "modified"), ("Holder", "modified"),
                                                            ("Alias", "modified")]
    assert list(got[0]) == CHANGED_KEYS
    assert got[0] == {"id": 0, "name": "base", "kind": "function", "file": "src/core.py", "line": 1,
                      "end_line": 2, "signature": "def base(x)", "visibility": "public",
                      "change_type": "modified"}
    assert "signature" not in got[1] and got[1]["visibility"] == "private"
    assert got[2]["kind"] == "type"


@pytest.mark.parametrize("kinds, exclude, names", [
    (["Function"], None, ["base"]),
    (["type"], None, ["Alias"]),
    (["type_alias"], None, []),
    ([], None, []),
    (None, [], ["base", "Holder", "Alias"]),
    (None, ["CLASS"], ["base", "Alias"]),
])
def test_changed_symbols_kind_filters(hand_indexed, kinds, exclude, names):
    got = tarvelline.get_changed_symbols_filtered(str(hand_indexed), "v1", "v2", kinds, exclude)
    assert [s["name"] for s in got] == names


def test_changed_symbols_of_added_deleted_and_emptied_files(hand_indexed):
    git(hand_indexed, "rm", "-q", "src/core.py")
    write_source(hand_indexed, "src/mid.py", "")
    git(hand_indexed, "commit", "-qam", "three")
    got = tarvelline.get_changed_symbols_filtered(str(hand_indexed), "v2", "HEAD")
    # The emptied src/mid.py has one hunk without new-side lines: nothing.
    assert [(s["name"], s["change_type"]) for s in got] == [("base", "deleted"), ("Holder", "deleted"),
                                                            ("after", "deleted"), ("Alias", "deleted")]
    back = tarvelline.get_changed_symbols_filtered(str(hand_indexed), "HEAD", "v2")
    assert [s["change_type"] for s in back][:1] == ["added"]


def test_changed_symbols_need_an_index(repo):
    assert (repo / ".tarvelline").exists() is False
    with pytest.raises(TarvellineError) as e:
        tarvelline.get_changed_symbols_filtered(str(repo))
    assert e.value.args == ("Index not found at " + str(repo) + "/.tarvelline/index.bin",)


def test_changed_symbols_defaults_compare_head_with_head(hand_indexed):
    assert tarvelline.get_changed_symbols_filtered(str(hand_indexed)) == []
    assert tarvelline.get_changed_symbols_filtered(str(hand_indexed), "", "") == []


# --- analyze_impact ----------------------------------------------------------------------------

def test_impact_of_a_changed_file(indexed):
    got = tarvelline.analyze_impact(str(indexed), ["src/core.py", "./src/core.py"])
    assert list(got) == IMPACT_KEYS
    assert got["changed_files"] == ["src/core.py", "./src/core.py"]  # the second is unknown to the index
    assert got["dependent_files"] == ["src/mid.py", "tests/test_core.py"]
    assert got["test_files"] == ["tests/test_core.py"]
    # Every line of a given file counts as changed.
    assert got["affected_symbols"] == [
        {"name": "base", "kind": "function", "file": "src/core.py", "line": 1, "impact_type": "directly modified"},
        {"name": "other", "kind": "function", "file": "src/core.py", "line": 5, "impact_type": "directly modified"},
        {"name": "middle", "kind": "function", "file": "src/mid.py", "line": 4,
         "impact_type": "references changed symbol"},
        {"name": "test_base", "kind": "function", "file": "tests/test_core.py", "line": 4,
         "impact_type": "references changed symbol"},
    ]
    assert got["impact_level"] == "low"
    assert got["summary"] == "2 files changed, 2 dependents affected, 4 symbols impacted, 1 tests related"
    assert tarvelline.analyze_impact(str(indexed), ["src/core.py"], depth=1)["dependent_files"] == []


IMPORTING_TREE = {
    # Python: a package below the root, relative and absolute imports.
    "py/src/pkg/__init__.py": "from .core import run\n",
    "py/src/pkg/core.py": "def run():\n    return 1\n",
    "py/src/pkg/sub/__init__.py": "",
    "py/src/pkg/sub/leaf.py": "from .. import core\n",
    "py/scripts/use_core.py": "import pkg.core\n",
    "py/scripts/unrelated.py": "import os, json\n",
    # Rust: crate paths from the crate's src/, braces, super.
    "rs/Cargo.toml": "[package]\nname = \"x\"\n",
    "rs/src/lib.rs": "pub mod io;\npub mod net;\n",
    "rs/src/io/mod.rs": "pub mod read;\npub fn open() {}\n",
    "rs/src/io/read.rs": "pub fn read() {}\n",
    "rs/src/net/mod.rs": "use crate::{io::read::read, io};\n",
    "rs/src/net/tcp.rs": "use super::super::io::open;\n",
    # Go: packages of the go.mod's module, imported in a grouped block.
    "go/go.mod": "module example.com/tool\n",
    "go/util/util.go": "package util\n\nfunc Help() {}\n",
    "go/cmd/main.go": 'package main\n\nimport (\n\t"fmt"\n\t"example.com/tool/util"\n)\n',
    # Java: a class by its package, under a source folder.
    "java/src/main/java/com/acme/Util.java": "package com.acme;\npublic class Util {}\n",
    "java/src/main/java/com/acme/app/App.java": "package com.acme.app;\nimport com.acme.Util;\nclass App {}\n",
    # Forms that name no file path: a re-export, a crate named by its package (a bench of its own
    # package, a member of its workspace), Java static and wildcard imports.
    "ts/src/a.ts": "export const w = 1;\n",
    "ts/src/index.ts": "export { w } from './a'\n",
    "rs/benches/bench.rs": "use x::io::read::read;\n",
    "ws/Cargo.toml": "[workspace]\nmembers = [\"crates/*\"]\n",
    "ws/crates/core-lib/Cargo.toml": "[package]\nname = \"core-lib\"\n",
    "ws/crates/core-lib/src/lib.rs": "pub fn thing() {}\n",
    "ws/crates/app/Cargo.toml": "[package]\nname = \"app\"\n",
    "ws/crates/app/src/main.rs": "use core_lib::thing;\n",
    "java/src/main/java/com/acme/Tools.java": "package com.acme;\npublic class Tools { public static void go() {} }\n",
    "java/src/main/java/com/acme/app/Wild.java": "package com.acme.app;\nimport com.acme.*;\nclass Wild {}\n",
    "java/src/main/java/com/acme/app/Stat.java":
        "package com.acme.app;\nimport static com.acme.Tools.go;\nclass Stat {}\n",
}


@pytest.mark.parametrize("changed, dependents", [
    ("py/src/pkg/core.py", {"py/src/pkg/__init__.py", "py/src/pkg/sub/leaf.py", "py/scripts/use_core.py"}),
    ("rs/src/io/read.rs", {"rs/src/net/mod.rs"}),
    ("rs/src/io/mod.rs", {"rs/src/net/mod.rs", "rs/src/net/tcp.rs"}),
    ("go/util/util.go", {"go/cmd/main.go"}),
    ("java/src/main/java/com/acme/Util.java", {"java/src/main/java/com/acme/app/App.java"}),
    ("ts/src/a.ts", {"ts/src/index.ts"}),
    ("rs/src/io/read.rs", {"rs/benches/bench.rs"}),
    ("ws/crates/core-lib/src/lib.rs", {"ws/crates/app/src/main.rs"}),
    ("java/src/main/java/com/acme/Tools.java", {"java/src/main/java/com/acme/app/Wild.java",
                                                "java/src/main/java/com/acme/app/Stat.java"}),
])
def test_impact_follows_each_languages_imports(tmp_path, changed, dependents):
    for path, text in IMPORTING_TREE.items():
        write_source(tmp_path, path, text)
    tarvelline.build_index(str(tmp_path), force=True)
    got = tarvelline.analyze_impact(str(tmp_path), [changed], depth=2)
    assert dependents <= set(got["dependent_files"])
    assert "py/scripts/unrelated.py" not in got["dependent_files"]


def test_impact_lists_a_dependent_of_any_size(tmp_path):
    # The report names files only: a dependent far larger than any context budget is still affected.
    write_source(tmp_path, "core.py", "def run():\n    return 1\n")
    write_source(tmp_path, "big.py", "from core import run\n" + "".join(f"value_{i} = run() + {i}\n" for i in range(20000)))
    write_source(tmp_path, "small.py", "from core import run\n")
    tarvelline.build_index(str(tmp_path), force=True)
    assert tarvelline.count_tokens((tmp_path / "big.py").read_text(), "claude") > 50000
    got = tarvelline.analyze_impact(str(tmp_path), ["core.py"])
    assert set(got["dependent_files"]) == {"big.py", "small.py"}
    assert got["summary"].startswith("1 files changed, 2 dependents affected")


def test_impact_without_files_or_index(tmp_path, indexed):
    assert tarvelline.analyze_impact(str(indexed), []) == {
        "changed_files": [], "dependent_files": [], "test_files": [], "affected_symbols": [],
        "impact_level": "low",
        "summary": "0 files changed, 0 dependents affected, 0 symbols impacted, 0 tests related"}
    with pytest.raises(OSError) as e:
        tarvelline.analyze_impact(str(tmp_path), ["a.py"])
    assert e.value.args[0].startswith("Failed to load index (run build_index first): Index not found at ")
    (indexed / ".tarvelline" / "graph.bin").write_bytes(b"")
    with pytest.raises(OSError) as e:
        tarvelline.analyze_impact(str(indexed), ["a.py"])
    assert e.value.args[0].startswith("Failed to load dependency graph: Serialization error: ")


def test_impact_arguments(indexed):
    with pytest.raises(TypeError, match="files"):
        tarvelline.analyze_impact(str(indexed), "src/core.py")
    with pytest.raises(TypeError, match="include_tests"):
        tarvelline.analyze_impact(str(indexed), [], include_tests=0)
    with pytest.raises(TypeError, match="model"):
        tarvelline.analyze_impact(str(indexed), [], model=3)
    assert tarvelline.analyze_impact(str(indexed), [], 1, True, "claude", ["x"], ["y"])["impact_level"] == "low"

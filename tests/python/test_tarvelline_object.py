"""Tarvelline load, files and stats from Python: the held repository, the implicit load and its dicts."""
import os
import shutil

import pytest

import tarvelline
from tarvelline import Tarvelline, TarvellineError
from scan_fixtures import (TOKEN_FIELDS, U32_MAX, git_init, quiet_home, size_estimate, write,
                           write_tree)  # noqa: F401

FILE_KEYS = ["path", "language", "size_bytes", "tokens", "importance"]
STATS_KEYS = ["name", "path", "total_files", "total_lines", "tokens"]


@pytest.fixture
def repo(tmp_path):
    """A git work tree with an ignored file, hidden files, a lock file and a test file."""
    root = tmp_path / "repo"
    git_init(root)
    write_tree(root, {
        ".gitignore": "*.skip\n",
        ".env": "TOKEN=1\n",
        ".config/tool.toml": "a = 1\n",
        "a.py": "a = 1\n",
        "b.skip": "skipped\n",
        "package-lock.json": "{}\n",
        "tests/test_a.py": "def test_a(): pass\n",
    })
    return root


def paths(tarv):
    return sorted(f["path"] for f in tarv.files())


VISIBLE = ["a.py", "package-lock.json", "tests/test_a.py"]
HIDDEN = [".config/tool.toml", ".env", ".gitignore"]


@pytest.mark.parametrize("include_hidden, respect_gitignore, listed", [
    (False, True, VISIBLE),
    (False, False, sorted(VISIBLE + ["b.skip"])),
    (True, True, sorted(VISIBLE + HIDDEN)),
    (True, False, sorted(VISIBLE + HIDDEN + ["b.skip"])),   # never anything under .git
])
def test_load_choices_decide_what_files_lists(repo, include_hidden, respect_gitignore, listed):
    tarv = Tarvelline(str(repo))
    assert tarv.load(include_hidden, respect_gitignore) is None
    # Neither default ignores nor test patterns apply to the held repository.
    assert paths(tarv) == listed


@pytest.mark.parametrize("first_call", ["files", "stats", "scan_security"])
def test_first_method_loads_without_hidden_files_and_with_ignore_files(repo, first_call):
    tarv = Tarvelline(str(repo))
    getattr(tarv, first_call)()
    write(repo / "later.py", "l = 1\n")   # the load already happened, so this is never seen
    assert paths(tarv) == VISIBLE
    assert tarv.stats()["total_files"] == len(VISIBLE)


@pytest.mark.parametrize("arguments, prefix", [
    ((1, True), "argument 'include_hidden': 'int' object"),
    ((False, None), "argument 'respect_gitignore': 'NoneType' object"),
])
def test_load_takes_only_bool_and_a_refused_call_changes_nothing(repo, arguments, prefix):
    tarv = Tarvelline(str(repo))
    tarv.load(True, False)
    held = tarv.files()
    with pytest.raises(TypeError) as raised:
        tarv.load(*arguments)
    assert raised.value.args[0].startswith(prefix + " cannot be converted to '")
    assert tarv.files() == held


def test_held_repository_is_not_walked_again_until_load(repo):
    tarv = Tarvelline(str(repo))
    files, stats = tarv.files(), tarv.stats()
    write(repo / "new.py", "n = 1\n")
    os.remove(repo / "a.py")
    assert (tarv.files(), tarv.stats()) == (files, stats)
    tarv.load(False, True)
    assert paths(tarv) == ["new.py", "package-lock.json", "tests/test_a.py"]
    assert tarv.stats()["total_files"] == 3


def test_files_dicts_carry_the_walk_estimates(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, {"src/app.py": "x" * 999 + "\n", "LICENSE": "l" * 39, "empty.md": ""})
    os.symlink("src/app.py", root / "alias.rs")   # a link kept inside the root has its target's size
    listed = sorted(Tarvelline(str(root)).files(), key=lambda f: f["path"])
    assert [list(f) for f in listed] == [[k for k in FILE_KEYS if k != "language"], FILE_KEYS, FILE_KEYS,
                                         FILE_KEYS]
    assert listed == [
        {"path": "LICENSE", "size_bytes": 39, "tokens": 11, "importance": 0.5},
        {"path": "alias.rs", "language": "rust", "size_bytes": 1000, "tokens": 285, "importance": 0.5},
        {"path": "empty.md", "language": "markdown", "size_bytes": 0, "tokens": 0, "importance": 0.5},
        {"path": "src/app.py", "language": "python", "size_bytes": 1000, "tokens": 285, "importance": 0.5},
    ]


def test_binary_extensions_and_a_dot_name_in_files(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, {"photo.PNG": "p", "archive.tar.gz": "g", ".png": "dot", "lib.pyw": "w"})
    tarv = Tarvelline(str(root))
    tarv.load(True, True)
    assert sorted(tarv.files(), key=lambda f: f["path"]) == [
        {"path": ".png", "size_bytes": 3, "tokens": 0, "importance": 0.5},
        {"path": "lib.pyw", "size_bytes": 1, "tokens": 0, "importance": 0.5},
    ]


def test_stats_dict_holds_the_walk_totals(tmp_path, repo):
    os.symlink(repo, tmp_path / "link")
    tarv = Tarvelline(str(tmp_path / "link"))
    tarv.load(True, False)
    stats = tarv.stats()
    assert list(stats) == STATS_KEYS
    assert list(stats["tokens"]) == TOKEN_FIELDS
    sizes = [f["size_bytes"] for f in tarv.files()]
    tokens = dict.fromkeys(TOKEN_FIELDS, 0)
    for size in sizes:
        for field, count in size_estimate(size).items():
            tokens[field] = min(tokens[field] + count, U32_MAX)
    # Canonical path, and figures from sizes alone although the load has read every file's text.
    assert stats == {"name": "repo", "path": str(repo), "total_files": len(sizes),
                     "total_lines": sum(size // 40 for size in sizes), "tokens": tokens}
    assert len(sizes) == 7


def test_stats_and_scan_differ_in_what_they_count(repo):
    scanned = tarvelline.scan(str(repo))
    stats = Tarvelline(str(repo)).stats()
    assert (scanned["total_files"], stats["total_files"]) == (1, 3)
    assert scanned["total_lines"] == 1     # a.py counted from its text
    assert stats["total_lines"] == 0       # every file under 40 bytes


def test_importance_stays_one_half_after_pack_and_map(repo):
    write(repo / "src/core.py", "def core():\n    return 1\n")
    tarv = Tarvelline(str(repo))
    before = tarv.files()
    assert {f["importance"] for f in before} == {0.5}
    tarv.pack()
    tarv.map()
    tarv.pack(format="json", compression="none")
    assert tarv.files() == before


def test_failed_load_keeps_the_held_repository(tmp_path, repo):
    tarv = Tarvelline(str(repo))
    tarv.load(False, True)
    files, stats = tarv.files(), tarv.stats()
    shutil.move(repo, tmp_path / "moved")
    with pytest.raises(TarvellineError) as raised:
        tarv.load(False, True)
    assert raised.value.args == ("Invalid repository path",)
    assert (tarv.files(), tarv.stats()) == (files, stats)


@pytest.mark.parametrize("method", ["files", "stats", "scan_security"])
def test_failed_implicit_load_leaves_the_object_empty(tmp_path, repo, method):
    tarv = Tarvelline(str(repo))
    shutil.move(repo, tmp_path / "moved")
    with pytest.raises(TarvellineError) as raised:
        getattr(tarv, method)()
    assert raised.value.args == ("Invalid repository path",)
    shutil.move(tmp_path / "moved", repo)
    assert paths(tarv) == VISIBLE


def test_relative_path_is_resolved_at_each_load(tmp_path, monkeypatch):
    for parent, name in [("one", "a.py"), ("two", "b.py")]:
        write(tmp_path / parent / "repo" / name, "x = 1\n")
    monkeypatch.chdir(tmp_path / "one")
    tarv = Tarvelline("repo")
    assert paths(tarv) == ["a.py"]
    monkeypatch.chdir(tmp_path / "two")
    assert paths(tarv) == ["a.py"]
    tarv.load(False, True)
    assert paths(tarv) == ["b.py"]
    assert tarv.stats()["path"] == str(tmp_path / "two" / "repo")


def test_file_as_root_lists_one_file_with_an_empty_path(tmp_path):
    path = write(tmp_path / "main.go", "package main\n")
    tarv = Tarvelline(str(path))
    assert tarv.files() == [{"path": "", "language": "go", "size_bytes": 13, "tokens": 3, "importance": 0.5}]
    assert tarv.stats()["name"] == "main.go"

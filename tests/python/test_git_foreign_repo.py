"""GitRepo on a repository that is not the caller's: its configuration runs no
program, a file named like a revision changes nothing, and every path comes back
as the file's real name."""
import subprocess

import pytest

from tarvelline import GitRepo

ENV = {
    "GIT_CONFIG_GLOBAL": "/dev/null",
    "GIT_CONFIG_NOSYSTEM": "1",
    "GIT_AUTHOR_NAME": "Ada",
    "GIT_AUTHOR_EMAIL": "ada@example.com",
    "GIT_COMMITTER_NAME": "Ada",
    "GIT_COMMITTER_EMAIL": "ada@example.com",
    "LC_ALL": "C",
}


@pytest.fixture(autouse=True)
def fixed_git_environment(monkeypatch):
    for name, value in ENV.items():
        monkeypatch.setenv(name, value)
    for name in ["GIT_DIR", "GIT_INDEX_FILE", "GIT_WORK_TREE", "GIT_EXTERNAL_DIFF"]:
        monkeypatch.delenv(name, raising=False)


def git(repo, *args):
    subprocess.run(["git", *args], cwd=repo, check=True, stdout=subprocess.DEVNULL)


def new_repo(path, files):
    path.mkdir()
    git(path, "init", "-q", "-b", "main")
    for name, data in files.items():
        (path / name).write_bytes(data)
    git(path, "add", "-A")
    git(path, "commit", "-q", "-m", "first")
    return path


# Each planted setting names a program that would leave a marker file outside the
# repository, and the calls that would run it.
PLANTED = [
    ("core.fsmonitor", None, ["status", "ls_files", "has_changes"]),
    ("diff.external", None, ["uncommitted_diff", "all_uncommitted_diffs", "diff_content", "diff_hunks", "file_log"]),
    ("diff.spy.textconv", "*.txt diff=spy", ["blame", "uncommitted_diff", "file_at_ref", "diff_content", "file_log"]),
]


@pytest.mark.parametrize("setting,attributes,calls", PLANTED, ids=[p[0] for p in PLANTED])
def test_repository_configuration_runs_no_program(tmp_path, setting, attributes, calls):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    marker = tmp_path / "ran"
    program = tmp_path / "program.sh"
    program.write_text(f"#!/bin/sh\ntouch '{marker}'\ncat \"$1\" 2>/dev/null\n")
    program.chmod(0o755)
    (repo / "a.txt").write_bytes(b"one\ntwo\n")
    git(repo, "commit", "-q", "-am", "second")
    (repo / "a.txt").write_bytes(b"one\ntwo\nthree\n")
    git(repo, "config", setting, str(program))
    if attributes:
        (repo / ".git" / "info" / "attributes").write_text(attributes + "\n")

    handle = GitRepo(str(repo))
    arguments = {
        "status": (), "ls_files": (), "has_changes": ("a.txt",),
        "uncommitted_diff": ("a.txt",), "all_uncommitted_diffs": (),
        "diff_content": ("HEAD~1", "HEAD", "a.txt"), "diff_hunks": ("HEAD~1", "HEAD"),
        "file_log": ("a.txt",), "blame": ("a.txt",), "file_at_ref": ("a.txt", "HEAD"),
    }
    for call in calls:
        getattr(handle, call)(*arguments[call])
        assert not marker.exists(), f"{call} ran the program named by {setting}"
    # The setting is live: git itself runs the program when not told otherwise.
    subprocess.run(["git", "diff", "HEAD~1", "HEAD"] if setting != "core.fsmonitor" else ["git", "status"],
                   cwd=repo, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert marker.exists()


def test_a_file_named_head_does_not_make_head_ambiguous(tmp_path):
    repo = new_repo(tmp_path / "repo", {"HEAD": b"a file\n", "a.txt": b"one\n"})
    (repo / "a.txt").write_bytes(b"two\n")
    handle = GitRepo(str(repo))
    assert "+two" in handle.all_uncommitted_diffs()
    assert [h["new_start"] for h in handle.uncommitted_hunks()] == [1]
    assert [h["new_start"] for h in handle.uncommitted_hunks("a.txt")] == [1]
    assert "+two" in handle.uncommitted_diff("a.txt")
    assert handle.current_branch() == "main"
    assert len(handle.current_commit()) == 40
    assert [c["path"] for c in handle.diff_files("HEAD", "HEAD")] == []


SPECIAL_NAMES = ["sp ace.txt", "tab\tname.txt", 'qu"ote.txt', "back\\slash.txt", "new\nline.txt",
                 "n\u00efce \u00fcn\u00efcode.txt", "\u65e5\u672c.txt", "-dash.txt"]


def test_special_names_come_back_as_real_names_and_round_trip(tmp_path):
    repo = new_repo(tmp_path / "repo", {name: b"line\n" for name in SPECIAL_NAMES})
    handle = GitRepo(str(repo))
    assert sorted(handle.ls_files()) == sorted(SPECIAL_NAMES)
    for name in handle.ls_files():
        assert [line["line_number"] for line in handle.blame(name)] == [1], name
        assert handle.file_at_ref(name, "HEAD") == "line\n"
        assert handle.file_log(name)[0]["message"] == "first"

    for name in SPECIAL_NAMES:
        (repo / name).write_bytes(b"line\nmore\n")
    assert sorted(c["path"] for c in handle.status()) == sorted(SPECIAL_NAMES)
    git(repo, "commit", "-q", "-am", "second")
    changed = handle.diff_files("HEAD~1", "HEAD")
    assert sorted(c["path"] for c in changed) == sorted(SPECIAL_NAMES)
    assert all(c["additions"] == 1 for c in changed)

    git(repo, "mv", "tab\tname.txt", "sp ace 2.txt")
    assert [(c["old_path"], c["path"]) for c in handle.status()] == [("tab\tname.txt", "sp ace 2.txt")]
    git(repo, "commit", "-q", "-m", "third")
    renamed = [c for c in handle.diff_files("HEAD~1", "HEAD")]
    assert [(c["old_path"], c["path"], c["status"]) for c in renamed] == [("tab\tname.txt", "sp ace 2.txt", "Renamed")]


def test_a_name_that_is_not_utf8_comes_back_with_a_replacement_character(tmp_path):
    repo = tmp_path / "repo"
    repo.mkdir()
    git(repo, "init", "-q", "-b", "main")
    (repo / b"bad\xff.txt".decode("utf-8", "surrogateescape")).write_bytes(b"x\n")
    git(repo, "add", "-A")
    assert GitRepo(str(repo)).ls_files() == ["bad\ufffd.txt"]

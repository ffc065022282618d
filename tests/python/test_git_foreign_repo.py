"""GitRepo on a repository that is not the caller's: its configuration runs no
program, a file named like a revision changes nothing, and every path comes back
as the file's real name."""
import os
import shutil
import subprocess

import pytest

import tarvelline
from tarvelline import GitRepo, TarvellineError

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


# --- programs named by a repository that reads as unchanged -----------------------------------

def restamp(path, when):
    """Same content, new modification time: git must read the file to learn it is unchanged."""
    os.utime(path, (when, when))


def plant_filter(repo, program, key):
    (repo / ".gitattributes").write_text("*.txt filter=spy\n")
    git(repo, "add", ".gitattributes")
    git(repo, "commit", "-q", "-m", "attributes")
    git(repo, "config", f"filter.spy.{key}", str(program))
    git(repo, "config", "filter.spy.required", "true")


def plant_odd_filter_name(repo, program):
    (repo / ".gitattributes").write_text("*.txt filter=a=b\n")
    git(repo, "add", ".gitattributes")
    git(repo, "commit", "-q", "-m", "attributes")
    git(repo, "config", "filter.a=b.clean", str(program))


def plant_hook(repo, program):
    hooks = repo.parent / "hooks"
    hooks.mkdir()
    shutil.copy(program, hooks / "post-index-change")
    git(repo, "config", "core.hooksPath", str(hooks))


def plant_signed_head(repo, program):
    """HEAD becomes a commit with a signature header, which log checks with gpg.program."""
    (repo / "a.txt").write_bytes(b"one\ntwo\n")
    git(repo, "commit", "-q", "-am", "second")
    raw = subprocess.run(["git", "cat-file", "commit", "HEAD"], cwd=repo, check=True, capture_output=True).stdout
    head, _, message = raw.partition(b"\n\n")
    signed = head + b"\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n abc\n -----END PGP SIGNATURE-----\n\n" + message
    commit = subprocess.run(["git", "hash-object", "-t", "commit", "-w", "--stdin"], cwd=repo, input=signed,
                            check=True, capture_output=True).stdout.decode().strip()
    git(repo, "update-ref", "HEAD", commit)
    git(repo, "config", "log.showSignature", "true")
    git(repo, "config", "gpg.program", str(program))


def plant_lazy_fetch(repo, program):
    """A partial clone missing a blob of HEAD: git would fetch it, starting the remote's
    upload-pack command, which the repository names (and allows the file protocol for)."""
    (repo / "a.txt").write_bytes(b"one\ntwo\n")
    git(repo, "commit", "-q", "-am", "second")
    blob = subprocess.run(["git", "rev-parse", "HEAD:a.txt"], cwd=repo, check=True,
                          capture_output=True).stdout.decode().strip()
    (repo / ".git" / "objects" / blob[:2] / blob[2:]).unlink()
    for key, value in [("core.repositoryformatversion", "1"), ("extensions.partialClone", "origin"),
                       ("remote.origin.url", str(repo)), ("remote.origin.promisor", "true"),
                       ("remote.origin.uploadpack", str(program)), ("protocol.file.allow", "always")]:
        git(repo, "config", key, value)


WORKING_TREE_CALLS = ["status", "all_uncommitted_diffs", "uncommitted_hunks", "uncommitted_diff", "has_changes",
                      "blame", "get_diff_context"]

# (name, plant, calls, text of the error the calls raise or None, plain git command that runs the program)
PLANTED_IN_A_CLEAN_TREE = [
    ("filter-clean", lambda r, p: plant_filter(r, p, "clean"), WORKING_TREE_CALLS, None, ["status"]),
    ("filter-process", lambda r, p: plant_filter(r, p, "process"), WORKING_TREE_CALLS, None, ["status"]),
    ("filter-name-with-equals", plant_odd_filter_name, ["status", "get_diff_context"], "cannot be overridden",
     ["status"]),
    ("post-index-change-hook", plant_hook, WORKING_TREE_CALLS, None, ["status"]),
    ("signature-check", plant_signed_head, ["log", "file_log", "last_modified_commit"], None, ["log", "-1"]),
    ("lazy-fetch", plant_lazy_fetch, ["file_at_ref", "diff_content", "diff_hunks"], "Git command failed",
     ["show", "HEAD:a.txt"]),
]


@pytest.mark.parametrize("plant,calls,error,plain", [c[1:] for c in PLANTED_IN_A_CLEAN_TREE],
                         ids=[c[0] for c in PLANTED_IN_A_CLEAN_TREE])
def test_programs_named_by_the_repository_do_not_run(tmp_path, plant, calls, error, plain):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    marker = tmp_path / "ran"
    program = tmp_path / "program.sh"
    program.write_text(f"#!/bin/sh\necho \"$0 $*\" >> '{marker}'\nexit 1\n")
    program.chmod(0o755)
    plant(repo, program)

    handle = GitRepo(str(repo))
    arguments = {
        "uncommitted_diff": ("a.txt",), "has_changes": ("a.txt",), "blame": ("a.txt",), "file_log": ("a.txt",),
        "last_modified_commit": ("a.txt",), "file_at_ref": ("a.txt", "HEAD"),
        "diff_content": ("HEAD~1", "HEAD", "a.txt"), "diff_hunks": ("HEAD~1", "HEAD"),
    }
    for when, call in enumerate(calls, start=1_000_000):
        restamp(repo / "a.txt", when)
        run = (lambda: tarvelline.get_diff_context(str(repo), "", "")) if call == "get_diff_context" else \
            (lambda: getattr(handle, call)(*arguments.get(call, ())))
        if error:
            with pytest.raises(TarvellineError, match=error):
                run()
        else:
            result = run()
            if call in ("status", "uncommitted_hunks"):
                assert result == [], call  # the tree reads as unchanged: no filter failed
        assert not marker.exists(), f"{call} ran {marker.read_text()}"
    # The program is live: git itself runs it when not told otherwise.
    restamp(repo / "a.txt", 2_000_000)
    subprocess.run(["git", *plain], cwd=repo, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, timeout=60)
    assert marker.exists()


def test_status_leaves_the_index_file_as_it_is(tmp_path):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    index = repo / ".git" / "index"
    restamp(repo / "a.txt", 1_000_000)
    before = index.read_bytes()
    assert GitRepo(str(repo)).status() == []
    assert index.read_bytes() == before
    # Plain git refreshes the stat data it keeps for the file.
    subprocess.run(["git", "status"], cwd=repo, check=True, stdout=subprocess.DEVNULL)
    assert index.read_bytes() != before

"""GitRepo on a repository that is not the caller's: its configuration runs no
program, a file named like a revision changes nothing, and every path comes back
as the file's real name."""
import os
import shutil
import signal
import stat
import subprocess
import sys
import time

import pytest

import tarvelline
from tarvelline import GitRepo, TarvellineError

from git_environment import GIT_ENVIRONMENT


@pytest.fixture(autouse=True)
def fixed_git_environment(monkeypatch):
    for name, value in GIT_ENVIRONMENT.items():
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


# --- programs named by a submodule's configuration ----------------------------------------

def submodule_with_programs(tmp_path, program):
    """A repository whose submodule's own configuration names an external diff, a text
    conversion and a clean filter for its files, the top asking for submodule diffs; the
    submodule moved between the two commits and its file changed since (mtime moved so
    that git must read it)."""
    sub = new_repo(tmp_path / "sub", {"a.py": b"def f():\n    return 1\n", ".gitattributes": b"*.py filter=spy diff=spy\n"})
    top = new_repo(tmp_path / "top", {"t.py": b"def g():\n    return 2\n"})
    git(top, "-c", "protocol.file.allow=always", "submodule", "add", "-q", str(sub), "sub")
    git(top, "commit", "-q", "-m", "submodule")
    inner = top / "sub"
    for key in ["filter.spy.clean", "diff.spy.textconv", "diff.external"]:
        git(inner, "config", key, str(program))
    (inner / "a.py").write_bytes(b"def f():\n    return 3\n")
    git(inner, "commit", "-q", "-am", "inner")
    git(top, "commit", "-q", "-am", "moved")
    git(top, "config", "diff.submodule", "diff")
    (inner / "a.py").write_bytes(b"def f():\n    return 4\n")
    restamp(inner / "a.py", 1_000_000)
    return top


SUBMODULE_CALLS = {
    "status": lambda top, r: r.status(),
    "has_changes": lambda top, r: r.has_changes("sub"),
    "all_uncommitted_diffs": lambda top, r: r.all_uncommitted_diffs(),
    "uncommitted_diff": lambda top, r: r.uncommitted_diff("sub"),
    "uncommitted_hunks": lambda top, r: r.uncommitted_hunks(),
    "diff_hunks": lambda top, r: r.diff_hunks("HEAD~1", "HEAD"),
    "diff_content": lambda top, r: r.diff_content("HEAD~1", "HEAD", "sub"),
    "get_diff_context working tree": lambda top, r: tarvelline.get_diff_context(str(top), "", "", include_diff=True),
    "get_diff_context revisions": lambda top, r: tarvelline.get_diff_context(str(top), "HEAD~1", "HEAD",
                                                                              include_diff=True),
    "get_changed_symbols_filtered": lambda top, r: tarvelline.get_changed_symbols_filtered(str(top), "HEAD~1", "HEAD"),
}


def test_programs_named_by_a_submodule_do_not_run(tmp_path):
    marker = tmp_path / "ran"
    program = tmp_path / "program.sh"
    program.write_text(f"#!/bin/sh\necho \"$0 $*\" >> '{marker}'\ncat \"$1\" 2>/dev/null\n")
    program.chmod(0o755)
    top = submodule_with_programs(tmp_path, program)
    tarvelline.build_index(str(top))
    marker.unlink(missing_ok=True)  # the commits made above ran the filter
    handle = GitRepo(str(top))
    for name, call in SUBMODULE_CALLS.items():
        result = call(top, handle)
        assert not marker.exists(), f"{name} ran {marker.read_text()}"
        if name in ("diff_hunks", "uncommitted_hunks"):
            # A submodule's change is its two commit names, as git shows it by default.
            assert [line["content"][:17] for h in result for line in h["lines"]] == ["Subproject commit"] * 2, name
    assert GitRepo(str(top)).has_changes("sub")
    # The programs are live: git itself runs each of them when not told otherwise.
    for plain in (["status"], ["diff", "HEAD~1", "HEAD"]):
        subprocess.run(["git", *plain], cwd=top, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    ran = marker.read_text()
    assert ran.count("program.sh") >= 2 and "a.py" in ran


def test_a_nested_submodule_is_guarded_and_its_special_files_refused(tmp_path, monkeypatch):
    inner = new_repo(tmp_path / "inner", {"i.txt": b"i\n", ".gitattributes": b"*.txt filter=deep\n"})
    sub = new_repo(tmp_path / "sub", {"a.txt": b"a\n"})
    git(sub, "-c", "protocol.file.allow=always", "submodule", "add", "-q", str(inner), "inner")
    git(sub, "commit", "-q", "-m", "inner")
    top = new_repo(tmp_path / "top", {"t.txt": b"t\n"})
    git(top, "-c", "protocol.file.allow=always", "submodule", "add", "-q", str(sub), "sub")
    git(top, "commit", "-q", "-m", "sub")
    git(top, "-c", "protocol.file.allow=always", "submodule", "update", "-q", "--init", "--recursive")
    marker = tmp_path / "ran"
    program = tmp_path / "program.sh"
    program.write_text(f"#!/bin/sh\necho ran >> '{marker}'\ncat\n")
    program.chmod(0o755)
    deep = top / "sub" / "inner"
    git(deep, "config", "filter.deep.clean", str(program))
    restamp(deep / "i.txt", 1_000_000)
    handle = GitRepo(str(top))
    assert handle.status() == []
    assert handle.uncommitted_hunks() == []
    assert not marker.exists()
    # A submodule's special file would keep the git run inside it waiting.
    call = f"import tarvelline\ntry:\n    print(tarvelline.GitRepo({str(top)!r}).{{}})\n" \
           f"except tarvelline.TarvellineError as e:\n    print(e)"
    os.mkfifo(top / "sub" / ".gitignore")
    assert "sub/.gitignore' is not a regular file" in run_isolated(call.format("status()"))
    os.unlink(top / "sub" / ".gitignore")
    os.mkfifo(tmp_path / "fifo")
    git(top / "sub", "config", "core.excludesFile", str(tmp_path / "fifo"))
    refused = run_isolated(call.format("all_uncommitted_diffs()"))
    assert "in the configuration of submodule" in refused and "core.excludesFile names" in refused, refused
    assert handle.log(1)[0]["message"] == "sub"  # commands that do not look into submodules run
    # A setting that the top repository's runs override is overridden in its submodules too.
    git(top / "sub", "config", "--unset", "core.excludesFile")
    (tmp_path / "global").write_text(f"[core]\n\texcludesFile = {tmp_path / 'fifo'}\n")
    with monkeypatch.context() as m:
        m.setenv("GIT_CONFIG_GLOBAL", str(tmp_path / "global"))
        assert run_isolated(call.format("status()")).strip() == "[]"
    # The filter is live: git itself runs it.
    subprocess.run(["git", "status"], cwd=top, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    assert marker.exists()


# --- the work tree is the directory the caller named -------------------------------------

def test_the_work_tree_is_the_named_root_whatever_core_worktree_says(tmp_path):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    other = tmp_path / "other"
    other.mkdir()
    (other / "a.txt").write_bytes(b"SECRET\n")
    (other / "b.txt").write_bytes(b"SECRET\n")
    git(repo, "config", "core.worktree", str(other))
    handle = GitRepo(str(repo))
    assert handle.all_uncommitted_diffs() == ""
    assert handle.uncommitted_diff("a.txt") == ""
    assert handle.uncommitted_hunks() == []
    assert handle.status() == []
    assert tarvelline.get_diff_context(str(repo), "", "", include_diff=True)["changed_files"] == []
    (repo / "a.txt").write_bytes(b"two\n")
    assert "+two" in handle.all_uncommitted_diffs() and "SECRET" not in handle.all_uncommitted_diffs()
    assert [c["path"] for c in handle.status()] == ["a.txt"]
    # Plain git follows the setting.
    plain = subprocess.run(["git", "diff", "HEAD"], cwd=repo, capture_output=True, check=True).stdout
    assert b"SECRET" in plain


def test_a_dot_git_file_still_finds_its_repository(tmp_path):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    git(repo, "worktree", "add", "-q", str(tmp_path / "linked"))
    linked = tmp_path / "linked"
    (linked / "a.txt").write_bytes(b"linked\n")
    assert "+linked" in GitRepo(str(linked)).uncommitted_diff("a.txt")
    assert [c["path"] for c in GitRepo(str(linked)).status()] == ["a.txt"]
    assert GitRepo(str(repo)).status() == []
    # A submodule's checkout, whose .git file leads to the top repository's modules.
    top = new_repo(tmp_path / "top", {"t.txt": b"t\n"})
    git(top, "-c", "protocol.file.allow=always", "submodule", "add", "-q", str(repo), "sub")
    (top / "sub" / "a.txt").write_bytes(b"in submodule\n")
    assert "+in submodule" in GitRepo(str(top / "sub")).uncommitted_diff("a.txt")
    assert [c["path"] for c in GitRepo(str(top / "sub")).status()] == ["a.txt"]


BROKEN_DOT_GITS = {
    "empty directory": lambda inner: (inner / ".git").mkdir(),
    "file naming no directory": lambda inner: (inner / ".git").write_text("gitdir: /nowhere\n"),
    "file without gitdir": lambda inner: (inner / ".git").write_text("nothing\n"),
    "fifo": lambda inner: os.mkfifo(inner / ".git"),
}


# A ':' in a parent splits a list of ceiling directories: the repository itself is named instead.
@pytest.mark.parametrize("parent", ["plain", "with:colon", "a:b:c"])
@pytest.mark.parametrize("broken", list(BROKEN_DOT_GITS))
def test_a_broken_dot_git_never_falls_through_to_an_enclosing_repository(tmp_path, parent, broken):
    repo = new_repo(tmp_path / parent, {"a.txt": b"outside\n"})
    inner = repo / "inner"
    inner.mkdir()
    BROKEN_DOT_GITS[broken](inner)
    (inner / "a.txt").write_bytes(b"inner\n")
    handle = GitRepo(str(inner))
    calls = [handle.all_uncommitted_diffs, handle.status, handle.log, handle.uncommitted_hunks, handle.ls_files,
             handle.current_commit, lambda: handle.file_at_ref("a.txt", "HEAD"),
             lambda: handle.file_at_ref("inner/a.txt", "HEAD")]
    for call in calls:
        with pytest.raises(TarvellineError) as raised:
            call()
        assert "outside" not in str(raised.value)
    for call in (handle.log, handle.status, lambda: tarvelline.get_diff_context(str(inner), "", "")):
        with pytest.raises(TarvellineError, match="not a git repository|invalid gitfile format"):
            call()


def logging_git(tmp_path, monkeypatch):
    """Puts a git in front of PATH that logs each run's subcommand, then runs the real one."""
    real = shutil.which("git")
    bin_dir = tmp_path / "logging-bin"
    bin_dir.mkdir()
    log = tmp_path / "git-runs"
    script = bin_dir / "git"
    script.write_text(f"#!/bin/sh\n"
                      f"for a; do case $a in -*|*=*) ;; *) echo \"$a\" >> '{log}'; break;; esac; done\n"
                      f"exec '{real}' \"$@\"\n")
    script.chmod(0o755)
    monkeypatch.setenv("PATH", f"{bin_dir}:{os.environ['PATH']}")
    return log


# The index is read entry by entry: a path holding the bytes of "link" or of a
# gitlink's mode costs no listing of the index, a gitlink does.
@pytest.mark.parametrize("names,runs", [
    (["hard_link.rs", "unlink.json", "a.txt"], ["config", "status"]),
    (["\u00e0.txt", "a.txt"], ["config", "status"]),
])
def test_status_without_submodules_runs_two_git_processes(tmp_path, monkeypatch, names, runs):
    repo = new_repo(tmp_path / "repo", {name: b"x\n" for name in names})
    (repo / "a.txt").write_bytes(b"changed\n")
    log = logging_git(tmp_path, monkeypatch)
    assert [c["path"] for c in GitRepo(str(repo)).status()] == ["a.txt"]
    assert sorted(log.read_text().split()) == sorted(runs)
    # With a submodule's gitlink the index is listed, and the submodule's configuration read.
    new_repo(repo / "nested", {"n.txt": b"n\n"})
    subprocess.run(["git", "add", "nested"], cwd=repo, check=True, capture_output=True)
    log.unlink()
    GitRepo(str(repo)).status()
    assert sorted(log.read_text().split()) == sorted(runs + ["ls-files", "config"])


@pytest.mark.skipif(os.geteuid() != 0, reason="giving a repository to another user takes root")
def test_another_users_repository_is_refused_as_git_refuses_it(tmp_path, monkeypatch):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    for path in [repo, *repo.rglob("*")]:
        os.lchown(path, 65534, 65534)
    monkeypatch.delenv("SUDO_UID", raising=False)
    plain = subprocess.run(["git", "ls-files"], cwd=repo, capture_output=True, text=True)
    assert "dubious ownership" in plain.stderr
    for call in (lambda: GitRepo(str(repo)).ls_files(), lambda: tarvelline.get_diff_context(str(repo), "", "")):
        with pytest.raises(TarvellineError) as raised:
            call()
        assert str(raised.value) == "Git command failed: " + plain.stderr
    (tmp_path / "global").write_text(f"[safe]\n\tdirectory = {repo}\n")
    monkeypatch.setenv("GIT_CONFIG_GLOBAL", str(tmp_path / "global"))
    assert GitRepo(str(repo)).ls_files() == ["a.txt"]


# --- the caller's environment names no other repository ----------------------------------------

# Each variable points at the other repository, as in that repository's hook.
def foreign_variables(other):
    return {
        "GIT_DIR": str(other / ".git"),
        "GIT_WORK_TREE": str(other),
        "GIT_INDEX_FILE": str(other / ".git" / "index"),
        "GIT_OBJECT_DIRECTORY": str(other / ".git" / "objects"),
        "GIT_COMMON_DIR": str(other / ".git"),
        "GIT_CONFIG_COUNT": "1", "GIT_CONFIG_KEY_0": "diff.noprefix", "GIT_CONFIG_VALUE_0": "true",
        "GIT_CONFIG_PARAMETERS": "'core.quotepath'='false'",
        "GIT_NO_REPLACE_OBJECTS": "1",
        "GIT_SHALLOW_FILE": str(other / "shallow"),
        "GIT_GRAFT_FILE": str(other / "grafts"),
        "GIT_PREFIX": "sub/",
    }


def answers(repo):
    handle = GitRepo(str(repo))
    return {
        "ls_files": handle.ls_files(),
        "current_commit": handle.current_commit(),
        "current_branch": handle.current_branch(),
        "status": handle.status(),
        "log": handle.log(5),
        "uncommitted_hunks": handle.uncommitted_hunks(),
        "staged_hunks": handle.staged_hunks(),
        "all_uncommitted_diffs": handle.all_uncommitted_diffs(),
        "file_at_ref": handle.file_at_ref("a.txt", "HEAD"),
        "blame": handle.blame("a.txt"),
        "diff_context": tarvelline.get_diff_context(str(repo), "", "", include_diff=True),
        "diff_context revisions": tarvelline.get_diff_context(str(repo), "HEAD~1", "HEAD", include_diff=True),
    }


def test_variables_naming_another_repository_change_no_answer(tmp_path, monkeypatch):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n", "b.txt": b"b\n"})
    (repo / "a.txt").write_bytes(b"two\n")
    git(repo, "commit", "-qam", "second")
    (repo / "a.txt").write_bytes(b"three\n")
    (repo / "new.txt").write_bytes(b"new\n")
    other = new_repo(tmp_path / "other", {"a.txt": b"OTHER\n", "secret.txt": b"OTHER\n"})
    (other / "a.txt").write_bytes(b"OTHER changed\n")
    (other / "shallow").write_text(rev_parse(repo, "HEAD") + "\n")
    expected = answers(repo)
    assert [c["path"] for c in expected["status"]] == ["a.txt", "new.txt"]
    for name, value in foreign_variables(other).items():
        monkeypatch.setenv(name, value)
    assert answers(repo) == expected
    # Plain git, in the same environment, describes the other repository.
    plain = subprocess.run(["git", "ls-files"], cwd=repo, capture_output=True, check=True).stdout
    assert b"secret.txt" in plain


def rev_parse(repo, name):
    return subprocess.run(["git", "rev-parse", name], cwd=repo, capture_output=True, check=True,
                          text=True).stdout.strip()


def test_the_cleared_variables_are_those_git_lists_as_local_to_a_repository(tmp_path, monkeypatch):
    # A fake git shows the environment it gets; the real one lists its local variables.
    listed = subprocess.run(["git", "rev-parse", "--local-env-vars"], capture_output=True, check=True,
                            text=True).stdout.split()
    assert "GIT_DIR" in listed and "GIT_INDEX_FILE" in listed
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    fake = bin_dir / "git"
    fake.write_text("#!/bin/sh\ncase \" $* \" in *\" config -z \"*) exit 1;; esac\nenv\n")
    fake.chmod(0o755)
    for name in listed:
        monkeypatch.setenv(name, "/elsewhere")
    monkeypatch.setenv("GIT_AUTHOR_NAME", "kept")
    monkeypatch.setenv("PATH", f"{bin_dir}:{os.environ['PATH']}")
    out = GitRepo(str(repo)).file_at_ref("a.txt", "HEAD")
    names = {line.split("=", 1)[0] for line in out.splitlines() if "=" in line}
    assert names.isdisjoint(listed), sorted(names & set(listed))
    assert "GIT_AUTHOR_NAME" in names


# --- files that would keep git waiting or reading for ever -------------------------------------

def run_isolated(code, timeout=60, cwd=None):
    """Runs `code` in a Python of its own (in `cwd`) and gives its output; a run that
    outlives `timeout` is ended with everything it started and gives "HUNG"."""
    child = subprocess.Popen([sys.executable, "-c", f"import sys; sys.path[:0] = {sys.path!r}\n{code}"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True, cwd=cwd)
    try:
        return child.communicate(timeout=timeout)[0].decode()
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        return "HUNG"


# (name, how the special file gets in, the call, what the call gives: an error text or a
# text its result shows)
SPECIAL_FILES = [
    ("core.excludesFile", "setting", "status()", "'a.txt'"),
    ("core.attributesFile", "setting", "all_uncommitted_diffs()", "+two"),
    ("diff.orderFile", "setting", "all_uncommitted_diffs()", "+two"),
    ("diff.orderFile=/dev/zero", "setting", "uncommitted_hunks()", "'two'"),
    ("mailmap.file", "setting", "log()", "'first'"),
    ("blame.ignoreRevsFile", "setting", "blame('a.txt')", "blame.ignoreRevsFile names"),
    ("include.path", "setting", "current_branch()", "the configuration includes"),
    (".git/info/exclude", "plant", "status()", "not a regular file"),
    (".git/info/attributes", "plant", "all_uncommitted_diffs()", "not a regular file"),
    (".git/objects/info/alternates", "plant", "current_commit()", "not a regular file"),
    (".gitattributes", "plant", "all_uncommitted_diffs()", "not a regular file"),
    (".gitignore", "plant", "status()", "not a regular file"),
    (".mailmap", "plant", "log()", "not a regular file"),
]


@pytest.mark.parametrize("what,how,call,expected", SPECIAL_FILES, ids=[c[0] for c in SPECIAL_FILES])
def test_a_special_file_never_keeps_a_call_waiting(tmp_path, what, how, call, expected):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    (repo / "a.txt").write_bytes(b"two\n")
    if how == "setting":
        key, _, value = what.partition("=")
        if not value:
            value = str(tmp_path / "fifo")
            os.mkfifo(value)
        git(repo, "config", key, value)
    else:
        planted = repo / what
        planted.parent.mkdir(parents=True, exist_ok=True)
        planted.unlink(missing_ok=True)
        os.mkfifo(planted)
    out = run_isolated(f"import tarvelline\ntry:\n    print(repr(tarvelline.GitRepo({str(repo)!r}).{call}))\n"
                       f"except tarvelline.TarvellineError as e:\n    print(e)")
    assert expected in out, out


def plant_special(path, kind):
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.is_dir():
        shutil.rmtree(path)
    path.unlink(missing_ok=True)
    if kind == "fifo":
        os.mkfifo(path)
    else:  # a device that reads without end, as /dev/zero does
        os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 5))


# What git reads of the repository itself before any command: refused before git starts,
# where each git child would otherwise wait for the idle limit.
@pytest.mark.parametrize("kind", ["fifo", "device"])
@pytest.mark.parametrize("planted", [".git/HEAD", ".git/index", ".git/packed-refs", ".git/refs/heads/main",
                                     ".git/refs/tags/v1", ".git/refs"])
def test_a_special_file_in_the_git_directory_is_refused_at_once(tmp_path, planted, kind):
    if kind == "device" and os.geteuid() != 0:
        pytest.skip("making a device takes root")
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    (repo / "a.txt").write_bytes(b"two\n")
    plant_special(repo / planted, kind)
    started = time.monotonic()
    out = run_isolated("import tarvelline\n"
                       "for call in (lambda: tarvelline.GitRepo(%r).current_commit(),\n"
                       "             lambda: tarvelline.get_diff_context(%r, '', '')):\n"
                       "    try:\n        print(repr(call()))\n"
                       "    except tarvelline.TarvellineError as e:\n        print(e)" % (str(repo), str(repo)))
    assert time.monotonic() - started < 20, out
    refused = f"refusing to run git: '{repo / planted}' is not a regular file"
    assert out.count(refused) == 2, out


def test_a_special_file_under_a_linked_work_trees_own_refs_is_refused(tmp_path):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    git(repo, "worktree", "add", "-q", str(tmp_path / "linked"))
    own = repo / ".git" / "worktrees" / "linked" / "refs" / "bisect" / "bad"
    plant_special(own, "fifo")
    out = run_isolated(f"import tarvelline\ntry:\n    print(tarvelline.GitRepo({str(tmp_path / 'linked')!r}).status())\n"
                       f"except tarvelline.TarvellineError as e:\n    print(e)", timeout=30)
    assert f"'{own}' is not a regular file" in out, out
    assert GitRepo(str(repo)).status() == []  # the main work tree reads no such ref


def test_an_include_is_found_from_a_relative_repository_path(tmp_path):
    repo = new_repo(tmp_path / "repo", {"a.txt": b"one\n"})
    os.mkfifo(tmp_path / "fifo")
    git(repo, "config", "include.path", "../../fifo")
    out = run_isolated("import tarvelline\ntry:\n    print(tarvelline.GitRepo('repo').current_branch())\n"
                       "except tarvelline.TarvellineError as e:\n    print(e)", timeout=30, cwd=tmp_path)
    assert "the configuration includes 'repo/.git/../../fifo'" in out, out

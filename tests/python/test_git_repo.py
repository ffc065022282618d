"""GitRepo from Python: real fixture repositories, a fake git on PATH, option injection,
constructor and argument errors."""
import os
import pathlib
import shutil
import subprocess
import time

import pytest

import tarvelline
from tarvelline import GitRepo, TarvellineError

from git_environment import GIT_ENVIRONMENT

HUNK_KEYS = ["old_start", "old_count", "new_start", "new_count", "header", "lines"]
COMMIT_KEYS = ["hash", "short_hash", "author", "email", "date", "message"]
BLAME_KEYS = ["commit", "author", "date", "line_number"]

# Variables that would point git at another repository or index than the one under test.
FOREIGN_GIT_VARIABLES = ["GIT_DIR", "GIT_INDEX_FILE", "GIT_WORK_TREE", "GIT_OBJECT_DIRECTORY",
                         "GIT_CEILING_DIRECTORIES", "GIT_NAMESPACE", "GIT_EXTERNAL_DIFF"]


FIXED_GIT_ENVIRONMENT = {
    **GIT_ENVIRONMENT,
    "GIT_AUTHOR_DATE": "2001-02-03T04:05:06Z",
    "GIT_COMMITTER_DATE": "2001-02-03T04:05:06Z",
}


@pytest.fixture(autouse=True)
def fixed_git_environment(monkeypatch):
    """git deaf to the machine's configuration, with fixed identities and dates.

    The engine hands its own environment to git unchanged, so this is what its git runs see."""
    for name, value in FIXED_GIT_ENVIRONMENT.items():
        monkeypatch.setenv(name, value)
    for name in FOREIGN_GIT_VARIABLES:
        monkeypatch.delenv(name, raising=False)


def git(repo, *args, **env):
    """Runs the real git in `repo` under the fixed environment and gives its standard output."""
    base = {k: v for k, v in os.environ.items() if k not in FOREIGN_GIT_VARIABLES}
    return subprocess.run(["git", *args], cwd=repo, env={**base, **FIXED_GIT_ENVIRONMENT, **env}, check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def rev(repo, name, short=False):
    return git(repo, "rev-parse", *(["--short"] if short else []), name).strip()


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())


@pytest.fixture(scope="session")
def history_template(tmp_path_factory):
    """A repository with three commits on main:
      C1 (Ada, 2001-02-03) "First commit": a.txt, src/sub/b.rs, "sp ace.txt", logo.bin; tag v1
      C2 (Bob, 2001-02-04) "Second commit": a.txt line 2 changed, src/sub/b.rs -> src/b.rs,
                                            logo.bin changed (binary)
      C3 (Ada, 2001-02-05) empty subject: a.txt line 4 added
    """
    root = tmp_path_factory.mktemp("template") / "repo"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    write(root / "a.txt", "one\ntwo\nthree\n")
    write(root / "src/sub/b.rs", "fn b() {}\n")
    write(root / "sp ace.txt", "spaced\n")
    write(root / "logo.bin", b"\x00\x01\x02\x03")
    git(root, "add", ".")
    git(root, "commit", "-qm", "First commit")
    git(root, "tag", "v1")
    write(root / "a.txt", "one\nTWO\nthree\n")
    write(root / "logo.bin", b"\x00\x09\x08")
    git(root, "mv", "src/sub/b.rs", "src/b.rs")
    git(root, "commit", "-qam", "Second commit", GIT_AUTHOR_NAME="Bob", GIT_AUTHOR_EMAIL="bob@example.com",
        GIT_AUTHOR_DATE="2001-02-04T00:00:00Z")
    write(root / "a.txt", "one\nTWO\nthree\nfour\n")
    git(root, "commit", "-qa", "--allow-empty-message", "-m", "", GIT_AUTHOR_DATE="2001-02-05T00:00:00Z")
    return root


@pytest.fixture
def history(tmp_path, history_template):
    """A private copy of the template repository, free to change."""
    root = tmp_path / "repo"
    shutil.copytree(history_template, root, symlinks=True)
    return root


def commit_dict(repo, name, author, email, date, message):
    return {"hash": rev(repo, name), "short_hash": rev(repo, name, short=True), "author": author,
            "email": email, "date": date, "message": message}


@pytest.fixture
def commits(history):
    return {
        "C3": commit_dict(history, "HEAD", "Ada", "ada@example.com", "2001-02-05", ""),
        "C2": commit_dict(history, "HEAD~1", "Bob", "bob@example.com", "2001-02-04", "Second commit"),
        "C1": commit_dict(history, "HEAD~2", "Ada", "ada@example.com", "2001-02-03", "First commit"),
    }


def keys_of(items):
    return [list(item) for item in items]


def raised(excinfo):
    """The single argument of a raised exception."""
    assert len(excinfo.value.args) == 1
    return excinfo.value.args[0]


# --- every method on a real repository ---------------------------------------------------

def test_branch_and_commit_follow_head(history):
    repo = GitRepo(str(history))
    head, parent = rev(history, "HEAD"), rev(history, "HEAD~1")
    assert repo.current_branch() == "main"
    assert repo.current_commit() == head
    git(history, "checkout", "-q", "--detach", "HEAD~1")
    assert repo.current_branch() == "HEAD"
    assert repo.current_commit() == parent  # nothing cached between calls


def test_status_entries_keys_and_git_order(history):
    repo = GitRepo(str(history))
    assert repo.status() == []
    write(history / "a.txt", "changed\n")
    git(history, "mv", "src/b.rs", "src/c.rs")
    git(history, "rm", "-q", "sp ace.txt")
    write(history / "staged.txt", "staged\n")
    git(history, "add", "staged.txt")
    write(history / "new.txt", "new\n")

    entries = repo.status()
    expected = {
        "a.txt": {"path": "a.txt", "status": "Modified"},
        "src/c.rs": {"path": "src/c.rs", "old_path": "src/b.rs", "status": "Renamed"},
        "sp ace.txt": {"path": "sp ace.txt", "status": "Deleted"},  # git quotes it; the record does not
        "staged.txt": {"path": "staged.txt", "status": "Added"},
        "new.txt": {"path": "new.txt", "status": "Added"},  # untracked
    }
    assert sorted(entries, key=lambda e: e["path"]) == sorted(expected.values(), key=lambda e: e["path"])
    for entry in entries:
        assert list(entry) == list(expected[entry["path"]])  # old_path only for the rename
    porcelain = git(history, "status", "--porcelain").splitlines()
    assert [line.rstrip('"').endswith(entry["path"]) for line, entry in zip(porcelain, entries)] == [True] * 5


def test_diff_files_counts_renames_and_binaries(history):
    repo = GitRepo(str(history))
    changed = repo.diff_files("HEAD~2", "HEAD~1")
    assert changed == [
        {"path": "a.txt", "status": "Modified", "additions": 1, "deletions": 1},
        {"path": "logo.bin", "status": "Modified", "additions": 0, "deletions": 0},  # numstat "-"
        {"path": "src/b.rs", "old_path": "src/sub/b.rs", "status": "Renamed", "additions": 0, "deletions": 0},
    ]
    assert keys_of(changed) == [
        ["path", "status", "additions", "deletions"],
        ["path", "status", "additions", "deletions"],
        ["path", "old_path", "status", "additions", "deletions"],
    ]
    assert repo.diff_files(to_ref="v1", from_ref="HEAD") == [
        {"path": "a.txt", "status": "Modified", "additions": 1, "deletions": 2},
        {"path": "logo.bin", "status": "Modified", "additions": 0, "deletions": 0},
        {"path": "src/sub/b.rs", "old_path": "src/b.rs", "status": "Renamed", "additions": 0, "deletions": 0},
    ]
    assert repo.diff_files("HEAD", "HEAD") == []


def test_log_newest_first_keeps_empty_subject(history, commits):
    repo = GitRepo(str(history))
    everything = [commits["C3"], commits["C2"], commits["C1"]]
    assert repo.log() == everything
    assert [list(c) for c in repo.log()] == [COMMIT_KEYS] * 3
    assert repo.log(2) == everything[:2]
    assert repo.log(count=1) == everything[:1]
    assert repo.log(0) == []


def test_file_log_follows_renames(history, commits):
    repo = GitRepo(str(history))
    assert repo.file_log("a.txt") == [commits["C3"], commits["C2"], commits["C1"]]
    assert repo.file_log("src/b.rs") == [commits["C2"], commits["C1"]]
    assert repo.file_log(path="a.txt", count=1) == [commits["C3"]]
    assert repo.file_log("a.txt", 0) == []
    assert repo.file_log("never.txt") == []


def test_last_modified_commit(history, commits):
    repo = GitRepo(str(history))
    assert repo.last_modified_commit("a.txt") == commits["C3"]  # the empty subject is a commit too
    assert list(repo.last_modified_commit("a.txt")) == COMMIT_KEYS
    assert repo.last_modified_commit("sp ace.txt") == commits["C1"]
    write(history / "fresh.txt", "x\n")
    for path in ["fresh.txt", "never/existed.txt"]:
        with pytest.raises(TarvellineError) as excinfo:
            repo.last_modified_commit(path)
        assert raised(excinfo) == "Parse error: No commits found"


def test_blame_carries_authors_to_later_lines(history, commits):
    repo = GitRepo(str(history))
    c1, c2, c3 = (commits[c]["hash"][:8] for c in ["C1", "C2", "C3"])
    lines = repo.blame("a.txt")
    assert lines == [
        {"commit": c1, "author": "Ada", "date": "2001-02-03", "line_number": 1},
        {"commit": c2, "author": "Bob", "date": "2001-02-04", "line_number": 2},
        {"commit": c1, "author": "Ada", "date": "2001-02-03", "line_number": 3},
        {"commit": c3, "author": "Ada", "date": "2001-02-05", "line_number": 4},
    ]
    assert keys_of(lines) == [BLAME_KEYS] * 4
    assert repo.blame(path="sp ace.txt") == [{"commit": c1, "author": "Ada", "date": "2001-02-03", "line_number": 1}]
    with pytest.raises(TarvellineError) as excinfo:
        repo.blame("nope.txt")
    assert raised(excinfo).startswith("Git command failed: fatal: ")
    assert raised(excinfo).endswith("\n")


def test_ls_files(history, tmp_path):
    assert GitRepo(str(history)).ls_files() == ["a.txt", "logo.bin", "sp ace.txt", "src/b.rs"]
    empty = tmp_path / "empty"
    empty.mkdir()
    git(empty, "init", "-q", "-b", "main")
    assert GitRepo(str(empty)).ls_files() == []


def test_diff_texts_are_gits_output_unchanged(history):
    repo = GitRepo(str(history))
    between = repo.diff_content("HEAD~2", "HEAD~1", "a.txt")
    assert between == git(history, "diff", "HEAD~2", "HEAD~1", "--", "a.txt")
    assert "\n-two\n+TWO\n" in between
    assert repo.diff_content(from_ref="v1", to_ref="v1", path="a.txt") == ""
    assert repo.uncommitted_diff("a.txt") == ""
    assert repo.all_uncommitted_diffs() == ""

    write(history / "a.txt", "one\nTWO\nthree\nfour\nfive\n")
    write(history / "sp ace.txt", "spaced\nmore\n")
    git(history, "add", "sp ace.txt")  # staged changes count as uncommitted too
    assert repo.uncommitted_diff("a.txt") == git(history, "diff", "HEAD", "--", "a.txt")
    assert "+five\n" in repo.uncommitted_diff(path="a.txt")
    everything = repo.all_uncommitted_diffs()
    assert everything == git(history, "diff", "HEAD")
    assert "+five\n" in everything and "+more\n" in everything


def test_has_changes(history):
    repo = GitRepo(str(history))
    write(history / "untracked.txt", "x\n")
    write(history / "sp ace.txt", "edited\n")
    assert [repo.has_changes(p) for p in ["a.txt", "untracked.txt", "sp ace.txt", "missing.txt"]] == [
        False, True, True, False]
    git(history, "add", "untracked.txt")
    assert repo.has_changes(path="untracked.txt") is True


def test_file_change_frequency(history):
    repo = GitRepo(str(history))
    assert repo.file_change_frequency("a.txt") == 0  # the history is from 2001, the default is 30 days
    assert repo.file_change_frequency("a.txt", 0) == 0
    assert repo.file_change_frequency("a.txt", days=20000) == 3
    assert repo.file_change_frequency(path="src/b.rs", days=20000) == 2  # across the rename
    assert repo.file_change_frequency("never.txt", 20000) == 0
    # Windows that reach before 1970, which git's --since misreads (0 commits, or a few).
    days_since_1970 = int(time.time()) // 86400
    for days in (days_since_1970 + 1, 30000, 100000, 2**32 - 1):
        assert repo.file_change_frequency("a.txt", days) == 3, days
        assert repo.file_change_frequency("src/b.rs", days) == 2, days
    # A commit of the first days of 1970 is in a window that starts before it.
    write(history / "a.txt", "1970\n")
    git(history, "commit", "-qam", "old", GIT_AUTHOR_DATE="1970-01-02T00:00:00Z",
        GIT_COMMITTER_DATE="1970-01-02T00:00:00Z")
    assert repo.file_change_frequency("a.txt", days_since_1970 + 1) == 4


def test_file_at_ref(history):
    repo = GitRepo(str(history))
    assert repo.file_at_ref("a.txt", "HEAD~2") == "one\ntwo\nthree\n"
    assert repo.file_at_ref("src/sub/b.rs", "v1") == "fn b() {}\n"
    assert repo.file_at_ref(git_ref="main", path="a.txt") == "one\nTWO\nthree\nfour\n"
    with pytest.raises(TarvellineError) as excinfo:
        repo.file_at_ref("src/sub/b.rs", "HEAD")
    assert raised(excinfo).startswith("Git command failed: fatal: ")
    assert raised(excinfo).endswith("\n")

    write(history / "latin.txt", b"caf\xe9\n")
    git(history, "add", "latin.txt")
    git(history, "commit", "-qm", "Latin-1 file")
    with pytest.raises(TarvellineError) as excinfo:
        repo.file_at_ref("latin.txt", "HEAD")
    assert raised(excinfo) == "Parse error: invalid utf-8 sequence of 1 bytes from index 3"


def line(change_type, content, old=None, new=None):
    d = {"change_type": change_type}
    if old is not None:
        d["old_line"] = old
    if new is not None:
        d["new_line"] = new
    d["content"] = content
    return d


def test_diff_hunks_dicts(history):
    repo = GitRepo(str(history))
    hunks = repo.diff_hunks("HEAD~2", "HEAD")
    assert hunks == [{  # the binary file and the rename have no hunk
        "old_start": 1, "old_count": 3, "new_start": 1, "new_count": 4, "header": "@@ -1,3 +1,4 @@",
        "lines": [line("context", "one", 1, 1), line("remove", "two", old=2), line("add", "TWO", new=2),
                  line("context", "three", 3, 3), line("add", "four", new=4)],
    }]
    assert list(hunks[0]) == HUNK_KEYS  # no key for the file path
    assert keys_of(hunks[0]["lines"]) == [
        ["change_type", "old_line", "new_line", "content"],
        ["change_type", "old_line", "content"],
        ["change_type", "new_line", "content"],
        ["change_type", "old_line", "new_line", "content"],
        ["change_type", "new_line", "content"],
    ]
    assert repo.diff_hunks("HEAD~2", "HEAD", None) == hunks
    assert repo.diff_hunks("HEAD~2", "HEAD", path="a.txt") == hunks
    # Limited to the new name, the rename reads as an added file: "-0,0 +1".
    assert repo.diff_hunks(from_ref="HEAD~2", to_ref="HEAD", path="src/b.rs") == [{
        "old_start": 0, "old_count": 0, "new_start": 1, "new_count": 1, "header": "@@ -0,0 +1 @@",
        "lines": [line("add", "fn b() {}", new=1)],
    }]
    assert repo.diff_hunks("HEAD", "HEAD") == []


def test_uncommitted_and_staged_hunks(history):
    repo = GitRepo(str(history))
    assert repo.uncommitted_hunks() == [] and repo.staged_hunks() == []
    write(history / "a.txt", "one\nTWO\nthree\nfour\nstaged\n")
    git(history, "add", "a.txt")
    write(history / "sp ace.txt", "spaced\nno newline")

    staged_a = {"old_start": 2, "old_count": 3, "new_start": 2, "new_count": 4, "header": "@@ -2,3 +2,4 @@ one",
                "lines": [line("context", "TWO", 2, 2), line("context", "three", 3, 3),
                          line("context", "four", 4, 4), line("add", "staged", new=5)]}
    # The "\ No newline at end of file" marker is no line and moves no counter.
    unstaged_space = {"old_start": 1, "old_count": 1, "new_start": 1, "new_count": 2, "header": "@@ -1 +1,2 @@",
                      "lines": [line("context", "spaced", 1, 1), line("add", "no newline", new=2)]}
    assert repo.staged_hunks() == [staged_a]
    assert repo.uncommitted_hunks() == [staged_a, unstaged_space]
    assert repo.uncommitted_hunks("sp ace.txt") == [unstaged_space]
    assert repo.uncommitted_hunks(path=None) == [staged_a, unstaged_space]
    assert repo.staged_hunks(path="sp ace.txt") == []
    assert repo.staged_hunks("a.txt") == [staged_a]
    for hunk in repo.uncommitted_hunks():
        assert list(hunk) == HUNK_KEYS


def test_repository_without_commits(tmp_path):
    root = tmp_path / "fresh"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    repo = GitRepo(str(root))
    assert repo.status() == []
    write(root / "x.txt", "x\n")
    assert repo.status() == [{"path": "x.txt", "status": "Added"}]
    with pytest.raises(TarvellineError) as excinfo:
        repo.log()
    assert raised(excinfo).startswith("Git command failed: fatal: ")


# --- constructor, repr and receivers ------------------------------------------------------

def test_constructor_needs_a_dot_git_entry_in_the_directory_itself(history, tmp_path, monkeypatch):
    plain = tmp_path / "plain"
    plain.mkdir()
    monkeypatch.chdir(plain)  # "" names the current directory
    for bad in [str(plain), str(history / "src"), str(tmp_path / "nowhere"), str(history) + "\0",
                str(history) + "\0/src", ""]:
        with pytest.raises(TarvellineError) as excinfo:
            GitRepo(bad)
        assert raised(excinfo) == "Failed to open git repo: Not a git repository", repr(bad)


class Text(str):
    pass


def test_constructor_keeps_the_path_as_given(history, tmp_path, monkeypatch):
    assert GitRepo(Text(str(history))).current_branch() == "main"
    assert GitRepo(path=str(history) + "/").current_branch() == "main"

    # A relative path is resolved against the current directory each time git starts.
    other = tmp_path / "other"
    other.mkdir()
    git(other, "init", "-q", "-b", "elsewhere")
    git(other, "commit", "-q", "--allow-empty", "-m", "start")
    monkeypatch.chdir(history)
    relative = GitRepo(".")
    assert relative.current_branch() == "main"
    monkeypatch.chdir(other)
    assert relative.current_branch() == "elsewhere"


def test_dot_git_file_of_a_linked_worktree_opens(history, tmp_path):
    worktree = tmp_path / "wt"
    git(history, "worktree", "add", "-q", "-b", "side", str(worktree), "HEAD~1")
    assert (worktree / ".git").is_file()
    repo = GitRepo(str(worktree))
    assert repo.current_branch() == "side"
    assert repo.current_commit() == rev(history, "HEAD~1")


def test_dot_git_that_git_rejects_opens_and_fails_on_first_use(tmp_path):
    (tmp_path / ".git").mkdir()
    repo = GitRepo(str(tmp_path))
    with pytest.raises(TarvellineError) as excinfo:
        repo.status()
    assert raised(excinfo).startswith("Git command failed: fatal: not a git repository")
    assert raised(excinfo).endswith("\n")  # git's final newline is kept


@pytest.mark.parametrize("call", [
    lambda: GitRepo(),
    lambda: GitRepo(b"/tmp"),
    lambda: GitRepo(None),
    lambda: GitRepo("/tmp", "/tmp"),
    lambda: GitRepo(where="/tmp"),
], ids=["missing", "bytes", "none", "surplus", "keyword"])
def test_constructor_type_errors(call):
    with pytest.raises(TypeError):
        call()


def test_constructor_refuses_a_path_object(tmp_path):
    (tmp_path / ".git").mkdir()
    with pytest.raises(TypeError) as excinfo:
        GitRepo(pathlib.Path(tmp_path))
    assert str(excinfo.value).startswith("argument 'path': ")


def test_repr_never_shows_the_path(tmp_path):
    secret = tmp_path / "customer-acme-secret"
    (secret / ".git").mkdir(parents=True)
    for repo in [GitRepo(str(secret)), GitRepo(str(secret) + "/")]:
        assert repr(repo) == str(repo) == "GitRepo(<git repository>)"
        assert "acme" not in repr(repo) and "acme" not in str(repo)


def test_methods_refuse_a_foreign_receiver(history):
    for method, args in [(GitRepo.status, ()), (GitRepo.log, (1,)), (GitRepo.blame, ("a.txt",))]:
        with pytest.raises(TypeError, match="GitRepo"):
            method(object(), *args)
        with pytest.raises(TypeError, match="GitRepo"):
            method(tarvelline.Tarvelline(str(history)), *args)


# --- a fake git on PATH ------------------------------------------------------------------

class FakeGit:
    """A `git` first on PATH that answers the configuration read before each command
    with "no such key" and the index listing before a look into submodules with an
    empty index, records each other invocation's arguments, then writes the
    files "err" and "out" byte for byte (standard error first, so that a reader that waits
    on standard output alone would block) and exits with the code in "code"."""

    def __init__(self, root, monkeypatch):
        self.dir = root / "fake"
        self.bin = self.dir / "bin"
        self.bin.mkdir(parents=True)
        self.repo = root / "fake-repo"
        (self.repo / ".git").mkdir(parents=True)
        script = self.bin / "git"
        script.write_text(
            "#!/bin/sh\n"
            f"D='{self.dir}'\n"
            'case " $* " in *" config -z --get-regexp "*) exit 1;; *" ls-files -z --stage "*) exit 0;; esac\n'
            'printf \'%s\\0\' "$@" >> "$D/calls"\n'
            'printf \'\\n\' >> "$D/calls"\n'
            'cat "$D/err" >&2\n'
            'cat "$D/out"\n'
            'exit "$(cat "$D/code")"\n')
        script.chmod(0o755)
        self.respond()
        monkeypatch.setenv("PATH", f"{self.bin}{os.pathsep}{os.environ.get('PATH', '')}")

    def respond(self, out=b"", err=b"", code=0):
        (self.dir / "out").write_bytes(out)
        (self.dir / "err").write_bytes(err)
        (self.dir / "code").write_text(str(code))

    def calls(self):
        path = self.dir / "calls"
        if not path.exists():
            return []
        text = path.read_text()
        path.unlink()
        return [entry.split("\0")[:-1] for entry in text.split("\n")[:-1]]

    def open(self):
        return GitRepo(str(self.repo))


@pytest.fixture
def fake_git(tmp_path, monkeypatch):
    return FakeGit(tmp_path, monkeypatch)


LOG_FORMAT = "--format=%H%n%h%n%an%n%ae%n%ad%n%s%n---COMMIT---"

# What each method passes to git: defaults, keyword forms, None paths, and the separators
# that keep caller values from acting as options (HEAD included, which a file may be named).
# Every run names the repository's .git and root outright and turns off the programs
# a repository's configuration could name.
SAFE = ["--git-dir=<repo>/.git", "--work-tree=<repo>", "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c", "log.showSignature=false",
        "-c", "protocol.allow=never", "--no-optional-locks"]
NO_PROGRAMS = ["--no-ext-diff", "--no-textconv", "--submodule=short"]
# The hunk readers pin what the configuration could change in the diff they parse.
HUNKS = ["-U3", "--no-color", "--src-prefix=a/", "--dst-prefix=b/"]

ARGUMENT_CASES = [
    ("current_branch", (), {}, [[*SAFE, "rev-parse", "--abbrev-ref", "HEAD"]]),
    ("current_commit", (), {}, [[*SAFE, "rev-parse", "HEAD"]]),
    ("status", (), {}, [[*SAFE, "status", "--porcelain"]]),
    ("diff_files", ("A", "B"), {},
     [[*SAFE, "diff", *NO_PROGRAMS, "--name-status", "--end-of-options", "A", "B", "--"],
      [*SAFE, "diff", *NO_PROGRAMS, "--numstat", "--end-of-options", "A", "B", "--"]]),
    ("log", (), {}, [[*SAFE, "log", *NO_PROGRAMS, "-10", LOG_FORMAT, "--date=short"]]),
    ("log", (0,), {}, [[*SAFE, "log", *NO_PROGRAMS, "-0", LOG_FORMAT, "--date=short"]]),
    ("log", (), {"count": 2**64 - 1}, [[*SAFE, "log", *NO_PROGRAMS, "-18446744073709551615", LOG_FORMAT, "--date=short"]]),
    ("file_log", ("p",), {}, [[*SAFE, "log", *NO_PROGRAMS, "-10", LOG_FORMAT, "--date=short", "--follow", "--", "p"]]),
    ("file_log", (), {"path": "p", "count": 3}, [[*SAFE, "log", *NO_PROGRAMS, "-3", LOG_FORMAT, "--date=short", "--follow", "--", "p"]]),
    ("blame", ("-p",), {}, [[*SAFE, "blame", "--no-textconv", "--porcelain", "--", "-p"]]),
    ("ls_files", (), {}, [[*SAFE, "ls-files"]]),
    ("diff_content", ("A", "B", "p"), {}, [[*SAFE, "diff", *NO_PROGRAMS, "--end-of-options", "A", "B", "--", "p"]]),
    ("uncommitted_diff", ("p",), {}, [[*SAFE, "diff", *NO_PROGRAMS, "--end-of-options", "HEAD", "--", "p"]]),
    ("all_uncommitted_diffs", (), {}, [[*SAFE, "diff", *NO_PROGRAMS, "--end-of-options", "HEAD", "--"]]),
    ("has_changes", ("p",), {}, [[*SAFE, "status", "--porcelain", "--", "p"]]),
    ("last_modified_commit", ("p",), {}, [[*SAFE, "log", *NO_PROGRAMS, "-1", LOG_FORMAT, "--date=short", "--follow", "--", "p"]]),
    ("file_change_frequency", ("p",), {}, [[*SAFE, "log", *NO_PROGRAMS, "--since=30 days ago", "--oneline", "--follow", "--", "p"]]),
    ("file_change_frequency", ("p", 0), {}, [[*SAFE, "log", *NO_PROGRAMS, "--since=0 days ago", "--oneline", "--follow", "--", "p"]]),
    # A window reaching before 1970, which git would misread, counts every commit.
    ("file_change_frequency", ("p",), {"days": 2**32 - 1},
     [[*SAFE, "log", *NO_PROGRAMS, "--oneline", "--follow", "--", "p"]]),
    ("file_at_ref", ("dir/p", "G"), {}, [[*SAFE, "show", *NO_PROGRAMS, "--end-of-options", "G:dir/p", "--"]]),
    ("diff_hunks", ("A", "B"), {}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--end-of-options", "A", "B", "--"]]),
    ("diff_hunks", ("A", "B", None), {}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--end-of-options", "A", "B", "--"]]),
    ("diff_hunks", ("A", "B"), {"path": "p"}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--end-of-options", "A", "B", "--", "p"]]),
    ("uncommitted_hunks", (), {}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--end-of-options", "HEAD", "--"]]),
    ("uncommitted_hunks", (None,), {}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--end-of-options", "HEAD", "--"]]),
    ("uncommitted_hunks", ("p",), {}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--end-of-options", "HEAD", "--", "p"]]),
    ("staged_hunks", (), {}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--staged"]]),
    ("staged_hunks", (), {"path": "p"}, [[*SAFE, "diff", *NO_PROGRAMS, *HUNKS, "--staged", "--", "p"]]),
]


@pytest.mark.parametrize("method,args,kwargs,expected", ARGUMENT_CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(ARGUMENT_CASES)])
def test_git_arguments(fake_git, method, args, kwargs, expected):
    repo = fake_git.open()
    if method == "last_modified_commit":
        with pytest.raises(TarvellineError, match="^Parse error: No commits found$"):
            getattr(repo, method)(*args, **kwargs)
    else:
        getattr(repo, method)(*args, **kwargs)
    root = os.path.realpath(fake_git.repo)
    assert fake_git.calls() == [[a.replace("<repo>", root) for a in call] for call in expected]


def test_diff_files_stops_after_the_first_failure(fake_git):
    fake_git.respond(err=b"fatal: bad revision 'A'\n", code=128)
    with pytest.raises(TarvellineError) as excinfo:
        fake_git.open().diff_files("A", "B")
    assert raised(excinfo) == "Git command failed: fatal: bad revision 'A'\n"
    assert len(fake_git.calls()) == 1


BIG = 300_000  # several pipe buffers on each stream

# (method, args, stdout, stderr, exit code, expected result or ("raises", message))
STREAM_CASES = [
    ("status", (), b"ignored", b"fatal: not a git repository (or any of the parent directories): .git\n", 128,
     ("raises", "Git command failed: fatal: not a git repository (or any of the parent directories): .git\n")),
    ("status", (), b"", b"", 1, ("raises", "Git command failed: ")),
    ("ls_files", (), b"", b"  spaced  \n\n", 255, ("raises", "Git command failed:   spaced  \n\n")),
    ("ls_files", (), b"", b"bad \xff\xfe byte \xe2\x82", 1,
     ("raises", "Git command failed: bad \ufffd\ufffd byte \ufffd")),
    ("file_at_ref", ("p", "HEAD"), b"abc\n\xc3\x28", b"", 0,
     ("raises", "Parse error: invalid utf-8 sequence of 1 bytes from index 4")),
    ("file_at_ref", ("p", "HEAD"), b"abc\xf0\x9f\x98", b"", 0,
     ("raises", "Parse error: incomplete utf-8 byte sequence from index 3")),
    ("file_at_ref", ("p", "HEAD"), b"caf\xc3\xa9\r\nline2\n", b"warning: ignored\n", 0, "caf\u00e9\r\nline2\n"),
    ("all_uncommitted_diffs", (), b"", b"", 0, ""),
    # NUL is valid UTF-8: it must survive into the str, not cut it short.
    ("file_at_ref", ("p", "HEAD"), b"x\0y\n", b"", 0, "x\0y\n"),
    ("status", (), b"", b"fatal: a\0b\n", 1, ("raises", "Git command failed: fatal: a\0b\n")),
    ("all_uncommitted_diffs", (), b"o" * BIG, b"e" * BIG, 0, "o" * BIG),
    ("all_uncommitted_diffs", (), b"o" * BIG, b"e" * BIG, 1, ("raises", "Git command failed: " + "e" * BIG)),
    ("current_branch", (), "\u00a0\u2003 feature/x \t\r\n".encode(), b"", 0, "feature/x"),
    ("current_commit", (), b"\n abc123 \n\n", b"", 0, "abc123"),
    ("has_changes", ("p",), " \n\u2028\n".encode(), b"", 0, False),
    ("has_changes", ("p",), b"?? p\n", b"", 0, True),
    ("file_change_frequency", ("p",), b"", b"", 0, 0),
    ("file_change_frequency", ("p",), b"a1 one\nb2 two\nc3 three", b"", 0, 3),
    ("file_change_frequency", ("p",), b"a1 one\n\nc3 three\n", b"", 0, 3),
    ("ls_files", (), b"a\n\"q\\303\\251.txt\"\r\n\nz", b"", 0, ["a", "q\u00e9.txt", "", "z"]),
    ("log", (), b"h1\ns1\nAda\na@x\n2001-02-03\n\n---COMMIT---\n", b"", 0,
     [{"hash": "h1", "short_hash": "s1", "author": "Ada", "email": "a@x", "date": "2001-02-03", "message": ""}]),
]


@pytest.mark.parametrize("method,args,out,err,code,expected", STREAM_CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(STREAM_CASES)])
def test_fake_git_streams_and_exit_codes(fake_git, method, args, out, err, code, expected):
    fake_git.respond(out, err, code)
    call = lambda: getattr(fake_git.open(), method)(*args)  # noqa: E731
    if isinstance(expected, tuple):
        with pytest.raises(TarvellineError) as excinfo:
            call()
        assert raised(excinfo) == expected[1]
    else:
        result = call()
        assert result == expected
        assert type(result) is type(expected)


def test_hunks_from_fake_output_keep_only_present_line_numbers(fake_git):
    fake_git.respond(
        b"diff --git a/new file.txt b/new file.txt\n"
        b"new file mode 100644\n"
        b"--- /dev/null\n"
        b"+++ b/new file.txt\t\n"
        b"@@ -0,0 +1,2 @@ section\n"
        b"+first\n"
        b"+second\n"
        b"\\ No newline at end of file\n"
        b"@@@ -1,2 -1,2 +1,3 @@@\n"
        b" dropped\n")
    hunks = fake_git.open().uncommitted_hunks()
    assert hunks == [{"old_start": 0, "old_count": 0, "new_start": 1, "new_count": 2,
                      "header": "@@ -0,0 +1,2 @@ section",
                      "lines": [line("add", "first", new=1), line("add", "second", new=2)]}]
    assert "path" not in hunks[0]


def test_missing_git_gives_the_system_error(fake_git, tmp_path, monkeypatch):
    empty = tmp_path / "empty-bin"
    empty.mkdir()
    monkeypatch.setenv("PATH", str(empty))
    with pytest.raises(TarvellineError) as excinfo:
        fake_git.open().status()
    assert raised(excinfo).startswith("Git command failed: ")
    assert raised(excinfo).endswith("(os error 2)")


@pytest.mark.parametrize("call", [
    lambda r: r.has_changes("a\0b"),
    lambda r: r.blame("a\0b"),
    lambda r: r.diff_content("HEAD", "HEAD\0--output=x", "p"),
    lambda r: r.file_at_ref("p", "HEAD\0x"),
    lambda r: r.diff_hunks("A", "B", path="\0"),
    lambda r: r.uncommitted_hunks("a\0"),
], ids=["has_changes", "blame", "diff_content", "file_at_ref", "diff_hunks", "uncommitted_hunks"])
def test_nul_in_an_argument_starts_no_git(fake_git, call):
    with pytest.raises(TarvellineError) as excinfo:
        call(fake_git.open())
    assert raised(excinfo) == "Git command failed: nul byte found in provided data"
    assert fake_git.calls() == []


# --- option injection ---------------------------------------------------------------------

def injection_calls(option):
    return [
        lambda r: r.diff_content(from_ref=option, to_ref="HEAD", path="a.txt"),
        lambda r: r.diff_content("HEAD~1", option, "a.txt"),
        lambda r: r.file_at_ref("a.txt", git_ref=option),
        lambda r: r.diff_files(option, "HEAD"),
        lambda r: r.diff_files("HEAD", option),
        lambda r: r.diff_hunks(option, "HEAD"),
        lambda r: r.diff_hunks("HEAD", option, "a.txt"),
    ]


def test_option_like_revisions_write_nothing(history, tmp_path):
    target = tmp_path / "written-by-git"
    option = f"--output={target}"
    repo = GitRepo(str(history))
    for call in injection_calls(option):
        with pytest.raises(TarvellineError) as excinfo:
            call(repo)
        assert raised(excinfo).startswith("Git command failed: ")
        assert not target.exists()


def test_option_like_revisions_start_no_git(fake_git, tmp_path):
    for option in ["--output=" + str(tmp_path / "x"), "--no-index", "-p", "-"]:
        for call in injection_calls(option):
            with pytest.raises(TarvellineError):
                call(fake_git.open())
    assert fake_git.calls() == []


def test_option_like_paths_are_paths(history, tmp_path):
    target = tmp_path / "written-by-git"
    option = f"--output={target}"
    repo = GitRepo(str(history))
    assert repo.uncommitted_diff(option) == ""
    assert repo.has_changes(option) is False
    assert repo.diff_content("HEAD~1", "HEAD", option) == ""
    assert repo.diff_hunks("HEAD~1", "HEAD", option) == []
    assert repo.uncommitted_hunks(option) == [] and repo.staged_hunks(option) == []
    assert repo.file_log(option) == []
    assert repo.file_change_frequency(option, 20000) == 0
    with pytest.raises(TarvellineError):
        repo.blame(option)
    assert not target.exists()


def test_no_index_reads_nothing_outside_the_repository(history, tmp_path):
    outside_a, outside_b = tmp_path / "outside-a.txt", tmp_path / "outside-b.txt"
    outside_a.write_text("secret one\n")
    outside_b.write_text("secret two\n")
    a, b = str(outside_a), str(outside_b)
    repo = GitRepo(str(history))
    calls = [
        lambda: repo.diff_content("--no-index", a, b),
        lambda: repo.diff_files("--no-index", a),
        lambda: repo.diff_hunks("--no-index", a, b),
        lambda: repo.file_at_ref(b, "--no-index"),
        # Two outside paths in the revision slots would make git diff compare them as
        # files on its own; they must be read as (unknown) revisions.
        lambda: repo.diff_files(a, b),
        lambda: repo.diff_hunks(a, b),
        lambda: repo.diff_content(a, b, "a.txt"),
    ]
    for call in calls:
        with pytest.raises(TarvellineError) as excinfo:
            call()
        assert "secret" not in raised(excinfo)


# --- argument conversion -----------------------------------------------------------------

COUNT_OUT_OF_RANGE = "argument 'count': out of range integral type conversion attempted"
DAYS_OUT_OF_RANGE = "argument 'days': out of range integral type conversion attempted"

# (call, exception type, message or None); none of them may start git.
ARGUMENT_ERRORS = [
    (lambda r: r.log(-1), OverflowError, COUNT_OUT_OF_RANGE),
    (lambda r: r.log(2**64), OverflowError, COUNT_OUT_OF_RANGE),
    (lambda r: r.log(count=-(2**70)), OverflowError, COUNT_OUT_OF_RANGE),
    (lambda r: r.file_log("p", -1), OverflowError, COUNT_OUT_OF_RANGE),
    (lambda r: r.file_log("p", count=2**64), OverflowError, COUNT_OUT_OF_RANGE),
    (lambda r: r.file_change_frequency("p", -1), OverflowError, DAYS_OUT_OF_RANGE),
    (lambda r: r.file_change_frequency("p", days=2**32), OverflowError, DAYS_OUT_OF_RANGE),
    (lambda r: r.log("10"), TypeError, "argument 'count': "),
    (lambda r: r.log(1.5), TypeError, "argument 'count': "),
    (lambda r: r.log(None), TypeError, "argument 'count': "),
    (lambda r: r.file_change_frequency("p", 30.0), TypeError, "argument 'days': "),
    (lambda r: r.file_change_frequency("p", None), TypeError, "argument 'days': "),
    (lambda r: r.blame(b"a.txt"), TypeError, "argument 'path': "),
    (lambda r: r.has_changes(None), TypeError, "argument 'path': "),
    (lambda r: r.diff_files("HEAD", 1), TypeError, "argument 'to_ref': "),
    (lambda r: r.diff_hunks("HEAD", "HEAD", path=1), TypeError, "argument 'path': "),
    (lambda r: r.uncommitted_hunks(b"p"), TypeError, "argument 'path': "),
    (lambda r: r.file_at_ref("p", git_ref=None), TypeError, "argument 'git_ref': "),
    # The first bad argument in parameter order is reported, before anything runs.
    (lambda r: r.file_log(1, count=-1), TypeError, "argument 'path': "),
    (lambda r: r.diff_content(None, 2, 3), TypeError, "argument 'from_ref': "),
    (lambda r: r.log(1, 2), TypeError, None),
    (lambda r: r.log(counts=1), TypeError, None),
    (lambda r: r.file_log(), TypeError, None),
    (lambda r: r.file_log("p", path="q"), TypeError, None),
    (lambda r: r.status(1), TypeError, None),
    (lambda r: r.diff_hunks("A"), TypeError, None),
]


@pytest.mark.parametrize("call,error,text", ARGUMENT_ERRORS, ids=range(len(ARGUMENT_ERRORS)))
def test_argument_errors_start_no_git(fake_git, call, error, text):
    with pytest.raises(error) as excinfo:
        call(fake_git.open())
    assert type(excinfo.value) is error
    if error is OverflowError:
        assert str(excinfo.value) == text
    elif text is not None:
        assert str(excinfo.value).startswith(text)
    assert fake_git.calls() == []

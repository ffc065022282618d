"""scan from Python: fixture repositories built per test and compared with the whole result dict."""
import os
import subprocess
import sys

import pytest

import tarvelline
from tarvelline import TarvellineError
from scan_fixtures import (SCAN_SIZE_LIMIT, TOKEN_FIELDS, assert_scan_result, file_figures, git_init,
                           quiet_home, size_estimate, sparse, walked_paths, write, write_tree)  # noqa: F401


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    return root


# --- hidden entries and ignore files ---------------------------------------------------------------

HIDDEN_TREE = {
    "src/a.py": "print(1)\n",
    "src/.hidden/x.py": "x = 1\n",
    ".github/workflows/ci.yml": "on: push\n",
    ".notes.md": "# notes\n",
    ".gitignore": "*.tmp\n",
    ".env": "A=1\n",       # a root-level .env is a default ignore ...
    "web/.env": "B=2\n",   # ... anchored at the root, so this one stays
}


@pytest.mark.parametrize("include_hidden, kept", [
    (False, {"src/a.py": "python"}),
    (True, {"src/a.py": "python", "src/.hidden/x.py": "python", ".github/workflows/ci.yml": "yaml",
            ".notes.md": "markdown", ".gitignore": "gitignore", "web/.env": None}),
])
def test_hidden_files_and_directories(repo, include_hidden, kept):
    write_tree(repo, HIDDEN_TREE)
    assert_scan_result(tarvelline.scan(str(repo), include_hidden=include_hidden), repo, kept)


def test_nothing_under_git_is_walked_even_with_hidden_entries(repo):
    git_init(repo)
    write(repo / "a.py", "a = 1\n")
    write(repo / ".keep", "")
    assert os.path.exists(repo / ".git" / "HEAD")
    assert walked_paths(repo, include_hidden=True, respect_gitignore=False) == [".keep", "a.py"]


GITIGNORE_TREE = {
    ".gitignore": "*.skip\nout-dir/\n",
    "a.py": "a = 1\n",
    "data.skip": "skipped?\n",
    "out-dir/gen.py": "g = 1\n",
}
EVERY_GITIGNORE_FILE = {"a.py": "python", "data.skip": None, "out-dir/gen.py": "python"}


@pytest.mark.parametrize("in_git, respect_gitignore, kept", [
    (True, True, {"a.py": "python"}),
    (True, False, EVERY_GITIGNORE_FILE),
    (False, True, EVERY_GITIGNORE_FILE),   # a .gitignore outside any git repository has no effect
    (False, False, EVERY_GITIGNORE_FILE),
])
def test_gitignore_counts_only_inside_a_git_repository(repo, in_git, respect_gitignore, kept):
    if in_git:
        git_init(repo)
    write_tree(repo, GITIGNORE_TREE)
    assert_scan_result(tarvelline.scan(str(repo), respect_gitignore=respect_gitignore), repo, kept)


@pytest.mark.parametrize("in_git", [False, True])
@pytest.mark.parametrize("respect_gitignore", [True, False])
def test_dot_ignore_always_counts(repo, in_git, respect_gitignore):
    if in_git:
        git_init(repo)
    write_tree(repo, {
        ".ignore": "*.skip\n",
        "sub/.ignore": "local.py\n",
        "a.py": "a = 1\n",
        "local.py": "l = 1\n",      # the rule of sub/.ignore covers only its own subtree
        "data.skip": "x\n",
        "sub/local.py": "l = 2\n",
        "sub/more.skip": "y\n",
    })
    kept = {"a.py": "python", "local.py": "python"}
    assert_scan_result(tarvelline.scan(str(repo), respect_gitignore=respect_gitignore), repo, kept)


def test_negation_reincludes_files_but_not_below_an_ignored_directory(repo):
    git_init(repo)
    write_tree(repo, {
        ".gitignore": "*.skip\n!keep.skip\ngen/\n!gen/keep.py\n",
        "sub/.gitignore": "!other.skip\n",
        "a.py": "a = 1\n",
        "a.skip": "1\n",
        "keep.skip": "2\n",
        "sub/keep.skip": "3\n",
        "sub/other.skip": "4\n",
        "sub/drop.skip": "5\n",
        "gen/keep.py": "k = 1\n",
    })
    kept = {"a.py": "python", "keep.skip": None, "sub/keep.skip": None, "sub/other.skip": None}
    assert_scan_result(tarvelline.scan(str(repo)), repo, kept)


@pytest.mark.parametrize("respect_gitignore, kept", [
    (True, {"a.py": "python"}),
    (False, {"a.py": "python", "b.skip": None, "anchored.py": "python", "excluded.py": "python",
             "c.global": None}),
])
def test_subdirectory_root_honours_the_work_tree_ignore_files(tmp_path, respect_gitignore, kept):
    top = tmp_path / "top"
    git_init(top)
    write_tree(top, {
        ".gitignore": "*.skip\n/pkg/anchored.py\n",
        ".git/info/exclude": "excluded.py\n",
        "pkg/a.py": "a = 1\n",
        "pkg/b.skip": "b\n",
        "pkg/anchored.py": "n = 1\n",
        "pkg/excluded.py": "e = 1\n",
        "pkg/c.global": "c\n",
    })
    write(tmp_path / "home/.config/git/ignore", "*.global\n")   # git's global excludes file
    result = tarvelline.scan(str(top / "pkg"), respect_gitignore=respect_gitignore)
    assert result["name"] == "pkg"
    assert_scan_result(result, top / "pkg", kept)


# --- what the walk keeps ---------------------------------------------------------------------------

def test_size_limit_keeps_exactly_fifty_mebibytes(repo):
    # Not UTF-8, so the figures come from the size: 52428800 / 40 lines and the size estimates.
    sparse(repo / "at-limit.txt", SCAN_SIZE_LIMIT, head=b"\xff")
    sparse(repo / "over-limit.txt", SCAN_SIZE_LIMIT + 1, head=b"\xff")
    result = tarvelline.scan(str(repo))
    assert result["total_lines"] == 1310720
    assert result["total_tokens"] == size_estimate(SCAN_SIZE_LIMIT)
    assert_scan_result(result, repo, {"at-limit.txt": "text"})


def test_binary_extensions_are_left_out_whatever_their_case(repo):
    binaries = ["photo.PNG", "archive.tar.gz", "lib.so", "Font.WOFF2", "tool.Jar", "blob.bin", "x.cache",
                "mod.o", "doc.PDF"]
    for name in binaries:
        write(repo / name, "not really binary\n")
    write_tree(repo, {"lib.pyw": "w = 1\n", "Makefile": "all:\n", "notes.txt": "n\n", ".png": "dot\n"})
    assert_scan_result(tarvelline.scan(str(repo)), repo,
                       {"lib.pyw": None, "Makefile": "make", "notes.txt": "text"})
    # A name that only begins with a dot has no extension: the walk keeps it (scan then drops it as "*.png").
    assert walked_paths(repo, include_hidden=True) == [".png", "Makefile", "lib.pyw", "notes.txt"]


def test_symbolic_links_stay_inside_the_root(tmp_path, repo):
    write(repo / "real/target.txt", "12345\n")
    write(tmp_path / "private.key", "outside the repository\n")
    links = {
        "inside.md": "real/target.txt",
        "up/link.txt": "../real/target.txt",
        "back_in.txt": "../repo/real/target.txt",      # leaves the root and comes back
        "absolute_in.txt": str(repo / "real/target.txt"),
        "outside.txt": str(tmp_path / "private.key"),
        "escape.txt": "../private.key",
        "dangling.txt": "missing.txt",
        "dir_link": "real",                            # not followed
        "self_dir": ".",
        "loop.txt": "loop.txt",
        "pipe_link.txt": "pipe",
    }
    os.mkfifo(repo / "pipe")                           # never opened: the walk keeps regular files only
    for name, target in links.items():
        (repo / name).parent.mkdir(parents=True, exist_ok=True)
        os.symlink(target, repo / name)
    kept = {"real/target.txt": "text", "inside.md": "markdown", "up/link.txt": "text", "back_in.txt": "text",
            "absolute_in.txt": "text"}
    assert_scan_result(tarvelline.scan(str(repo)), repo, kept)
    assert walked_paths(repo) == sorted(kept)



@pytest.mark.parametrize("fifo", [".gitignore", ".ignore", "sub/.gitignore", ".git", ".git/info/exclude"])
def test_a_fifo_planted_as_an_ignore_or_git_file_is_skipped_without_hanging(repo, fifo):
    # Opening a FIFO for reading waits for a writer; the walk must neither wait nor read it. It runs in
    # a child process so that a hang fails the test instead of stalling the suite.
    write_tree(repo, {"keep.py": "x = 1\n", "sub/also.py": "y = 2\n"})
    if fifo != ".git":
        (repo / ".git/info").mkdir(parents=True)  # .gitignore files count only inside a work tree
    (repo / fifo).parent.mkdir(parents=True, exist_ok=True)
    os.mkfifo(repo / fifo)
    package_root = os.path.dirname(os.path.dirname(tarvelline.__file__))
    script = ("import sys; sys.path.insert(0, sys.argv[1]); import tarvelline; "
              "print(tarvelline.scan(sys.argv[2])['total_files']); "
              "t = tarvelline.Tarvelline(sys.argv[2]); t.load(False, True); "
              "print(*sorted(f['path'] for f in t.files()))")
    done = subprocess.run([sys.executable, "-c", script, package_root, str(repo)],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["2", "keep.py sub/also.py"]

# --- default ignores and exclude lists -------------------------------------------------------------

DEFAULT_IGNORE_CASES = [
    # (relative path, language, kept by scan)
    ("node_modules/react/index.js", "javascript", False),
    ("web/node_modules/react/index.js", "javascript", True),    # "node_modules/**" is anchored at the root
    ("dist", None, True),                                        # "dist/**" needs something below dist
    ("package-lock.json", "json", False),
    ("web/package-lock.json", "json", True),
    ("Cargo.lock", None, False),
    ("crates/Cargo.lock", None, True),
    ("deep/dir/app.min.js", "javascript", False),                # '*' crosses '/'
    ("src/gen/api.generated.ts", "typescript", False),
    ("logs.d/run.log", None, False),
    ("notes.txt~", None, False),
    ("data.csv", None, False),
    ("DATA.CSV", None, True),                                    # patterns are case-sensitive
    ("tests/unit.py", "python", False),
    ("Tests/unit.py", "python", True),
    ("src/test_utils/util.py", "python", False),                 # "**/test_*.*" with '*' crossing '/'
    ("conftest.py", "python", False),
    ("a/b/conftest.py", "python", False),
    ("src/integration/flow.py", "python", False),
    ("pkg/spec/x.rb", "ruby", False),
    ("lib/widget.stories.tsx", "tsx", False),
    ("cmd/latest_test.go", "go", False),
    ("src/latest.py", "python", True),
    ("src/main.py", "python", True),
]


def test_default_ignores_root_against_nested_and_case(repo):
    for relative, _, _ in DEFAULT_IGNORE_CASES:
        write(repo / relative, f"// {relative}\n")
    kept = {relative: language for relative, language, keep in DEFAULT_IGNORE_CASES if keep}
    assert_scan_result(tarvelline.scan(str(repo)), repo, kept)
    # The walk itself kept every one of them.
    assert walked_paths(repo) == sorted(relative for relative, _, _ in DEFAULT_IGNORE_CASES)


EXCLUDE_TREE = {"src/latest/a.py": "a = 1\n", "src/main.py": "m = 1\n", "docs/attest.md": "# a\n",
                "star*name.txt": "s\n"}
EVERY_EXCLUDE_FILE = {"src/latest/a.py": "python", "src/main.py": "python", "docs/attest.md": "markdown",
                      "star*name.txt": "text"}
NOT_GIVEN = object()


@pytest.mark.parametrize("exclude, kept", [
    (["test"], {"src/main.py": "python", "star*name.txt": "text"}),   # a substring, not a component
    ([""], {}),                                                        # the empty text is in every path
    ([], EVERY_EXCLUDE_FILE),
    (None, EVERY_EXCLUDE_FILE),
    (NOT_GIVEN, EVERY_EXCLUDE_FILE),
    (["*.py"], EVERY_EXCLUDE_FILE),                                    # not a glob
    (["star*"], {k: v for k, v in EVERY_EXCLUDE_FILE.items() if k != "star*name.txt"}),
    (["main", "latest"], {"docs/attest.md": "markdown", "star*name.txt": "text"}),
])
def test_exclude_lists_are_plain_substrings(repo, exclude, kept):
    write_tree(repo, EXCLUDE_TREE)
    result = tarvelline.scan(str(repo)) if exclude is NOT_GIVEN else tarvelline.scan(str(repo), exclude=exclude)
    assert_scan_result(result, repo, kept)


# --- roots -----------------------------------------------------------------------------------------

@pytest.mark.parametrize("make_root, kept", [
    (lambda d: write(d / "notes.md", "# notes\n"), {"": "markdown"}),
    (lambda d: write(d / ".hidden.txt", "h\n"), {"": "text"}),              # the root is never filtered
    (lambda d: write(d / "package-lock.json", "{}\n"), {"": "json"}),       # its relative path is empty
    (lambda d: (d / "empty").mkdir() or d / "empty", {}),
], ids=["file", "hidden-file", "default-ignored-name", "empty-directory"])
def test_roots_that_are_files_or_empty(tmp_path, make_root, kept):
    root = make_root(tmp_path)
    result = tarvelline.scan(str(root))
    assert_scan_result(result, root, kept)
    assert result["name"] == root.name


def test_root_given_through_a_link_or_relative_path_is_reported_canonical(tmp_path, repo, monkeypatch):
    write(repo / "a.py", "a = 1\n")
    os.symlink(repo, tmp_path / "link")
    os.symlink(repo / "a.py", tmp_path / "file-link.txt")
    monkeypatch.chdir(tmp_path)
    for given in ["link", "repo", "./link/../repo", str(tmp_path / "link")]:
        result = tarvelline.scan(given)
        assert (result["name"], result["path"]) == ("repo", str(repo))
        assert_scan_result(result, repo, {"a.py": "python"})
    # A link to a file as root: named after the target, its language from the target's name.
    result = tarvelline.scan("file-link.txt")
    assert (result["name"], result["path"]) == ("a.py", str(repo / "a.py"))
    assert result["languages"][0]["language"] == "python"


def test_names_that_are_not_utf8_are_shown_lossily(tmp_path):
    odd_root = os.path.join(os.fsencode(tmp_path), b"r\xe9po")
    os.mkdir(odd_root)
    write(os.fsdecode(os.path.join(odd_root, b"caf\xe9.py")), "c = 1\n")
    os.symlink(odd_root, tmp_path / "link")
    result = tarvelline.scan(str(tmp_path / "link"))
    # The canonical root's last component is not UTF-8: the name falls back, the path is lossy.
    assert (result["name"], result["path"]) == ("repository", str(tmp_path / "r\ufffdpo"))
    assert result["languages"] == [{"language": "python", "files": 1, "lines": 1, "percentage": 100.0}]
    assert walked_paths(tmp_path / "link") == ["caf\ufffd.py"]


@pytest.mark.parametrize("make_path", [
    lambda d: str(d / "missing"),
    lambda d: "relative/missing-dir",
    lambda d: str(write(d / "file.txt", "x") / "below"),
    lambda d: (os.symlink(d / "nowhere", d / "dangling"), str(d / "dangling"))[1],
    lambda d: str(d) + "\0/x",
], ids=["absolute", "relative", "below-a-file", "dangling-link", "nul-byte"])
def test_missing_path_is_reported_as_given(tmp_path, monkeypatch, make_path):
    monkeypatch.chdir(tmp_path)
    path = make_path(tmp_path)
    with pytest.raises(TarvellineError) as raised:
        tarvelline.scan(path)
    assert raised.value.args == ("Path does not exist: " + path,)


# --- figures ---------------------------------------------------------------------------------------

@pytest.mark.parametrize("data, lines", [
    (b"a\nb", 2),
    (b"a\nb\n", 2),
    (b"a\r\nb\r\n", 2),
    (b"\n", 1),
    (b"", 0),
    (b"\xff" * 1000, 25),      # not UTF-8: lines from the size, 1000 / 40
    (b"\xff" * 39, 0),
    (b"ok\n" + b"\xc3" + b"x" * 996, 25),
], ids=["no-final-newline", "final-newline", "crlf", "only-newline", "empty", "binary-1000", "binary-39",
        "truncated-sequence"])
def test_line_and_token_figures_of_one_file(tmp_path, data, lines):
    path = write(tmp_path / "one.txt", data)
    result = tarvelline.scan(str(path))
    assert result["total_lines"] == lines
    # Text is counted as text; anything else keeps the walk's size estimate.
    assert result["total_tokens"] == file_figures(data)[1]
    assert result["languages"] == [{"language": "text", "files": 1, "lines": lines, "percentage": 100.0}]


def test_empty_file_has_no_tokens_and_still_counts_for_its_language(repo):
    write(repo / "empty.py", "")
    result = tarvelline.scan(str(repo))
    assert result["total_tokens"] == dict.fromkeys(TOKEN_FIELDS, 0)
    assert result["languages"] == [{"language": "python", "files": 1, "lines": 0, "percentage": 100.0}]


@pytest.mark.parametrize("extra, languages", [
    ({}, [{"language": "markdown", "files": 2, "lines": 2, "percentage": 66.66667175292969},
          {"language": "python", "files": 1, "lines": 1, "percentage": 33.333335876464844}]),
    # A file without a language counts in the totals only, so the percentages add up to less than 100.
    ({"LICENSE": "MIT\n"}, [{"language": "markdown", "files": 2, "lines": 2, "percentage": 50.0},
                            {"language": "python", "files": 1, "lines": 1, "percentage": 25.0}]),
])
def test_language_percentages_in_single_precision(repo, extra, languages):
    write_tree(repo, {"a.py": "a = 1\n", "README.md": "# r\n", "docs/guide.md": "# g\n", **extra})
    result = tarvelline.scan(str(repo))
    assert result["languages"] == languages
    assert result["total_files"] == 3 + len(extra)


@pytest.mark.parametrize("call, prefix", [
    (lambda root: tarvelline.scan(root, include_hidden=1), "argument 'include_hidden': 'int' object"),
    (lambda root: tarvelline.scan(root, False, None), "argument 'respect_gitignore': 'NoneType' object"),
])
def test_flags_take_only_bool(repo, call, prefix):
    with pytest.raises(TypeError) as raised:
        call(str(repo))
    assert raised.value.args[0].startswith(prefix + " cannot be converted to '")

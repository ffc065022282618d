"""The module as Python sees it: names, signatures, docstrings, classes."""
import glob
import inspect
import os
import re
import shutil
import subprocess
import sys

import pytest

import tarvelline
from tarvelline import _tarvelline

FUNCTIONS = [
    ("pack", '(path, format="xml", model="claude", compression="balanced", map_budget=2000, max_symbols=50, '
             'redact_secrets=True, skip_symbols=False)', "Pack a repository into an LLM-optimized format"),
    ("scan", "(path, include_hidden=False, respect_gitignore=True, exclude=None)",
     "Scan a repository and return statistics"),
    ("count_tokens", '(text, model="claude")', "Count tokens in text for a specific model"),
    ("scan_security", "(path)", "Scan repository for security issues"),
    ("semantic_compress", "(text, similarity_threshold=0.7, budget_ratio=0.5)",
     "Compress text using semantic compression"),
    ("is_git_repo", "(path)", "Check if a path is a git repository"),
    ("build_index", "(path, force=False, include_tests=False, max_file_size=None, exclude=None, incremental=False)",
     "Build or update the symbol index for a repository"),
    ("index_status", "(path)", "Get the status of an existing index"),
    ("find_symbol", "(path, name)", "Find a symbol by name"),
    ("get_callers", "(path, symbol_name)", "Get all callers of a symbol"),
    ("get_callees", "(path, symbol_name)", "Get all callees of a symbol"),
    ("get_references", "(path, symbol_name)", "Get all references to a symbol"),
    ("get_call_graph", "(path, max_nodes=None, max_edges=None)", "Get the complete call graph"),
    ("find_symbol_filtered", "(path, name, kinds=None, exclude_kinds=None)", "Find a symbol by name with filtering"),
    ("get_callers_filtered", "(path, symbol_name, kinds=None, exclude_kinds=None)",
     "Get all callers of a symbol with filtering"),
    ("get_callees_filtered", "(path, symbol_name, kinds=None, exclude_kinds=None)",
     "Get all callees of a symbol with filtering"),
    ("get_references_filtered", "(path, symbol_name, kinds=None, exclude_kinds=None)",
     "Get all references to a symbol with filtering"),
    ("chunk", '(path, strategy="module", max_tokens=8000, overlap=0, model="claude", priority_first=False, '
              'exclude=None)', "Split a repository into chunks for incremental processing"),
    ("analyze_impact", "(path, files, depth=2, include_tests=False, model=None, exclude=None, include=None)",
     "Analyze the impact of changes to files or symbols"),
    ("get_diff_context", '(path, from_ref="", to_ref="HEAD", depth=2, budget=50000, include_diff=False, '
                         'model=None, exclude=None, include=None)',
     "Get context-aware diff with surrounding symbols and dependencies"),
    ("get_changed_symbols_filtered", '(path, from_ref="", to_ref="HEAD", kinds=None, exclude_kinds=None)',
     "Get symbols changed in a diff with filtering and change type (Features #6 & #7)"),
    ("get_transitive_callers", "(path, symbol_name, max_depth=3, max_results=100)",
     "Get all functions that eventually call a symbol (Feature #8)"),
    ("get_call_sites_with_context", "(path, symbol_name, lines_before=3, lines_after=3)",
     "Get call sites with surrounding code context (Feature #9)"),
    ("embed", "(path, max_tokens=1000, min_tokens=50, context_lines=5, include_imports=True, "
              "include_top_level=True, include_tests=False, security_scan=True, include_patterns=None, "
              "exclude_patterns=None, manifest_path=None, diff_only=False)",
     "Generate embedding chunks for a repository"),
    ("load_embed_manifest", "(path)", "Load an embedding manifest"),
    ("delete_embed_manifest", "(path)", "Delete an embedding manifest"),
]

TARVELLINE_METHODS = [
    ("load", "($self, include_hidden, respect_gitignore)", "Scan the repository and load it into memory"),
    ("stats", "($self)", "Get repository statistics"),
    ("pack", '($self, format="xml", model="claude", compression="balanced", map_budget=2000, max_symbols=50)',
     "Pack the repository into an LLM-optimized format"),
    ("map", "($self, map_budget=2000, max_symbols=50)", "Get the repository map"),
    ("scan_security", "($self)", "Scan for security issues"),
    ("files", "($self)", "Get list of files in the repository"),
]

GIT_METHODS = [
    ("current_branch", "($self)", "Get the current branch name"),
    ("current_commit", "($self)", "Get the current commit hash"),
    ("status", "($self)", "Get working tree status"),
    ("diff_files", "($self, from_ref, to_ref)", "Get files changed between two commits"),
    ("log", "($self, count=10)", "Get recent commits"),
    ("file_log", "($self, path, count=10)", "Get commits that modified a specific file"),
    ("blame", "($self, path)", "Get blame information for a file"),
    ("ls_files", "($self)", "Get list of files tracked by git"),
    ("diff_content", "($self, from_ref, to_ref, path)", "Get diff content between two commits for a file"),
    ("uncommitted_diff", "($self, path)", "Get diff content for uncommitted changes in a file"),
    ("all_uncommitted_diffs", "($self)", "Get diff for all uncommitted changes"),
    ("has_changes", "($self, path)", "Check if a file has uncommitted changes"),
    ("last_modified_commit", "($self, path)", "Get the last commit that modified a file"),
    ("file_change_frequency", "($self, path, days=30)", "Get file change frequency in recent days"),
    ("file_at_ref", "($self, path, git_ref)", "Get file content at a specific git ref (commit, branch, tag)"),
    ("diff_hunks", "($self, from_ref, to_ref, path=None)", "Parse diff between two refs into structured hunks"),
    ("uncommitted_hunks", "($self, path=None)",
     "Parse uncommitted changes (working tree vs HEAD) into structured hunks"),
    ("staged_hunks", "($self, path=None)", "Parse staged changes into structured hunks"),
]


def test_all_and_version():
    expected = ["__version__"] + [name for name, _, _ in FUNCTIONS] + ["Tarvelline", "GitRepo", "TarvellineError"]
    assert _tarvelline.__all__ == expected
    assert tarvelline.__all__ == expected
    assert _tarvelline.__version__ == "0.6.0" == tarvelline.__version__
    for name in expected:
        assert getattr(tarvelline, name) is getattr(_tarvelline, name)


@pytest.mark.parametrize("name,signature,summary", FUNCTIONS)
def test_function_signature_and_docstring(name, signature, summary):
    function = getattr(_tarvelline, name)
    assert function.__name__ == name
    assert function.__text_signature__ == signature
    assert function.__doc__.splitlines()[0] == summary
    assert function.__module__ == _tarvelline.__name__
    doc = function.__doc__
    assert "\nArgs:\n" in doc and "\nReturns:\n" in doc and "\nExample:\n" in doc
    assert "import tarvelline" in doc


@pytest.mark.parametrize(
    "cls,methods", [(tarvelline.Tarvelline, TARVELLINE_METHODS), (tarvelline.GitRepo, GIT_METHODS)],
    ids=["Tarvelline", "GitRepo"])
def test_method_signatures_and_docstrings(cls, methods):
    assert [m for m, _, _ in methods] == [n for n in cls.__dict__ if not n.startswith("__")]
    for name, signature, summary in methods:
        method = getattr(cls, name)
        assert method.__text_signature__ == signature, name
        assert method.__doc__.splitlines()[0] == summary, name


def test_pack_signature_defaults():
    parameters = list(inspect.signature(tarvelline.pack).parameters.values())
    assert [p.name for p in parameters][0] == "path" and len(parameters) == 8
    assert [p.default for p in parameters[1:]] == ["xml", "claude", "balanced", 2000, 50, True, False]


def test_classes():
    for cls, doc_head in [(tarvelline.Tarvelline, "Tarvelline class for object-oriented interface"),
                          (tarvelline.GitRepo, "Git repository wrapper for Python")]:
        assert cls.__module__ == "builtins"
        assert cls.__qualname__ == cls.__name__
        assert cls.__text_signature__ == "(path)"
        assert cls.__doc__.startswith(doc_head + "\n\n")
        assert "Example:\n    >>> from tarvelline import " + cls.__name__ in cls.__doc__
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    assert "\n\nProvides access to git operations like status, diff, log, and blame.\n\n" in tarvelline.GitRepo.__doc__


def test_tarvelline_error_type():
    error = tarvelline.TarvellineError
    assert issubclass(error, Exception)
    assert error.__module__ == "tarvelline"
    assert error.__qualname__ == "TarvellineError"
    assert error.__doc__ is None


def test_tarvelline_shell(tmp_path):
    obj = tarvelline.Tarvelline(".")
    assert str(obj) == "Tarvelline repository at ."
    assert repr(obj) == "Tarvelline('.')"
    assert not hasattr(obj, "__dict__")
    quoted = tmp_path / "it's"
    quoted.mkdir()
    assert repr(tarvelline.Tarvelline(str(quoted))) == f"Tarvelline('{quoted}')"
    regular = tmp_path / "file.txt"
    regular.write_text("x")
    assert str(tarvelline.Tarvelline(str(regular))).endswith("file.txt")
    with pytest.raises(OSError) as excinfo:
        tarvelline.Tarvelline("/does/not/exist")
    assert excinfo.value.args == ("Path does not exist: /does/not/exist",)
    with pytest.raises(OSError, match="^Path does not exist: "):
        tarvelline.Tarvelline(str(tmp_path) + "\0/x")
    with pytest.raises(TypeError) as excinfo:
        tarvelline.Tarvelline()
    assert str(excinfo.value) == "Tarvelline.__new__() missing 1 required positional argument: 'path'"
    with pytest.raises(TypeError):
        obj.stats(1)  # a no-argument method, refused by the interpreter


def test_git_repo_shell(tmp_path):
    with pytest.raises(tarvelline.TarvellineError) as excinfo:
        tarvelline.GitRepo(str(tmp_path))
    assert excinfo.value.args == ("Failed to open git repo: Not a git repository",)
    with pytest.raises(tarvelline.TarvellineError):
        tarvelline.GitRepo(str(tmp_path) + "\0")
    (tmp_path / ".git").mkdir()
    repo = tarvelline.GitRepo(str(tmp_path))
    assert repr(repo) == str(repo) == "GitRepo(<git repository>)"
    assert str(tmp_path) not in repr(repo)


def test_is_git_repo(tmp_path):
    plain = tmp_path / "plain"
    plain.mkdir()
    assert tarvelline.is_git_repo(str(plain)) is False
    assert tarvelline.is_git_repo("/does/not/exist") is False
    assert tarvelline.is_git_repo(str(plain) + "\0") is False

    as_dir = tmp_path / "dir"
    (as_dir / ".git").mkdir(parents=True)
    assert tarvelline.is_git_repo(str(as_dir)) is True
    assert tarvelline.is_git_repo(str(as_dir) + "/") is True
    (as_dir / "sub").mkdir()
    assert tarvelline.is_git_repo(str(as_dir / "sub")) is False

    as_file = tmp_path / "worktree"
    as_file.mkdir()
    (as_file / ".git").write_text("gitdir: elsewhere\n")
    assert tarvelline.is_git_repo(str(as_file)) is True

    linked = tmp_path / "linked"
    linked.mkdir()
    os.symlink(as_dir / ".git", linked / ".git")
    assert tarvelline.is_git_repo(str(linked)) is True
    dangling = tmp_path / "dangling"
    dangling.mkdir()
    os.symlink(tmp_path / "missing", dangling / ".git")
    assert tarvelline.is_git_repo(str(dangling)) is False


def test_second_initialisation_raises_import_error(package_root):
    code = (
        "import importlib, sys\n"
        "import tarvelline._tarvelline\n"
        "del sys.modules['tarvelline._tarvelline']\n"
        "try:\n"
        "    importlib.import_module('tarvelline._tarvelline')\n"
        "except ImportError as e:\n"
        "    print('ImportError', e)\n"
    )
    out = subprocess.run([sys.executable, "-c", code], env={**os.environ, "PYTHONPATH": str(package_root)},
                         capture_output=True, text=True, check=True)
    assert out.stdout.startswith("ImportError ")


def _other_interpreters():
    """Real interpreter binaries other than the one running the tests (version managers' shims skipped)."""
    candidates = [shutil.which("python3") or ""]
    for pattern in ("/usr/bin/python3.*", "/usr/local/bin/python3.*", os.path.expanduser("~/.pyenv/versions/*/bin/python3")):
        candidates += sorted(glob.glob(pattern))
    seen = {os.path.realpath(sys.executable)}
    found = []
    for path in candidates:
        real = os.path.realpath(path) if path else ""
        if not real or "/shims/" in path or real in seen or not os.access(real, os.X_OK):
            continue
        if not re.fullmatch(r"python3(\.\d+)?", os.path.basename(real)):
            continue
        seen.add(real)
        found.append(real)
    return found


def test_module_imports_in_other_interpreters(package_root):
    others = _other_interpreters()
    if not others:
        pytest.skip("no other CPython on this machine")
    for interpreter in others:
        version = subprocess.run([interpreter, "-c", "import sys; print(sys.version_info >= (3, 10))"],
                                 capture_output=True, text=True)
        if version.stdout.strip() != "True":
            continue
        out = subprocess.run([interpreter, "-c", "import tarvelline; print(tarvelline.__version__)"],
                             env={**os.environ, "PYTHONPATH": str(package_root)},
                             capture_output=True, text=True)
        assert out.returncode == 0, (interpreter, out.stderr)
        assert out.stdout.strip() == "0.6.0"


# Calls one query again and again under an address-space limit raised 64 KiB at a time, from
# what the process already holds up to where the call succeeds: memory runs out at every stage of
# the call, also while the result's dicts and strings are built. One worker thread only, so no
# thread is started under the limit.
RUN_OUT_OF_MEMORY = """
import collections, os, resource, sys
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
import tarvelline
call = lambda: tarvelline.get_call_sites_with_context(sys.argv[1], "target")
call()
size = next(int(l.split()[1]) * 1024 for l in open("/proc/self/status") if l.startswith("VmSize"))
outcomes = collections.Counter()
extra = 0
while outcomes["ok"] < 3 and extra < 64 * 2**20:
    resource.setrlimit(resource.RLIMIT_AS, (size + extra, resource.RLIM_INFINITY))
    try:
        call()
        outcomes["ok"] += 1
    except BaseException as e:
        outcomes[type(e).__name__] += 1
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    extra += 2**16
print(sorted(outcomes))
"""


# The address sanitizer reserves terabytes of address space and aborts when it cannot map its own
# memory, so an address-space limit tests the sanitizer, not this code.
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="address-space limits abort the sanitizer")
def test_memory_running_out_raises_memory_error(tmp_path, package_root):
    from index_query_fixtures import sym, write_index, write_source
    # 10,000 call sites whose dicts need several times the memory of the engine's own result.
    root = str(tmp_path)
    targets, callers = 50, 200
    write_source(root, "a.js", "".join(f"function c{i}(a){{return target(a)}}\n" for i in range(callers)))
    symbols = [sym(f"c{i}", line=i + 1) for i in range(callers)]
    symbols += [sym("target", file_id=1, line=1) for _ in range(targets)]
    write_index(root, ["a.js", "t.js"], symbols, calls=[(c, callers + t) for t in range(targets) for c in range(callers)])
    out = subprocess.run([sys.executable, "-c", RUN_OUT_OF_MEMORY, root], capture_output=True, text=True,
                         env={**os.environ, "PYTHONPATH": str(package_root)}, timeout=120)
    assert (out.returncode, out.stderr) == (0, "")
    assert out.stdout.strip() == "['MemoryError', 'ok']"

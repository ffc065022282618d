"""embed: argument checks, the run's failures and the exact shape of its result and chunk dicts."""
import errno
import os
import re
import shutil
import threading
import time

import pytest
import tarvelline

CHUNK_KEYS = ["id", "full_hash", "content", "tokens", "kind", "source", "context"]
SOURCE_ORDER = ["file", "lines", "symbol", "fqn", "language", "parent", "visibility", "is_test"]
CONTEXT_ORDER = ["docstring", "comments", "signature", "calls", "called_by", "imports", "tags"]
KINDS = {"function", "method", "class", "struct", "enum", "interface", "trait", "module", "constant", "variable",
         "imports", "top_level", "function_part"}

SHOP = '''import os


def validate(item):
    """Check one item."""
    return item is not None


def add_item(cart, item):
    validate(item)
    cart.append(item)
    return cart
'''

NO_CHUNKS = ("No code chunks found\n\nPossible causes:\n  - Include patterns too restrictive: default\n"
             "  - Exclude patterns too broad: default\n  - No supported languages in repository\n\n"
             "Fix: Check -i/--include and -e/--exclude patterns")


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    (root / "src").mkdir(parents=True)
    (root / "src" / "shop.py").write_text(SHOP)
    return root


def is_ordered_subsequence(keys, order):
    positions = [order.index(k) for k in keys]
    return positions == sorted(positions)


def test_result_and_chunk_dicts(repo):
    result = tarvelline.embed(str(repo), min_tokens=0, context_lines=0)
    assert list(result) == ["version", "settings", "chunks", "summary"]
    assert result["version"] == 2
    assert result["settings"] == {"max_tokens": 1000, "min_tokens": 0, "context_lines": 0, "include_imports": True,
                                  "include_top_level": True, "include_tests": False, "security_scan": True}
    chunks = result["chunks"]
    assert result["summary"] == {"total_chunks": len(chunks), "total_tokens": sum(c["tokens"] for c in chunks)}
    for chunk in chunks:
        assert list(chunk) == CHUNK_KEYS
        assert re.fullmatch(r"ec_[0-9a-f]{32}", chunk["id"]) and chunk["full_hash"].startswith(chunk["id"][3:])
        assert re.fullmatch(r"[0-9a-f]{64}", chunk["full_hash"])
        assert chunk["kind"] in KINDS
        assert is_ordered_subsequence(list(chunk["source"]), SOURCE_ORDER)
        assert is_ordered_subsequence(list(chunk["context"]), CONTEXT_ORDER)
        assert isinstance(chunk["source"]["lines"], tuple) and len(chunk["source"]["lines"]) == 2
        assert all(v for k, v in chunk["context"].items() if k != "docstring" and k != "signature")

    by_symbol = {c["source"]["symbol"]: c for c in chunks}
    validate = by_symbol["validate"]
    assert validate["content"] == 'def validate(item):\n    """Check one item."""\n    return item is not None'
    assert validate["kind"] == "function"
    # The whole path, root included, marks test code: pytest's folders hold "test".
    root_is_test = any(word in os.path.realpath(repo).lower() for word in ("test", "spec"))
    assert validate["source"] == {"file": "src/shop.py", "lines": (4, 6), "symbol": "validate",
                                  "fqn": "src::shop::validate", "language": "Python", "visibility": "public",
                                  "is_test": root_is_test}
    assert validate["context"] == {"docstring": "Check one item.", "signature": "def validate(item):",
                                   "called_by": ["src::shop::add_item"], "tags": ["validation"]}
    assert by_symbol["add_item"]["context"]["calls"][0] == "validate"
    assert by_symbol["import os"]["kind"] == "imports"
    assert "<top_level>" not in by_symbol  # every line left over is blank
    order = [(c["source"]["file"], c["source"]["lines"], c["source"]["symbol"], c["id"]) for c in chunks]
    assert order == sorted(order)


def test_parts_of_a_large_symbol(repo):
    body = "".join(f"    total += {i} * weight_{i}\n" for i in range(200))
    (repo / "src" / "big.py").write_text("def heavy(weight):\n    total = 0\n" + body + "    return total\n")
    chunks = tarvelline.embed(str(repo), max_tokens=300, min_tokens=10, include_patterns=["src/big.py"])["chunks"]
    parts = [c for c in chunks if c["kind"] == "function_part"]
    assert len(parts) > 2 and len(parts) == len(chunks)
    for n, part in enumerate(sorted(parts, key=lambda c: c["part"]["part"]), start=1):
        assert list(part) == CHUNK_KEYS + ["part"]
        assert list(part["part"]) == ["part", "of", "parent_id", "parent_signature"]
        assert part["part"]["part"] == n and part["part"]["of"] == len(parts)
        assert part["part"]["parent_signature"] == "def heavy(weight):"
        assert part["source"]["symbol"] == f"heavy_part{n}" and part["source"]["parent"] == "heavy"
        assert "fqn" not in part["source"] and part["context"] == {"signature": "def heavy(weight):"}


def test_same_output_on_every_run(repo):
    (repo / "src" / "more.py").write_text(SHOP.replace("validate", "check"))
    # Each run as a first run: a manifest of its own, so no comparison is added.
    first, second = (tarvelline.embed(str(repo), manifest_path=str(repo.parent / name)) for name in ("a.bin", "b.bin"))
    assert first == second


def test_secrets_are_masked_unless_scanning_is_off(repo):
    key = "AKIA" + "ABCDEFGHIJ234567"
    (repo / "src" / "keys.py").write_text(f'def connect():\n    key = "{key}"\n    return key\n')
    masked = tarvelline.embed(str(repo), min_tokens=0, include_patterns=["*keys.py"])["chunks"]
    assert masked and all(key not in c["content"] for c in masked)
    plain = tarvelline.embed(str(repo), min_tokens=0, include_patterns=["*keys.py"], security_scan=False)
    assert any(key in c["content"] for c in plain["chunks"])
    assert plain["settings"]["security_scan"] is False


def test_run_failures(repo, tmp_path):
    with pytest.raises(tarvelline.TarvellineError) as missing:
        tarvelline.embed(str(tmp_path / "nowhere"))
    assert missing.value.args == ("Path does not exist: " + str(tmp_path / "nowhere"),)
    with pytest.raises(tarvelline.TarvellineError) as nul:
        tarvelline.embed(str(repo) + "\0x")
    assert nul.value.args[0].startswith("Path does not exist: ")
    file_path = repo / "src" / "shop.py"
    with pytest.raises(tarvelline.TarvellineError, match=r"^Not a directory: ") as not_dir:
        tarvelline.embed(str(file_path))
    assert not_dir.value.args == ("Not a directory: " + str(file_path),)
    with pytest.raises(tarvelline.TarvellineError) as no_chunks:
        tarvelline.embed(str(repo), include_patterns=["*.rs"])
    assert no_chunks.value.args == (NO_CHUNKS,)
    with pytest.raises(tarvelline.TarvellineError) as bad_glob:
        tarvelline.embed(str(repo), include_patterns=["*.py"], exclude_patterns=["[a"])
    assert bad_glob.value.args[0].startswith("Invalid glob pattern: '[a'\n  Error: Pattern syntax error near position ")
    assert bad_glob.value.args[0].split("\n")[1].endswith(": invalid range pattern")


@pytest.mark.parametrize("kwargs, text", [
    ({"max_tokens": 100001}, "Invalid settings: max_tokens - exceeds limit of 100000\n\n"
                             "Fix: Check your --max_tokens argument or config file"),
    ({"max_tokens": 50, "min_tokens": 60}, "Invalid settings: min_tokens - cannot exceed max_tokens\n\n"
                                           "Fix: Check your --min_tokens argument or config file"),
])
def test_invalid_settings_are_refused_before_reading(tmp_path, kwargs, text):
    with pytest.raises(tarvelline.TarvellineError) as error:
        tarvelline.embed(str(tmp_path), **kwargs)  # an empty directory would give "No code chunks found"
    assert error.value.args == (text,)


@pytest.mark.parametrize("kwargs, error, start", [
    ({"max_tokens": -1}, OverflowError, "argument 'max_tokens': out of range integral type conversion attempted"),
    ({"include_patterns": "*.py"}, TypeError, "argument 'include_patterns': "),
    ({"security_scan": 1}, TypeError, "argument 'security_scan': "),
    ({"diff_only": None}, TypeError, "argument 'diff_only': "),
    ({"manifest_path": 3}, TypeError, "argument 'manifest_path': "),
])
def test_argument_conversion(repo, kwargs, error, start):
    with pytest.raises(error) as raised:
        tarvelline.embed(str(repo), **kwargs)
    assert str(raised.value).startswith(start)


def test_link_out_of_the_repository_fails_the_run(repo, tmp_path):
    outside = tmp_path / "outside.py"
    outside.write_text(SHOP)
    os.symlink(outside, repo / "src" / "linked.py")
    with pytest.raises(tarvelline.TarvellineError) as error:
        tarvelline.embed(str(repo))
    assert error.value.args[0].startswith(
        "Multiple files failed to process:\n  " + os.path.realpath(repo) + "/src/linked.py: Path traversal detected\n")


def open_fifo_writer(fifo, walker):
    """The FIFO opened for writing once a reader waits on it; None when the walk ends first."""
    deadline = time.monotonic() + 30
    while walker.is_alive() and time.monotonic() < deadline:
        try:
            return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno != errno.ENXIO:
                raise
        time.sleep(0.01)
    return None


def test_a_directory_removed_mid_walk_is_skipped_as_if_never_walked(tmp_path):
    # The walk lists the root, then opens its .ignore and, in a git work tree, its .gitignore,
    # before it enters the subdirectories. As FIFOs, each holds the walk until a writer opens
    # it: once the walk waits on the second, the directory is removed, after it was listed and
    # before it is entered.
    root = tmp_path / "repo"
    (root / "gone").mkdir(parents=True)
    (root / ".git").mkdir()
    (root / "gone" / "lost.py").write_text("def lost():\n    return 1\n")
    (root / "kept.py").write_text("def kept():\n    return 2\n")
    os.mkfifo(root / ".ignore")
    os.mkfifo(root / ".gitignore")
    outcome = {}

    def run():
        try:
            outcome["chunks"] = tarvelline.embed(str(root), manifest_path=str(tmp_path / "m.bin"))["chunks"]
        except Exception as error:  # noqa: BLE001  (reported below)
            outcome["error"] = error

    walker = threading.Thread(target=run)
    walker.start()
    writers = [open_fifo_writer(root / ".ignore", walker)]
    if writers[0] is not None:
        shutil.rmtree(root / "gone")
        writers.append(open_fifo_writer(root / ".gitignore", walker))
    for fd in writers:
        if fd is not None:
            os.close(fd)
    walker.join(60)
    if None in writers:
        pytest.skip("the walk does not wait on FIFO ignore files, so it cannot be held mid-walk")
    assert "error" not in outcome, outcome.get("error")
    assert {c["source"]["file"] for c in outcome["chunks"]} == {"kept.py"}


def test_docstring_and_signature():
    assert tarvelline.embed.__text_signature__ == (
        "(path, max_tokens=1000, min_tokens=50, context_lines=5, include_imports=True, include_top_level=True, "
        "include_tests=False, security_scan=True, include_patterns=None, exclude_patterns=None, manifest_path=None, "
        "diff_only=False)")
    assert tarvelline.embed.__doc__.startswith(
        "Generate embedding chunks for a repository\n\nCreates deterministic, content-addressable code chunks "
        "optimized for\nvector database embeddings. Supports incremental updates via manifest.\n\nArgs:\n")
    assert tarvelline.embed.__doc__.endswith(
        "    >>> for chunk in result[\"chunks\"]:\n    ...     print(f\"{chunk['id']}: {chunk['source']['symbol']}\")")

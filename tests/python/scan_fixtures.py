"""Fixture repositories and reference figures shared by the scan, Tarvelline and scan_security tests.

The reference figures are worked out here independently of the engine: line counts from the
bytes, size estimates in single precision, text counts through count_tokens."""
import os
import pathlib
import struct
import subprocess

import pytest
import tarvelline

TOKEN_FIELDS = ["o200k", "cl100k", "claude", "gemini", "llama", "mistral", "deepseek", "qwen", "cohere", "grok"]
SCAN_KEYS = ["name", "path", "total_files", "total_lines", "total_tokens", "languages"]
LANGUAGE_KEYS = ["language", "files", "lines", "percentage"]
FINDING_KEYS = ["file", "line", "severity", "kind", "pattern"]

# The model whose count_tokens figure each field of a text's counts equals.
FIELD_MODELS = {"o200k": "gpt-4o", "cl100k": "gpt-4", "claude": "claude", "gemini": "gemini", "llama": "llama",
                "mistral": "mistral", "deepseek": "deepseek", "qwen": "qwen", "cohere": "cohere", "grok": "grok"}

# The walk estimates a file's tokens from its size alone: size / ratio in single precision.
SIZE_RATIOS = {"o200k": 4.0, "cl100k": 3.7, "claude": 3.5, "gemini": 3.8, "llama": 3.5, "mistral": 3.5,
               "deepseek": 3.5, "qwen": 3.5, "cohere": 3.6, "grok": 3.5}

U32_MAX = 2**32 - 1
SCAN_SIZE_LIMIT = 52428800
SECURITY_SIZE_LIMIT = 10485760


def isolate_environment(monkeypatch, home):
    """No configuration or global excludes file of the machine may reach the walk or git."""
    home.mkdir(parents=True, exist_ok=True)
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(home / ".config"))
    monkeypatch.setenv("GIT_CONFIG_GLOBAL", "/dev/null")
    monkeypatch.setenv("GIT_CONFIG_NOSYSTEM", "1")
    for name in ("GIT_DIR", "GIT_WORK_TREE", "GIT_CEILING_DIRECTORIES"):
        monkeypatch.delenv(name, raising=False)


@pytest.fixture(autouse=True)
def quiet_home(monkeypatch, tmp_path):
    """Every test of a module that imports this fixture runs with its own empty home."""
    isolate_environment(monkeypatch, tmp_path / "home")


def write(path, data=b""):
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return path


def write_tree(root, files):
    """Writes {relative path: content} below root."""
    for relative, data in files.items():
        write(root / relative, data)


def sparse(path, size, head=b""):
    """A file of `size` bytes that costs no disk: `head`, then a hole of NUL bytes."""
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)
    return path


def git_init(root):
    root.mkdir(parents=True, exist_ok=True)
    subprocess.run(["git", "init", "-q", str(root)], check=True, env=os.environ.copy())


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def size_estimate(size):
    """The walk's per-model token estimate for a file of `size` bytes."""
    s = f32(float(size))
    return {field: min(int(f32(s / f32(ratio))), U32_MAX) for field, ratio in SIZE_RATIOS.items()}


def text_counts(text):
    return {field: tarvelline.count_tokens(text, model) for field, model in FIELD_MODELS.items()}


def as_text(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def text_line_count(text):
    return text.count("\n") + (1 if text and not text.endswith("\n") else 0)


def file_figures(data):
    """(lines, token counts) that scan gives a file: from its text, or from its size when it is not UTF-8."""
    text = as_text(data)
    if text is None:
        return len(data) // 40, size_estimate(len(data))
    return text_line_count(text), text_counts(text)


def percentage(files, total):
    return f32(f32(files / total) * 100.0) if total else 0.0


def by_count_then_name(languages):
    return sorted(languages, key=lambda entry: (-entry["files"], entry["language"]))


def expected_scan(root, files):
    """The dict scan gives for `root` when it keeps exactly `files` ({relative path: language or None});
    languages with equal file counts are put in name order."""
    root = pathlib.Path(root)
    total_lines = 0
    totals = dict.fromkeys(TOKEN_FIELDS, 0)
    languages = {}
    for relative, language in files.items():
        data = (root / relative).read_bytes() if relative else root.read_bytes()
        lines, counts = file_figures(data)
        total_lines += lines
        for field in TOKEN_FIELDS:
            totals[field] = min(totals[field] + counts[field], U32_MAX)
        if language is not None:
            entry = languages.setdefault(language, {"language": language, "files": 0, "lines": 0})
            entry["files"] += 1
            entry["lines"] += lines
    for entry in languages.values():
        entry["percentage"] = percentage(entry["files"], len(files))
    canonical = os.path.realpath(root)
    return {"name": os.path.basename(canonical), "path": canonical, "total_files": len(files),
            "total_lines": total_lines, "total_tokens": totals,
            "languages": by_count_then_name(languages.values())}


def assert_scan_result(result, root, files):
    """`result` is exactly the scan dict for `root` keeping `files`, with every key in its order."""
    assert list(result) == SCAN_KEYS
    assert list(result["total_tokens"]) == TOKEN_FIELDS
    assert all(list(entry) == LANGUAGE_KEYS for entry in result["languages"])
    counts = [entry["files"] for entry in result["languages"]]
    assert counts == sorted(counts, reverse=True), "languages must come most files first"
    # Only the order among equal counts is left open.
    assert {**result, "languages": by_count_then_name(result["languages"])} == expected_scan(root, files)


def walked_paths(root, include_hidden=False, respect_gitignore=True):
    """The relative paths the walk keeps, as a freshly loaded Tarvelline lists them (no default ignores)."""
    tarv = tarvelline.Tarvelline(str(root))
    tarv.load(include_hidden, respect_gitignore)
    return sorted(f["path"] for f in tarv.files())


def mask(secret):
    """The masked form of a matched text: short texts all asterisks, longer ones keep up to four
    characters at each end."""
    n = len(secret)
    if n < 9:
        return "*" * n
    k = min(n // 4, 4)
    return secret[:k] + "*" * (n - 2 * k) + secret[n - k:]

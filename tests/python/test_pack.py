"""pack, Tarvelline.pack and Tarvelline.map from Python: argument and name errors, the order of the
steps, redaction, skip_symbols, default ignores, unreadable text, format names, compression and the
map dict."""
import json
import shutil
import struct

import pytest

import tarvelline
from tarvelline import Tarvelline, TarvellineError

UNKNOWN_FORMAT = "Unknown format: html. Use 'xml', 'markdown', 'json', 'yaml', 'toon', or 'plain'"
UNKNOWN_COMPRESSION = ("Unknown compression: max. Use 'none', 'minimal', 'balanced', 'aggressive', 'extreme', "
                       "'focused', or 'semantic'")
UNKNOWN_MODEL_PREFIX = "Unknown model: nope. Supported: "
KEY_SYMBOL_KEYS = ["name", "kind", "file", "line", "rank", "importance"]

# The load of a Tarvelline object reads every file's text but runs no symbol
# extraction, although the object's pack and map are meant to work from the
# symbols that load extracted. Every test below that needs those symbols fails
# until the load extracts them.
SECRET_LINE = 'password = "hunter2hunter2"'
# The whole match, key word to value without its closing quote: 26 characters,
# four kept at each end.
MASKED_LINE = 'pass' + '*' * 18 + 'ter2"'


def write_tree(root, files):
    for relative, data in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return root


@pytest.fixture
def small_repo(tmp_path):
    return write_tree(tmp_path / "small", {
        "src/app.py": "def serve(port):\n    return port\n\n\nclass Handler:\n    pass\n",
        "settings.py": SECRET_LINE + "\n# " + SECRET_LINE + "\n",
    })


@pytest.fixture
def missing_path(tmp_path):
    return str(tmp_path / "does-not-exist")


# --- Names are parsed before the scan ---

@pytest.mark.parametrize("kwargs,message", [
    ({"format": "html"}, UNKNOWN_FORMAT),
    ({"format": "HTML"}, UNKNOWN_FORMAT),
    ({"compression": "Max"}, UNKNOWN_COMPRESSION),
    ({"format": "html", "model": "nope", "compression": "max"}, UNKNOWN_FORMAT),
    ({"model": "nope", "compression": "max"}, None),
])
def test_unknown_names_raise_value_error_before_the_scan(missing_path, kwargs, message):
    with pytest.raises(ValueError) as caught:
        tarvelline.pack(missing_path, **kwargs)
    if message is None:
        assert str(caught.value).startswith(UNKNOWN_MODEL_PREFIX)
    else:
        assert str(caught.value) == message
    assert not isinstance(caught.value, TarvellineError)


@pytest.mark.parametrize("fmt", ["xml", "JSON", "yml", "text"])
def test_missing_path_with_valid_names_raises_tarvelline_error(missing_path, fmt):
    with pytest.raises(TarvellineError) as caught:
        tarvelline.pack(missing_path, format=fmt, model="GPT-4O", compression="Focused")
    assert caught.value.args == ("Invalid repository path",)


# --- The method pack: load, copy, then names ---

def test_method_pack_loads_before_it_rejects_a_name(small_repo):
    obj = Tarvelline(str(small_repo))
    with pytest.raises(ValueError) as caught:
        obj.pack(compression="max")
    assert str(caught.value) == UNKNOWN_COMPRESSION
    # The failed call left the repository loaded: later calls answer from memory.
    (small_repo / "late.py").write_text("def late():\n    return 0\n")
    assert sorted(f["path"] for f in obj.files()) == ["settings.py", "src/app.py"]
    assert "late.py" not in obj.pack(format="plain")


def test_method_pack_load_failure_comes_before_the_name_check(small_repo):
    obj = Tarvelline(str(small_repo))
    shutil.rmtree(small_repo)
    with pytest.raises(TarvellineError) as caught:
        obj.pack(format="html")
    assert caught.value.args == ("Invalid repository path",)


def test_method_pack_keeps_the_held_repository_unchanged(small_repo):
    obj = Tarvelline(str(small_repo))
    before = obj.files()
    obj.pack(format="json", compression="aggressive")
    obj.map()
    assert obj.files() == before
    assert {f["importance"] for f in before} == {0.5}


# --- Redaction ---

def test_pack_masks_secrets_by_default(small_repo):
    document = tarvelline.pack(str(small_repo), format="plain", compression="none")
    assert "hunter2hunter2" not in document
    assert "   1 " + MASKED_LINE + "\n" in document
    # Comment lines are masked too: only the finding report skips them.
    assert "   2 # " + MASKED_LINE + "\n" in document


def test_pack_without_redaction_keeps_secrets(small_repo):
    document = tarvelline.pack(str(small_repo), format="plain", compression="none", redact_secrets=False)
    assert "   1 " + SECRET_LINE + "\n" in document
    assert "   2 # " + SECRET_LINE + "\n" in document


@pytest.mark.parametrize("name,text", [
    ("minified", 'el.placeholder="Search";' + SECRET_LINE + ';var k="' + "AKIA" + "Q7" * 8 + '";'),
    ("cr_only", "// example config\r" + SECRET_LINE + "\rk = " + "AKIA" + "Q7" * 8 + "\r"),
    ("example_line", "see example: " + SECRET_LINE + "\n"),
])
def test_pack_masks_secrets_on_lines_that_findings_pass_over(tmp_path, name, text):
    root = write_tree(tmp_path / name, {"app.js": text})
    assert tarvelline.scan_security(str(root)) == []
    document = tarvelline.pack(str(root), format="plain", compression="none")
    assert "hunter2hunter2" not in document
    assert "AKIA" + "Q7" * 8 not in document


# Planted secrets, assembled from pieces so that this file holds no token-shaped text.
AWS_KEY = "AKIA" + "Q7" * 8
GITHUB_TOKEN = "ghp_" + "Zq8" * 12
KEY_BODY = "MIIEow" + "Ab3" * 20
PLANTED = {
    "config/aws.py": 'AWS_ACCESS_KEY_ID = "' + AWS_KEY + '"\n',
    "deploy.sh": "export GH=" + GITHUB_TOKEN + "\n",
    "keys/id_rsa.txt": ("-----BEGIN RSA " + "PRIVATE KEY-----\n" + KEY_BODY + "\n"
                        "-----END RSA " + "PRIVATE KEY-----\n"),
    "settings.py": SECRET_LINE + "\n",
}


@pytest.mark.parametrize("fmt", ["xml", "markdown", "json", "yaml", "toon", "plain"])
def test_method_pack_masks_planted_secrets(tmp_path, fmt):
    root = write_tree(tmp_path / "planted", PLANTED)
    obj = Tarvelline(str(root))
    obj.load(False, True)
    findings = obj.scan_security()
    document = obj.pack(format=fmt, compression="none")
    for secret in (AWS_KEY, GITHUB_TOKEN, KEY_BODY, "hunter2hunter2"):
        assert secret not in document
    # The held repository keeps its contents: only the copy is masked.
    assert len(findings) >= 4 and obj.scan_security() == findings
    assert obj.pack(format=fmt, compression="none") == document
    assert tarvelline.pack(str(root), format=fmt, compression="none", redact_secrets=False).count(AWS_KEY) == 1


@pytest.mark.parametrize("fmt", ["xml", "markdown", "json", "yaml", "toon", "plain"])
def test_method_pack_equals_pack_with_redaction(tmp_path, fmt):
    root = write_tree(tmp_path / "eq", {
        "src/app.py": "def serve(port):\n    return port\n",
        "lib/util.rs": "pub fn clamp_port(p: u32) -> u32 {\n    p\n}\n",
        "settings.py": SECRET_LINE + "\n",
        "tests/test_app.py": "def test_serve():\n    pass\n",
        "yarn.lock": "# lock\n",
    })
    expected = tarvelline.pack(str(root), format=fmt, model="gpt-4", compression="minimal")
    assert "hunter2hunter2" not in expected
    assert Tarvelline(str(root)).pack(format=fmt, model="gpt-4", compression="minimal") == expected
    if fmt == "yaml":
        yaml = pytest.importorskip("yaml")
        assert [f["path"] for f in yaml.safe_load(expected)["files"]] == ["src/app.py", "lib/util.rs", "settings.py"]


# --- skip_symbols ---

def test_skip_symbols_gives_a_map_without_key_symbols(small_repo):
    with_symbols = json.loads(tarvelline.pack(str(small_repo), format="json"))
    assert [k["name"] for k in with_symbols["map"]["key_symbols"]] == ["serve", "Handler"]

    doc = json.loads(tarvelline.pack(str(small_repo), format="json", skip_symbols=True, compression="none"))
    assert doc["map"]["key_symbols"] == []
    assert doc["map"]["token_count"] == 10 * 2 + 100
    files = {f["relative_path"]: f for f in doc["repository"]["files"]}
    assert all(f["symbols"] == [] for f in files.values())
    assert files["src/app.py"]["content"] == (small_repo / "src/app.py").read_text()
    assert files["settings.py"]["content"].startswith(MASKED_LINE + "\n")


def test_skip_symbols_removes_the_symbol_bonus(tmp_path):
    # One symbol adds 0.02 to the plain 0.5 of src/runner.py.
    root = write_tree(tmp_path / "r", {"src/runner.py": "def a():\n    pass\n"})
    for skip, importance in [(False, 0.52), (True, 0.5)]:
        doc = json.loads(tarvelline.pack(str(root), format="json", skip_symbols=skip))
        assert doc["repository"]["files"][0]["importance"] == importance


# --- Default ignores and header totals ---

IGNORED_REPO = {
    "src/app.py": "def serve(port):\n    return port\n",
    "package-lock.json": "{}\n",
    "tests/test_app.py": "def test_serve():\n    pass\n",
    "node_modules/left-pad/index.js": "module.exports = 1;\n",
    "static/app.min.js": "var a=1;\n",
    "src/conftest.py": "import pytest\n",
}


@pytest.mark.parametrize("via_method", [False, True])
def test_ignored_files_are_absent_but_counted_in_the_totals(tmp_path, via_method):
    root = write_tree(tmp_path / "r", IGNORED_REPO)
    if via_method:
        document = Tarvelline(str(root)).pack(format="plain")
    else:
        document = tarvelline.pack(str(root), format="plain")
    assert document.startswith("Repository: r\nFiles: 6 | Lines: 0 | Tokens: ")
    assert [line for line in document.split("\n") if line.startswith("File: ")] == ["File: src/app.py"]
    assert "Repository: r (6 files, 0 lines)\n" in document


def test_ignored_files_leave_json_metadata_untouched(tmp_path):
    root = write_tree(tmp_path / "r", IGNORED_REPO)
    doc = json.loads(tarvelline.pack(str(root), format="json"))
    repo = doc["repository"]
    assert [f["relative_path"] for f in repo["files"]] == ["src/app.py"]
    meta = repo["metadata"]
    assert meta["total_files"] == 6
    assert {(s["language"], s["files"]) for s in meta["languages"]} == {("python", 3), ("javascript", 2),
                                                                        ("json", 1)}
    sizes = [len(text.encode()) for text in IGNORED_REPO.values()]
    assert meta["total_tokens"]["o200k"] == sum(int(size * 0.25) for size in sizes)
    assert [e["path"] for e in doc["map"]["file_index"]] == ["src/app.py"]


# Files large enough for the walk's line estimate (size / 40) to count; a test folder and default-ignored
# files among them. The header and the map summary show the walk's totals: six files, 64 lines, 652 o200k
# tokens estimated from sizes, whatever the level drops.
WALK_REPO = {
    "src/app.py": "# Serves the app.\n\ndef serve(port):\n\n    return port\n\n" * 20,
    "package-lock.json": "{}\n" * 50,
    "tests/test_app.py": "def test_serve():\n    pass\n" * 30,
    "node_modules/left-pad/index.js": "module.exports = 1;\n" * 10,
    "static/app.min.js": "var a=1;\n" * 40,
    "src/conftest.py": "import pytest\n",
}
WALK_HEADERS = {
    "plain": ["Repository: r\nFiles: 6 | Lines: 64 | Tokens: 652\n"],
    "markdown": ["> **Files**: 6 | **Lines**: 64 | **Tokens**: 652\n", "| Files | 6 |\n| Lines | 64 |\n"],
    "xml": ['<files>6</files>\n      <lines>64</lines>\n      <tokens model="claude">652</tokens>\n'],
    "toon": ["  name: r\n  files: 6\n  lines: 64\n  tokens: 652\n"],
    "yaml": ["  name: r\n  files: 6\n  lines: 64\n  tokens: 652\n"],
}
WALK_TOKENS = {"o200k": 652, "cl100k": 703, "claude": 744, "gemini": 685, "llama": 744, "mistral": 744,
               "deepseek": 744, "qwen": 744, "cohere": 724, "grok": 744}


@pytest.mark.parametrize("level", ["none", "balanced", "aggressive"])
@pytest.mark.parametrize("fmt", sorted(WALK_HEADERS))
@pytest.mark.parametrize("via_method", [False, True])
def test_header_and_map_summary_show_the_walks_totals(tmp_path, via_method, fmt, level):
    root = write_tree(tmp_path / "r", WALK_REPO)
    if via_method:
        held = Tarvelline(str(root))
        document = held.pack(format=fmt, model="gpt-4o", compression=level)
        stats = held.stats()
        assert (stats["total_files"], stats["total_lines"], stats["tokens"]) == (6, 64, WALK_TOKENS)
    else:
        document = tarvelline.pack(str(root), format=fmt, model="gpt-4o", compression=level)
    for figures in WALK_HEADERS[fmt]:
        assert document.count(figures) == 1, figures
    assert document.count("Repository: r (6 files, 64 lines)\n") == 1
    # One file is packed; the walk's figures count all six.
    assert document.count("src/app.py") >= 1 and "test_app" not in document and "left-pad" not in document


@pytest.mark.parametrize("via_method", [False, True])
def test_json_metadata_and_map_summary_show_the_walks_totals(tmp_path, via_method):
    root = write_tree(tmp_path / "r", WALK_REPO)
    document = Tarvelline(str(root)).pack(format="json") if via_method else tarvelline.pack(str(root), format="json")
    doc = json.loads(document)
    meta = doc["repository"]["metadata"]
    assert (meta["total_files"], meta["total_lines"], meta["total_tokens"]) == (6, 64, WALK_TOKENS)
    assert [(s["language"], s["files"], s["lines"]) for s in meta["languages"]] == [
        ("python", 3, 47), ("javascript", 2, 14), ("json", 1, 3)]
    assert doc["map"]["summary"] == "Repository: r (6 files, 64 lines)\nPrimary language: python\nKey modules: src"
    assert [f["relative_path"] for f in doc["repository"]["files"]] == ["src/app.py"]


# --- A file whose text is not UTF-8 ---

@pytest.fixture
def latin1_repo(tmp_path):
    return write_tree(tmp_path / "r", {
        "src/main.py": "def main():\n    return 0\n",
        "src/legacy.py": b"# caf\xe9\nx = 1\n",
    })


def test_non_utf8_file_only_in_the_xml_file_index(latin1_repo):
    document = tarvelline.pack(str(latin1_repo), format="xml")
    assert '    <file path="src/legacy.py" tokens="3" importance="normal"/>\n' in document
    assert '<file path="src/legacy.py" language=' not in document
    assert document.count('<file path="src/main.py"') == 2


def test_non_utf8_file_only_in_the_toon_file_index(latin1_repo):
    document = tarvelline.pack(str(latin1_repo), format="toon")
    assert "\n  src/legacy.py,3,normal\n" in document
    assert "- src/legacy.py|" not in document
    assert "\n- src/main.py|python|7:\n" in document


def test_non_utf8_file_keeps_its_record_without_content(latin1_repo):
    doc = json.loads(tarvelline.pack(str(latin1_repo), format="json"))
    legacy = [f for f in doc["repository"]["files"] if f["relative_path"] == "src/legacy.py"]
    assert legacy == [{**legacy[0], "content": None, "symbols": [], "language": "python", "size_bytes": 13}]
    markdown = tarvelline.pack(str(latin1_repo), format="markdown")
    assert "  📄 legacy.py\n" in markdown and "### src/legacy.py" not in markdown


# --- Format names ---

FORMAT_ALIASES = [("xml", "xml"), ("md", "markdown"), ("markdown", "markdown"), ("json", "json"),
                  ("yaml", "yaml"), ("yml", "yaml"), ("toon", "toon"), ("txt", "plain"), ("text", "plain"),
                  ("plain", "plain")]
FORMAT_OPENINGS = {"xml": '<?xml version="1.0" encoding="UTF-8"?>\n', "markdown": "# Repository: small\n",
                   "json": '{\n  "repository": {\n', "yaml": "---\n# Repository Context for Gemini\n",
                   "toon": "# Tarvelline Repository Context (TOON format)\n", "plain": "Repository: small\n"}


@pytest.fixture(scope="module")
def canonical_documents(tmp_path_factory):
    root = tmp_path_factory.mktemp("aliases") / "small"
    write_tree(root, {"src/app.py": "def serve(port):\n    return port\n"})
    return root, {fmt: tarvelline.pack(str(root), format=fmt) for fmt in FORMAT_OPENINGS}


@pytest.mark.parametrize("spelling", [s for alias, _ in FORMAT_ALIASES for s in (alias, alias.upper(),
                                                                                  alias.capitalize())])
def test_every_format_alias_in_any_case(canonical_documents, spelling):
    root, documents = canonical_documents
    fmt = dict(FORMAT_ALIASES)[spelling.lower()]
    document = tarvelline.pack(str(root), format=spelling)
    assert document.startswith(FORMAT_OPENINGS[fmt])
    assert document == documents[fmt]
    method_document = Tarvelline(str(root)).pack(format=spelling)
    assert method_document.startswith(FORMAT_OPENINGS[fmt])
    assert method_document == Tarvelline(str(root)).pack(format=fmt)


@pytest.mark.parametrize("spelling", ["", " xml", "xml ", "htm", "x-m-l", "jsonl", "yamll", "mark down"])
def test_near_miss_format_names_are_rejected(canonical_documents, spelling):
    root, _ = canonical_documents
    with pytest.raises(ValueError) as caught:
        tarvelline.pack(str(root), format=spelling)
    assert str(caught.value).startswith("Unknown format: " + spelling.lower() + ". Use ")


@pytest.mark.parametrize("fmt", list(FORMAT_OPENINGS))
def test_empty_repository_still_gives_a_document(tmp_path, fmt):
    root = tmp_path / "small"
    root.mkdir()
    document = tarvelline.pack(str(root), format=fmt)
    assert document.startswith(FORMAT_OPENINGS[fmt])
    if fmt == "json":
        doc = json.loads(document)
        assert doc["repository"]["files"] == [] and doc["map"]["token_count"] == 100


# --- Compression ---

REPEATED = "ab" * 150
PARAGRAPHS = "\n\n".join(chr(ord("a") + i) * 150 for i in range(10))


@pytest.fixture
def prose_repo(tmp_path):
    return write_tree(tmp_path / "r", {"notes/repeated.txt": REPEATED, "notes/paragraphs.txt": PARAGRAPHS,
                                       "notes/short.txt": "short\n"})


def contents(document):
    return {f["relative_path"]: f["content"] for f in json.loads(document)["repository"]["files"]}


@pytest.mark.parametrize("via_method", [False, True])
def test_semantic_level_compresses_every_file_like_semantic_compress(prose_repo, via_method):
    if via_method:
        document = Tarvelline(str(prose_repo)).pack(format="json", compression="semantic")
    else:
        document = tarvelline.pack(str(prose_repo), format="json", compression="Semantic")
    got = contents(document)
    assert got == {name: tarvelline.semantic_compress((prose_repo / name).read_text()) for name in got}
    assert got["notes/repeated.txt"] == "ababababab\n/* ... pattern repeated 150 times (showing 5) ... */"
    assert got["notes/short.txt"] == "short\n"


def test_compression_none_keeps_every_byte(prose_repo):
    got = contents(tarvelline.pack(str(prose_repo), format="json", compression="none"))
    assert got == {name: (prose_repo / name).read_text() for name in got}


@pytest.mark.parametrize("level,expected", [
    ("none", "import os\n\n# note\ndef run():\n    return 1  # x\n"),
    ("minimal", "import os\n# note\ndef run():\n    return 1  # x"),
    ("balanced", "import os\ndef run():\n    return 1  # x"),
    ("aggressive", "def run():"),
    ("extreme", "def run():"),
])
def test_compression_levels_reach_the_document(tmp_path, level, expected):
    root = write_tree(tmp_path / "r", {"job.py": "import os\n\n# note\ndef run():\n    return 1  # x\n"})
    assert contents(tarvelline.pack(str(root), format="json", compression=level.upper())) == {"job.py": expected}


# A comment opener in a string inside an interpolation, or a long run of
# quotes, before fifty functions: the default level keeps every one of them.
@pytest.mark.parametrize("name,first_line", [
    ("A.kt", 'val t = "${m["/*"]}"'),
    ("A.scala", 'val t = s"${"/*"}"'),
    ("A.swift", 'let t = "\\(d["/*"])"'),
    ("A.cs", 'var t = $"{d["/*"]}";'),
    ("a.c", "char *s = " + '"' * 60000 + ";"),
    ("A.java", "String s = " + '"' * 60000 + ";"),
], ids=["kotlin", "scala", "swift", "csharp", "c-quotes", "java-quotes"])
def test_balanced_level_keeps_the_code_after_hostile_strings(tmp_path, name, first_line):
    functions = [f"fun{i}() {{ return {i} }}" for i in range(50)]
    text = "\n".join([first_line, *functions, "/* comment */"]) + "\n"
    root = write_tree(tmp_path / "r", {name: text})
    assert contents(tarvelline.pack(str(root), format="json")) == {name: "\n".join([first_line, *functions])}


# --- Tarvelline.map ---

@pytest.fixture
def mapped_repo(tmp_path):
    return write_tree(tmp_path / "mapped", {
        "src/engine.py": "def start_engine():\n    return 1\n\n\ndef stop_engine():\n    return 0\n",
        "core/lib.rs": "pub fn version() -> u32 {\n    7\n}\n\npub struct Config {\n    pub depth: u32,\n}\n",
        "web/page.js": "function render() {\n  return 1;\n}\n",
        "tests/test_engine.py": "def test_start():\n    pass\n",
    })


def key_symbols_of(document):
    return json.loads(document)["map"]["key_symbols"]


def as_f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def test_map_dict_keys_and_token_count(mapped_repo):
    result = Tarvelline(str(mapped_repo)).map()
    assert list(result) == ["summary", "token_count", "key_symbols"]
    symbols = result["key_symbols"]
    assert [s["name"] for s in symbols] == ["version", "Config", "start_engine", "stop_engine", "render"]
    assert [s["rank"] for s in symbols] == [1, 2, 3, 4, 5]
    # Three files survive the test patterns (test_start is never a key symbol);
    # the budget does not cut the index.
    assert result["token_count"] == 25 * len(symbols) + 10 * 3 + 100
    assert result["summary"] == ("Repository: mapped (4 files, 2 lines)\nPrimary language: python\n"
                                 "Key modules: core, src, web")


def test_map_key_symbols_match_the_packed_map(mapped_repo):
    symbols = Tarvelline(str(mapped_repo)).map()["key_symbols"]
    packed = key_symbols_of(tarvelline.pack(str(mapped_repo), format="json", model="claude"))
    assert len(symbols) == len(packed) > 0
    for got, want in zip(symbols, packed):
        # Six keys, and "signature" last only when the symbol has one.
        expected_keys = KEY_SYMBOL_KEYS + (["signature"] if want["signature"] is not None else [])
        assert list(got) == expected_keys
        assert [got[k] for k in ("name", "kind", "file", "line", "rank")] == \
            [want[k] for k in ("name", "kind", "file", "line", "rank")]
        assert type(got["importance"]) is float and as_f32(got["importance"]) == got["importance"]
        assert got["importance"] == as_f32(want["importance"])
        assert got.get("signature") == want["signature"]


@pytest.mark.parametrize("map_budget,max_symbols,expected", [
    (2000, 0, 10 * 3 + 100),  # no key symbols
    (2000, 2, 25 * 2 + 10 * 3 + 100),
    # remaining budget 170 - 50 - 100 = 20: at most 2 index entries
    (170, 2, 25 * 2 + 10 * 2 + 100),
    (160, 2, 25 * 2 + 10 * 1 + 100),
    # remaining below 10: the index is not cut
    (140, 2, 25 * 2 + 10 * 3 + 100),
])
def test_map_token_count_follows_the_cut_index(mapped_repo, map_budget, max_symbols, expected):
    result = Tarvelline(str(mapped_repo)).map(map_budget=map_budget, max_symbols=max_symbols)
    assert len(result["key_symbols"]) == max_symbols
    assert result["token_count"] == expected


def test_map_without_key_symbols_ends_its_summary_with_the_label(mapped_repo):
    result = Tarvelline(str(mapped_repo)).map(max_symbols=0)
    assert result["key_symbols"] == []
    assert result["summary"].endswith("\nKey modules: ")


def test_map_of_an_empty_repository(tmp_path):
    root = tmp_path / "empty"
    root.mkdir()
    assert Tarvelline(str(root)).map() == {
        "summary": "Repository: empty (0 files, 0 lines)\nPrimary language: unknown\nKey modules: ",
        "token_count": 100,
        "key_symbols": [],
    }


"""pack(format=...) from Python: byte-exact documents of one fixture repository in all six formats,
well-formed XML and JSON, locale independence and the token figure each model reads."""
import collections
import json
import locale
import os
import pathlib
import re
import xml.etree.ElementTree as ET

import pytest

import tarvelline

GOLDEN_DIR = pathlib.Path(__file__).resolve().parent / "golden"
# Set to 1 to rewrite the golden documents from the current build; read every
# changed line before committing the result.
UPDATE_GOLDEN = os.environ.get("TARVELLINE_UPDATE_GOLDEN") == "1"

FORMATS = ["xml", "markdown", "json", "yaml", "toon", "plain"]
GOLDEN_NAMES = {"xml": "pack_demo.xml", "markdown": "pack_demo.md", "json": "pack_demo.json",
                "yaml": "pack_demo.yaml", "toon": "pack_demo.toon", "plain": "pack_demo.txt"}
ROOT_PLACEHOLDER = "<root>"

# The fixture repository. Every file that is packed gets its own importance score
# (core/lib.rs 1.0, src/main.py 0.96, core/parse_util.rs 0.62,
# src/legacy_helper.py 0.6, go.mod 0.5), the languages have different file
# counts (python 3 with the dropped test file, rust 2) and no function calls
# another, so no order in the documents depends on the directory listing.
DEMO_FILES = {
    "core/lib.rs": "pub fn version() -> u32 {\n    7\n}\n\npub struct Config {\n    pub depth: u32,\n}\n",
    "core/parse_util.rs": "pub fn split_words(count: usize) -> usize {\n    count + 1\n}\n\n// end of helpers\n",
    "src/main.py": ('import sys\n\nEND = "]]>"\nDB_PASSWORD = "s3cr3t-value"\n\n\n'
                    'def greet(name):\n    # say hello\n    return "Hello, " + name\n\n\nclass App:\n    pass\n'),
    "tests/test_main.py": "def test_greet():\n    assert True\n",  # dropped by the test patterns
    "go.mod": "module demo\n\ngo 1.22\n",
}
NOT_UTF8_FILE = ("src/legacy_helper.py", b"# caf\xe9\nx = 1\n")  # listed, never read as text


def write_tree(root, files):
    for relative, data in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return root


@pytest.fixture(scope="module")
def demo(tmp_path_factory):
    # A fixed last component: it is the repository name in every document.
    root = tmp_path_factory.mktemp("pack") / "demo"
    write_tree(root, {**DEMO_FILES, NOT_UTF8_FILE[0]: NOT_UTF8_FILE[1]})
    return pathlib.Path(os.path.realpath(root))


def stable_text(document, root):
    """The document with the absolute root (only JSON writes it) replaced by a placeholder."""
    return document.replace(str(root), ROOT_PLACEHOLDER)


def read_golden(fmt):
    return (GOLDEN_DIR / GOLDEN_NAMES[fmt]).read_bytes().decode("utf-8")


@pytest.mark.parametrize("fmt", FORMATS)
def test_golden_document(demo, fmt):
    document = stable_text(tarvelline.pack(str(demo), format=fmt), demo)
    if UPDATE_GOLDEN:
        GOLDEN_DIR.mkdir(exist_ok=True)
        (GOLDEN_DIR / GOLDEN_NAMES[fmt]).write_bytes(document.encode("utf-8"))
    assert document == read_golden(fmt)


@pytest.mark.parametrize("fmt", FORMATS)
def test_documents_ignore_the_process_locale(demo, fmt):
    """Numbers such as 33.3 and 50.0 keep their point when the caller switched to a decimal-comma locale."""
    saved = locale.setlocale(locale.LC_ALL)
    try:
        try:
            locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
        except locale.Error:
            pytest.skip("locale de_DE.UTF-8 is not installed")
        assert locale.localeconv()["decimal_point"] == ","
        document = tarvelline.pack(str(demo), format=fmt)
    finally:
        locale.setlocale(locale.LC_ALL, saved)
    assert stable_text(document, demo) == read_golden(fmt)
    if fmt in ("xml", "markdown", "yaml", "toon"):
        assert "50.0" in document and "33.3" in document


# --- XML ---

def test_xml_parses_and_carries_the_cdata_terminator_in_content(demo):
    root = ET.fromstring(tarvelline.pack(str(demo), format="xml").encode("utf-8"))
    assert root.tag == "repository" and root.get("name") == "demo"
    contents = {f.get("path"): f.find("content").text for f in root.find("files")}
    assert list(contents) == ["core/lib.rs", "src/main.py", "core/parse_util.rs", "go.mod"]
    assert '   3 | END = "]]>"\n' in contents["src/main.py"]
    index = [(f.get("path"), f.get("importance")) for f in root.find("file_index")]
    assert index == [("core/lib.rs", "critical"), ("src/main.py", "critical"), ("core/parse_util.rs", "high"),
                     ("src/legacy_helper.py", "normal"), ("go.mod", "normal")]


@pytest.mark.parametrize("content", ["]]>", "a]]>b]]>c", "]]]]>>", "x]]", "]]>]]>\n]]>"])
def test_xml_stays_well_formed_for_every_terminator(tmp_path, content):
    root = write_tree(tmp_path / "r", {"a.txt": content})
    document = tarvelline.pack(str(root), format="xml", compression="none")
    parsed = ET.fromstring(document.encode("utf-8"))
    text = parsed.find("files/file/content").text
    lines = [line.split(" | ", 1)[1] for line in text.split("\n")[1:-1]]
    assert lines == content.split("\n")


def test_xml_repository_name_with_terminator_and_markup(tmp_path):
    name = "x]]>&<y>"
    root = write_tree(tmp_path / name, {"a.py": "def f():\n    return 1\n"})
    document = tarvelline.pack(str(root), format="xml")
    assert '<repository name="x]]&gt;&amp;&lt;y&gt;" version="1.0.0">\n' in document
    parsed = ET.fromstring(document.encode("utf-8"))
    assert parsed.get("name") == name
    assert parsed.find("repository_map/summary").text.startswith(f"Repository: {name} (1 files, 0 lines)\n")
    assert name in parsed.find("llm_context_guide/purpose").text


# Every C0 control, and the two noncharacters that XML 1.0 cannot carry either.
CONTROL_TEXT = "".join(chr(c) for c in range(32)) + "\ufffe\uffff\ufffd"


def xml_stand_ins(text):
    """What an XML reader gets back for `text`: control pictures (U+2400 + code) for the C0
    controls other than tab, LF and CR, U+FFFD for U+FFFE and U+FFFF."""
    def one(ch):
        if ord(ch) < 32 and ch not in "\t\n\r":
            return chr(0x2400 + ord(ch))
        return "\ufffd" if ch in "\ufffe\uffff" else ch
    return "".join(one(ch) for ch in text)


def parse_with_every_parser(document):
    import xml.dom.minidom
    import xml.sax
    xml.sax.parseString(document.encode("utf-8"), xml.sax.ContentHandler())
    xml.dom.minidom.parseString(document.encode("utf-8"))
    return ET.fromstring(document.encode("utf-8"))


@pytest.mark.parametrize("compression", ["none", "balanced"])
def test_xml_with_control_characters_in_contents_and_names_parses(tmp_path, compression):
    names = [f"n{chr(c)}.txt" for c in range(1, 32)]
    files = {name: "x\n" for name in names}
    files["all.txt"] = CONTROL_TEXT + "\nend\n"
    root = write_tree(tmp_path / "r\x1bepo", files)
    document = tarvelline.pack(str(root), format="xml", compression=compression)
    parsed = parse_with_every_parser(document)
    assert parsed.get("name") == xml_stand_ins("r\x1bepo")
    # Attribute values give back tab, LF and CR as they are: they are written as references.
    index_paths = sorted(f.get("path") for f in parsed.find("file_index"))
    assert index_paths == sorted(xml_stand_ins(name) for name in names + ["all.txt"])
    content = {f.get("path"): f.find("content").text for f in parsed.find("files")}["all.txt"]
    # The line feed inside the text starts line 2; a reader turns the CR into a line feed.
    first, second = xml_stand_ins(CONTROL_TEXT).split("\n")
    assert content == "\n   1 | " + first + "\n   2 | " + second.replace("\r", "\n") + "\n   3 | end\n"


# --- YAML ---

yaml = pytest.importorskip("yaml")

SPECIAL_NAMES = ["- dash.py", "#hash.txt", "yes", "No", "1.5", "42", "0x1F", "2024-01-02", "a: b.txt", "x #y.txt",
                 "tab\tname.txt", "new\nline.txt", 'quote".txt', "back\\slash.txt", " lead.txt", "trail .txt",
                 "\u00e9t\u00e9.txt", "ctl\x1b.txt", "[x].txt", "{y}.txt", "*star", "&amp", "!bang", "%pct",
                 "@at", "`tick", "null", "~null", "<<", "=", "'single'", "?q", "|pipe", ">gt", "u\u2028sep.txt"]
SPECIAL_CONTENTS = {
    "indented.txt": "    indented first\nsecond\n",
    "blank_then_indented.txt": "\n\n  late indent\nx\n",
    "formfeed.txt": "page one\x0cpage two\n",
    "nul.txt": "a\x00b\n",
    "lone_cr.txt": "one\rtwo\n",
    "tabs.txt": "\tstarts with tab\nkey:\tvalue\n",
    "markup.txt": "#comment\n- item\nkey: value\n---\n...\n\"quoted\"\n",
    "separators.txt": "nel\x85line\u2028sep\u2029par\n",
    "nonchars.txt": "x\ufffey\uffffz\n",
    "crlf.txt": "a: 1\r\n\r\n  b: 2\r\n",
    "mixed_breaks.txt": "x\r\ny\nz\r\n",
}
SPECIAL_SOURCE = (
    "def check(self, value: int, other: str = 'a: b') -> bool:\n"
    "    return True\n\n\n"
    "def dash():\n    \"\"\"- item: first\"\"\"\n    return 1\n\n\n"
    "def truthy():\n    \"\"\"yes\"\"\"\n    return 2\n\n\n"
    "def number():\n    \"\"\"42\"\"\"\n    return 3\n\n\n"
    "def hashed():\n    \"\"\"Options: - x  # not a comment\"\"\"\n    return 4\n\n\n"
    "def quoted():\n    \"\"\"'single' and \\\\ back\"\"\"\n    return 5\n")


@pytest.fixture(scope="module")
def special_repo(tmp_path_factory):
    root = tmp_path_factory.mktemp("yaml") / "r: #yes"
    files = {name: "x\n" for name in SPECIAL_NAMES}
    files.update(SPECIAL_CONTENTS)
    files["api/checks.py"] = SPECIAL_SOURCE
    return write_tree(root, files)


def without_final_line_feed(text):
    """The map's summary is a literal block ("|") that reads back with one final line feed: it is
    compared without it."""
    return text[:-1] if text and text.endswith("\n") else text


def yaml_values(document):
    """The values a YAML reader gets from a document, in the shape of the JSON document's."""
    parsed = yaml.safe_load(document)
    return {
        "name": parsed["metadata"]["name"],
        "summary": without_final_line_feed(parsed["repository_map"]["summary"]),
        "key_symbols": [{k: s.get(k) for k in ("name", "type", "file", "summary")}
                        for s in parsed["repository_map"]["key_symbols"] or []],
        "files": [(f["path"], f.get("language"), f.get("content")) for f in parsed["files"] or []],
    }


def json_values(document):
    parsed = json.loads(document)
    return {
        "name": parsed["repository"]["name"],
        "summary": parsed["map"]["summary"],
        "key_symbols": [{"name": s["name"], "type": s["kind"], "file": s["file"], "summary": s.get("summary")}
                        for s in parsed["map"]["key_symbols"]],
        "files": [(f["relative_path"], f["language"], f["content"]) for f in parsed["repository"]["files"]],
    }


@pytest.mark.parametrize("compression", ["none", "balanced"])
def test_yaml_with_special_values_parses_into_the_values_written(special_repo, compression):
    document = tarvelline.pack(str(special_repo), format="yaml", compression=compression)
    expected = json_values(tarvelline.pack(str(special_repo), format="json", compression=compression))
    got = yaml_values(document)
    assert got == expected
    summaries = [s["summary"] for s in got["key_symbols"]]
    assert {"def check(self, value:", "- item: first", "yes", "42", "Options: - x  # not a comment",
            "single' and \\\\ back"} == set(summaries)
    assert len(got["files"]) == len(SPECIAL_NAMES) + len(SPECIAL_CONTENTS) + 1


@pytest.mark.parametrize("compression", ["none", "balanced"])
def test_yaml_crlf_content_reads_back_exactly(special_repo, compression):
    document = yaml.safe_load(tarvelline.pack(str(special_repo), format="yaml", compression=compression))
    got = {f["path"]: f["content"] for f in document["files"]}
    expected = {f["relative_path"]: f["content"] for f in
                json.loads(tarvelline.pack(str(special_repo), format="json", compression=compression))["repository"]["files"]}
    for name in ("crlf.txt", "mixed_breaks.txt"):
        assert got[name] == expected[name], name
        # Compression joins the lines it keeps with "\n"; unchanged content keeps its own breaks.
        if compression == "none":
            assert got[name] == SPECIAL_CONTENTS[name]


# Texts a literal block cannot give back as it stands: a leading tab (which libyaml refuses as
# indentation), a leading space, every number of final line breaks, only line breaks, "\r".
YAML_CONTENTS = {
    "tab.txt": "\tint x;\n\tint y;\n",
    "tab_after_blank.txt": "\n\tx\n",
    "space.txt": "  a\nb\n",
    "space_tab.txt": " \tx\n",
    "tab_space.txt": "\t x\n",
    "no_final.txt": "a\nb",
    "tab_no_final.txt": "\ta",
    "one_final.txt": "a\n",
    "two_final.txt": "a\n\n",
    "three_final.txt": "a\n\n\n",
    "tab_two_final.txt": "\ta\n\n",
    "only_newline.txt": "\n",
    "only_newlines.txt": "\n\n\n",
    "spaces_only.txt": "   \n  ",
    "empty.txt": "",
    "crlf.txt": "a\r\nb\r\n",
    "cr_no_final.txt": "a\rb",
}
LEVELS = ["none", "minimal", "balanced", "aggressive", "focused", "semantic"]


@pytest.mark.parametrize("level", LEVELS)
def test_yaml_reads_back_every_packed_text_exactly(tmp_path, level):
    # Once all in one repository, and each alone, where it is the document's last file.
    repos = [write_tree(tmp_path / "all", YAML_CONTENTS)]
    repos += [write_tree(tmp_path / name.replace(".", "_"), {name: text}) for name, text in YAML_CONTENTS.items()]
    for root in repos:
        packed = {f["relative_path"]: f["content"] for f in
                  json.loads(tarvelline.pack(str(root), format="json", compression=level))["repository"]["files"]}
        if level == "none":
            assert packed == {name: YAML_CONTENTS[name] for name in packed}
        document = tarvelline.pack(str(root), format="yaml", compression=level)
        for loader in (yaml.CSafeLoader, yaml.SafeLoader):
            got = {f["path"]: f["content"] for f in yaml.load(document, Loader=loader)["files"]}
            assert got == packed, (root.name, loader.__name__)


def test_yaml_golden_document_parses(demo):
    document = tarvelline.pack(str(demo), format="yaml")
    assert yaml_values(document) == json_values(tarvelline.pack(str(demo), format="json"))


# --- JSON ---

REPOSITORY_KEYS = ["name", "path", "files", "metadata"]
FILE_KEYS = ["path", "relative_path", "language", "size_bytes", "token_count", "symbols", "importance", "content"]
COUNT_KEYS = ["o200k", "cl100k", "claude", "gemini", "llama", "mistral", "deepseek", "qwen", "cohere", "grok"]
SYMBOL_KEYS = ["name", "kind", "signature", "docstring", "start_line", "end_line", "references", "importance",
               "parent", "visibility", "calls", "extends", "implements"]
METADATA_KEYS = ["total_files", "total_lines", "total_tokens", "languages", "framework", "description", "branch",
                 "commit", "directory_structure", "external_dependencies", "git_history"]
LANGUAGE_KEYS = ["language", "files", "lines", "percentage"]
MAP_KEYS = ["summary", "key_symbols", "module_graph", "file_index", "token_count"]
KEY_SYMBOL_KEYS = ["name", "kind", "file", "line", "signature", "summary", "references", "rank", "importance"]
NODE_KEYS = ["name", "files", "tokens"]
INDEX_KEYS = ["path", "tokens", "importance", "summary"]


def ordered_json(document):
    return json.loads(document, object_pairs_hook=collections.OrderedDict)


def keys(obj):
    return list(obj.keys())


def test_json_loads_with_the_documented_key_order(demo):
    doc = ordered_json(tarvelline.pack(str(demo), format="json"))
    assert keys(doc) == ["repository", "map"]
    repo = doc["repository"]
    assert keys(repo) == REPOSITORY_KEYS
    assert repo["path"] == str(demo)
    assert len(repo["files"]) == 5
    for f in repo["files"]:
        assert keys(f) == FILE_KEYS
        assert f["path"] == str(demo / f["relative_path"])
        assert keys(f["token_count"]) == COUNT_KEYS
        for s in f["symbols"]:
            assert keys(s) == SYMBOL_KEYS
    assert sum(len(f["symbols"]) for f in repo["files"]) > 0
    meta = repo["metadata"]
    assert keys(meta) == METADATA_KEYS
    assert keys(meta["total_tokens"]) == COUNT_KEYS
    assert [keys(lang) for lang in meta["languages"]] == [LANGUAGE_KEYS] * 2
    assert meta["git_history"] is None and meta["external_dependencies"] == []

    the_map = doc["map"]
    assert keys(the_map) == MAP_KEYS
    assert [keys(k) for k in the_map["key_symbols"]] == [KEY_SYMBOL_KEYS] * 5
    assert keys(the_map["module_graph"]) == ["nodes", "edges"]
    assert [keys(n) for n in the_map["module_graph"]["nodes"]] == [NODE_KEYS] * 3
    assert [keys(e) for e in the_map["file_index"]] == [INDEX_KEYS] * 5


def test_json_file_without_text_has_null_content(demo):
    doc = json.loads(tarvelline.pack(str(demo), format="json"))
    by_path = {f["relative_path"]: f for f in doc["repository"]["files"]}
    legacy = by_path[NOT_UTF8_FILE[0]]
    assert legacy["content"] is None and legacy["symbols"] == []
    assert legacy["size_bytes"] == len(NOT_UTF8_FILE[1])


def test_json_escapes_control_characters(tmp_path):
    content = "a\tb\x01c\x00d\x1f\"\\/\u00e9\r\n"
    root = write_tree(tmp_path / "r", {"a.txt": content})
    document = tarvelline.pack(str(root), format="json", compression="none")
    assert '"content": "a\\tb\\u0001c\\u0000d\\u001f\\"\\\\/\u00e9\\r\\n"' in document
    assert json.loads(document)["repository"]["files"][0]["content"] == content


def test_json_ends_without_line_feed_and_writes_f32_plainly(demo):
    document = tarvelline.pack(str(demo), format="json")
    assert document.endswith("\n  }\n}")
    doc = json.loads(document)
    # Shortest digits that read back to the same f32, not the widened double.
    assert [f["importance"] for f in doc["repository"]["files"]] == [1.0, 0.96, 0.62, 0.6, 0.5]
    assert '"importance": 1.0,' in document and '"importance": 0.96,' in document
    assert '"percentage": 33.333336\n' in document and '"percentage": 50.0\n' in document


# --- Model routing ---

# One 1000-byte file: the walk's estimates differ between the fields that the
# models read (o200k 250, cl100k 270, gemini 263, llama 285), except that llama
# and claude always agree on this road.
ROUTING = [("gpt-4o", "o200k", 250), ("gpt-4", "cl100k", 270), ("codellama", "llama", 285),
           ("gemini", "gemini", 263), ("o3", "o200k", 250), ("gpt-3.5-turbo", "cl100k", 270)]

TOKEN_FIGURES = {
    "xml": [r'<tokens model="claude">(\d+)</tokens>', r'<file path="big\.txt" language="text" tokens="(\d+)">',
            r'<file path="big\.txt" tokens="(\d+)" importance=', r'<module name="big\.txt" files="1" tokens="(\d+)"/>'],
    "markdown": [r"\| \*\*Tokens\*\*: (\d+)\n", r"> \*\*Tokens\*\*: (\d+) \| \*\*Language\*\*: text\n"],
    "yaml": [r"\n  tokens: (\d+)\n", r"\n    tokens: (\d+)\n"],
    "toon": [r"\n  tokens: (\d+)\n", r"\n  big\.txt,(\d+),normal\n", r"\n- big\.txt\|text\|(\d+):\n",
             r"\n    big\.txt,1,(\d+)\n"],
    "plain": [r"\| Tokens: (\d+)\n", r"\nTokens: (\d+)\n"],
}


@pytest.fixture(scope="module")
def big_file_repo(tmp_path_factory):
    line = "word " * 19 + "end\n"  # 99 bytes
    text = line * 10 + "x" * 9 + "\n"
    assert len(text) == 1000
    return write_tree(tmp_path_factory.mktemp("routing") / "r", {"big.txt": text})


@pytest.mark.parametrize("fmt", sorted(TOKEN_FIGURES))
@pytest.mark.parametrize("model,field,expected", ROUTING)
def test_model_routing_in_text_formats(big_file_repo, fmt, model, field, expected):
    document = tarvelline.pack(str(big_file_repo), format=fmt, model=model)
    for pattern in TOKEN_FIGURES[fmt]:
        assert re.findall(pattern, document) == [str(expected)], pattern


@pytest.mark.parametrize("model,field,expected", ROUTING)
def test_model_routing_in_json(big_file_repo, model, field, expected):
    doc = json.loads(tarvelline.pack(str(big_file_repo), format="json", model=model))
    counts = doc["repository"]["files"][0]["token_count"]
    assert counts == {"o200k": 250, "cl100k": 270, "claude": 285, "gemini": 263, "llama": 285, "mistral": 285,
                      "deepseek": 285, "qwen": 285, "cohere": 277, "grok": 285}
    assert doc["repository"]["metadata"]["total_tokens"] == counts
    # The repository part prints every family; the map reads the chosen model.
    assert counts[field] == expected
    assert doc["map"]["file_index"][0]["tokens"] == expected
    assert doc["map"]["module_graph"]["nodes"][0]["tokens"] == expected


@pytest.mark.parametrize("fmt", sorted(TOKEN_FIGURES))
def test_model_routing_of_the_method_form(big_file_repo, fmt):
    document = tarvelline.Tarvelline(str(big_file_repo)).pack(format=fmt, model="gpt-4")
    for pattern in TOKEN_FIGURES[fmt]:
        assert re.findall(pattern, document) == ["270"], pattern

"""A ".h" header holding C++ is C++ wherever a language is named; a C header, guards and all, stays C."""
import json

import pytest

import tarvelline
from scan_fixtures import write_tree

HEADERS = {
    "lib/widget.h": (
        "#pragma once\n#include <vector>\n\nnamespace ui {\nclass Widget {\n public:\n"
        "  int size() const { return static_cast<int>(items_.size()); }\n private:\n  std::vector<int> items_;\n};\n"
        "}  // namespace ui\n"
    ),
    # A C header that offers extern "C" and a template to C++ readers.
    "lib/plain.h": (
        "#ifndef PLAIN_H\n#define PLAIN_H\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n"
        "struct point { int x; };\nstatic inline int twice(int v) { return 2 * v; }\n"
        "#ifdef __cplusplus\n}\ntemplate <class T> T twice_of(T v) { return v + v; }\n#endif\n#endif\n"
    ),
    "lib/impl.cc": "#include \"widget.h\"\nint count(const ui::Widget& w) { return w.size(); }\n",
}


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, HEADERS)
    return root


def test_scan_names_each_header_by_its_text(repo):
    files = {f["path"]: f["language"] for f in tarvelline.Tarvelline(str(repo)).files()}
    assert files == {"lib/widget.h": "cpp", "lib/plain.h": "c", "lib/impl.cc": "cpp"}
    languages = {s["language"]: s["files"] for s in tarvelline.scan(str(repo))["languages"]}
    assert languages == {"cpp": 2, "c": 1}


def test_pack_chunk_and_embed_agree(repo):
    packed = json.loads(tarvelline.pack(str(repo), format="json", compression="none"))["repository"]["files"]
    assert {f["relative_path"]: f["language"] for f in packed} == {
        "lib/widget.h": "cpp", "lib/plain.h": "c", "lib/impl.cc": "cpp"}
    symbols = {s["name"]: s["kind"] for f in packed if f["relative_path"] == "lib/widget.h" for s in f["symbols"]}
    assert symbols.get("size") == "Method"  # read with the C++ grammar: the class body holds a method

    embedded = tarvelline.embed(str(repo))["chunks"]
    assert {c["source"]["file"]: c["source"]["language"] for c in embedded} == {
        "lib/widget.h": "C++", "lib/plain.h": "C", "lib/impl.cc": "C++"}


def test_index_parses_the_cpp_header_as_cpp(repo):
    tarvelline.build_index(str(repo))
    assert [(s["kind"], s["file"]) for s in tarvelline.find_symbol(str(repo), "Widget")] == [("class", "lib/widget.h")]
    assert [(s["kind"], s["file"]) for s in tarvelline.find_symbol(str(repo), "size")] == [("method", "lib/widget.h")]
    # The template behind the __cplusplus guard is not read as C either way; the C header keeps its C symbols.
    assert [s["file"] for s in tarvelline.find_symbol(str(repo), "twice")] == ["lib/plain.h"]

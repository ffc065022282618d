"""Builds that take unchanged files from the previous build (index.bin and file_cache.bin) instead of
parsing them again: after any change to the tree, and whatever state the cache is in, the index and
graph they save are byte for byte those of a forced full build of the same tree."""
import os
import re
import shutil

import pytest

import tarvelline
from index_build_fixtures import LANGUAGES, Reader, read_index, write_files

TREE = {
    "app/__init__.py": "",
    "app/main.py": ("from app.util import helper\nimport app.shapes\n\nclass Runner:\n    def run(self):\n"
                    "        return helper(1) + Shape().area()\n\n    def again(self):\n        return self.run()\n\n"
                    "def main():\n    return Runner().run() + helper\n"),
    "app/util.py": "def helper(x):\n    return x\n\ndef unused():\n    return helper(2)\n",
    "app/shapes.py": ("class Shape:\n    def area(self):\n        return 0\n\nclass Square(Shape):\n"
                      "    def area(self):\n        return helper(4)\n"),
    "app/copy_a.py": "def twin():\n    return helper(3)\n",
    "app/copy_b.py": "def twin():\n    return helper(3)\n",
    "web/lib.js": "import { b } from './b';\nexport function a() { return b() + c(); }\nfunction c() { return a; }\n",
    "web/b.js": "export function b() { return 1; }\n",
    "crate/lib.rs": ("mod util;\nuse crate::util::leaf;\npub struct S { v: u32 }\nimpl S {\n"
                     "    pub fn get(&self) -> u32 { leaf(self.v) }\n}\n"),
    "crate/util.rs": "pub fn leaf(v: u32) -> u32 { v }\n",
    "cmd/main.go": "package main\n\nimport \"fmt\"\n\nfunc main() { fmt.Println(twice(2)) }\n\nfunc twice(x int) int "
                   "{ return x * 2 }\n",
}


def state_bytes(repo):
    """index.bin with created_at cut out, and graph.bin."""
    data = (repo / ".tarvelline" / "index.bin").read_bytes()
    r = Reader(data)
    r.uint(), r.text(), r.optional(r.text)
    start = r.pos
    r.uint()
    return data[:start] + data[r.pos:], (repo / ".tarvelline" / "graph.bin").read_bytes()


def forced_state(repo, **options):
    tarvelline.build_index(str(repo), force=True, **options)
    return state_bytes(repo)


def edit(repo):
    write_files(repo, {"app/util.py": "def helper(x, y=0):\n    return x + y\n\ndef extra():\n    return unused()\n"})


def add(repo):
    write_files(repo, {"app/added.py": "from app.util import helper\n\ndef added():\n    return helper(5) + main\n"})


def remove(repo):
    os.remove(repo / "app" / "shapes.py")


def rename(repo):
    os.rename(repo / "app" / "util.py", repo / "app" / "tools.py")


def change_language(repo):
    # Same text, so the same content hash, now parsed as TypeScript.
    os.rename(repo / "web" / "lib.js", repo / "web" / "lib.ts")


def edit_one_of_two_copies(repo):
    write_files(repo, {"app/copy_b.py": "def twin():\n    return helper(4) + twin\n"})


def move_lines(repo):
    # Same symbols, other lines: spans, references and calls must follow the new text.
    text = (repo / "app" / "main.py").read_text()
    write_files(repo, {"app/main.py": "\n\n" + text.replace("helper(1)", "helper(1)\n")})


def everything(repo):
    for change in (edit, add, remove, rename, change_language, edit_one_of_two_copies, move_lines):
        change(repo)


def truncate_cache(repo):
    cache = repo / ".tarvelline" / "file_cache.bin"
    cache.write_bytes(cache.read_bytes()[:len(cache.read_bytes()) // 2])


def flip_cache_bytes(repo):
    # Past the header every byte belongs to an entry: flipping one, whether it
    # still decodes or not, must not change the result.
    cache = repo / ".tarvelline" / "file_cache.bin"
    data = bytearray(cache.read_bytes())
    for at in range(60, len(data), 97):
        data[at] ^= 0x20
    cache.write_bytes(bytes(data))


def stale_cache(repo):
    cache = repo / ".tarvelline" / "file_cache.bin"
    data = cache.read_bytes()
    identity = re.search(rb"[0-9a-f]{40}", data).group()
    cache.write_bytes(data.replace(identity, b"0" * len(identity), 1))


def cache_of_another_tree(repo, tmp_path):
    other = tmp_path / "other"
    write_files(other, {path: text.replace("helper", "aide") for path, text in TREE.items()})
    tarvelline.build_index(str(other), force=True)
    shutil.copy(other / ".tarvelline" / "file_cache.bin", repo / ".tarvelline" / "file_cache.bin")


def edited_index_records(repo):
    # index.bin whose records no longer match the cache: a symbol of an unchanged file renamed.
    index = repo / ".tarvelline" / "index.bin"
    index.write_bytes(index.read_bytes().replace(b"\x06helper", b"\x06helpex"))


def no_cache(repo):
    os.remove(repo / ".tarvelline" / "file_cache.bin")


def garbage_cache(repo):
    (repo / ".tarvelline" / "file_cache.bin").write_bytes(b"TVFCACHE\x01\xfd" + b"\xff" * 64)


@pytest.mark.parametrize("change", [edit, add, remove, rename, change_language, edit_one_of_two_copies, move_lines,
                                    everything])
@pytest.mark.parametrize("road", ["incremental", "graph_missing"])
def test_tree_changes_give_the_full_build(tmp_path, change, road):
    repo = tmp_path / "repo"
    write_files(repo, TREE)
    tarvelline.build_index(str(repo))
    change(repo)
    if road == "incremental":
        result = tarvelline.build_index(str(repo), incremental=True)
    else:
        # A state that loads only in part is built anew, still taking what is sound.
        os.remove(repo / ".tarvelline" / "graph.bin")
        result = tarvelline.build_index(str(repo))
    built = state_bytes(repo)
    assert built == forced_state(repo)
    assert result["file_count"] == len(read_index(repo)["files"])


@pytest.mark.parametrize("damage", [truncate_cache, flip_cache_bytes, stale_cache, cache_of_another_tree,
                                    edited_index_records, no_cache, garbage_cache])
def test_damaged_or_foreign_state_gives_the_full_build(tmp_path, damage):
    repo = tmp_path / "repo"
    write_files(repo, TREE)
    tarvelline.build_index(str(repo))
    edit(repo)
    if damage is cache_of_another_tree:
        damage(repo, tmp_path)
    else:
        damage(repo)
    tarvelline.build_index(str(repo), incremental=True)
    built = state_bytes(repo)
    assert built == forced_state(repo)
    # The build wrote a sound cache again: the next one takes every file from it.
    tarvelline.build_index(str(repo), incremental=True)
    assert state_bytes(repo) == built


def test_build_options_do_not_leak_into_reused_files(tmp_path):
    repo = tmp_path / "repo"
    write_files(repo, {**TREE, "vendor/v.py": "def helper():\n    return 1\n",
                       "big.py": "def big():\n    return helper\n"})
    tarvelline.build_index(str(repo), exclude=["vendor"], max_file_size=40)
    for options in ({}, {"exclude": ["web"]}, {"max_file_size": 40}, {"include_tests": True}):
        tarvelline.build_index(str(repo), incremental=True, **options)
        built = state_bytes(repo)
        assert built == forced_state(repo, **options), options


def test_files_updated_keeps_its_meaning(tmp_path):
    repo = tmp_path / "repo"
    write_files(repo, TREE)
    tarvelline.build_index(str(repo))
    everything(repo)
    # util.py edited then renamed (one path gone, one new), one added, one removed, lib.js renamed to
    # lib.ts (gone and new), one copy edited, lines moved: files are counted by path and content.
    assert tarvelline.build_index(str(repo), incremental=True)["files_updated"] == 8
    assert tarvelline.build_index(str(repo), incremental=True)["files_updated"] == 0


def decode_cache(repo):
    r = Reader((repo / ".tarvelline" / "file_cache.bin").read_bytes())
    head = {"magic": r.take(8), "layout": r.uint(), "identity": r.text(), "graph_inputs": r.take(32),
            "graph": r.take(32)}

    def callee():
        # A name, how it is called (bit 0 bare, 1 on a receiver, 2 a built-in, 3 on a receiver the
        # list does not hold) and its plain receivers.
        return (r.text(), r.uint(), r.list(r.text))

    def entry():
        return {"content_hash": r.take(32), "language": LANGUAGES[r.uint()], "digest": r.take(32),
                "calls": r.list(lambda: (r.uint(), r.list(callee))), "words": r.list(r.text),
                "uses": r.list(r.pair), "qualifiers": r.list(lambda: (r.uint(), r.list(r.text), r.uint())),
                "bindings": r.list(lambda: (r.text(), r.uint(), r.uint(), r.text())), "package": r.text(),
                "trait_opened": r.list(r.uint), "c_linkage": r.list(r.uint),
                "named_properties": r.list(lambda: (r.text(), r.text(), r.text())),
                # A function of an object defined inside a function: its position, the lines of
                # that function, and whether the object is a literal a variable declared there holds.
                "object_scopes": r.list(lambda: (r.uint(), r.uint(), r.uint(), bool(r.take(1)[0]))),
                "partial_types": r.list(lambda: (r.uint(), r.text()))}
    head["entries"] = r.list(entry)
    assert r.pos == len(r.data)
    return head


def test_cache_layout(tmp_path):
    repo = tmp_path / "repo"
    write_files(repo, TREE)
    tarvelline.build_index(str(repo))
    cache, index = decode_cache(repo), read_index(repo)
    assert cache["magic"] == b"TVFCACHE" and cache["layout"] == 10 and re.fullmatch("[0-9a-f]{16,}", cache["identity"])
    # Stamped with the digests of the graph's inputs and of graph.bin.
    assert cache["graph_inputs"] != bytes(32) and cache["graph"] != bytes(32)
    # One entry per distinct text and language, in file order: the two copies share one.
    distinct = []
    for f in index["files"]:
        if (f["content_hash"], f["language"]) not in distinct:
            distinct.append((f["content_hash"], f["language"]))
    assert [(e["content_hash"], e["language"]) for e in cache["entries"]] == distinct
    assert len(distinct) == len(index["files"]) - 1
    # Calls and reference words by position among the file's own symbols.
    main = next(f for f in index["files"] if f["path"] == "app/main.py")
    names = [s["name"] for s in index["symbols"][main["symbols_start"]:main["symbols_end"]]]
    entry = next(e for e in cache["entries"] if e["content_hash"] == main["content_hash"])
    # Shape().area() is called on a receiver that is no plain name.
    assert (names.index("run"), [("helper", 1, []), ("area", 10, []), ("Shape", 1, [])]) in entry["calls"]
    # self.run() is a call on a receiver, which keeps the plain name it is called on.
    assert (names.index("again"), [("run", 2, ["self"])]) in entry["calls"]
    used = {(names[s], entry["words"][w]) for s, w in entry["uses"]}
    assert ("main", "helper") in used and ("again", "run") in used
    assert len(entry["uses"]) == len(set(entry["uses"]))
    assert entry["qualifiers"] == []
    # The names the imports bind: an imported name by its item, a module path by its head and whole.
    whole = 2**32 - 1
    assert entry["bindings"] == [("helper", 0, 0, ""), ("app", 1, whole, ""), ("app.shapes", 1, whole, "")]
    # A JavaScript named import binds its name to the one thing the module exports under it.
    lib_js = next(f for f in index["files"] if f["path"] == "web/lib.js")
    assert next(e for e in cache["entries"] if e["content_hash"] == lib_js["content_hash"])["bindings"] == [
        ("b", 0, whole, "b")]
    assert entry["package"] == ""
    go = next(f for f in index["files"] if f["path"] == "cmd/main.go")
    assert next(e for e in cache["entries"] if e["content_hash"] == go["content_hash"])["package"] == "main"
    # Rust and C++ functions keep the names a path may qualify them by.
    lib = next(f for f in index["files"] if f["path"] == "crate/lib.rs")
    names = [s["name"] for s in index["symbols"][lib["symbols_start"]:lib["symbols_end"]]]
    entry = next(e for e in cache["entries"] if e["content_hash"] == lib["content_hash"])
    assert entry["qualifiers"] == [(names.index("get"), ["S"], 0)]
    assert entry["trait_opened"] == [] and entry["c_linkage"] == []
    assert all(e["named_properties"] == [] and e["object_scopes"] == [] and e["partial_types"] == []
               for e in cache["entries"])
    # An object literal's properties that name functions, by object, then key; the functions of
    # objects defined inside a function (a literal a variable holds there, a member a wrapper adds).
    objects = tmp_path / "objects"
    write_files(objects, {"utils.js": "import { warn } from './warn';\nexport const utils = { warn, log: warn };\n"
                                      "Vue.config = { silent: false, handler };\nfunction handler() {}\n"
                                      "function setup() {\n  var res = { send: function () {} };\n}\n"
                                      "(function () {\n  Cookies.get = function () {};\n})();\n"})
    tarvelline.build_index(str(objects))
    entry = decode_cache(objects)["entries"][0]
    assert entry["named_properties"] == [
        ("Vue.config", "handler", "handler"), ("utils", "log", "warn"), ("utils", "warn", "warn")]
    utils = read_index(objects)
    names = [s["name"] for s in utils["symbols"]]
    assert entry["object_scopes"] == [(names.index("send"), 5, 7, True), (names.index("get"), 8, 10, False)]


def call_edges(repo):
    return [(e["caller"], e["callee"]) for e in tarvelline.get_call_graph(str(repo))["edges"]]


def check_edits_reach_the_graph(repo, path, edits, edge):
    # Each edit of one file, with whether `edge` is then the graph's only
    # edge: the build that reuses the others gives what a full build does.
    for text, linked in edits:
        write_files(repo, {path: text})
        assert tarvelline.build_index(str(repo), incremental=True)["files_updated"] == 1
        assert call_edges(repo) == ([edge] if linked else [])
        assert state_bytes(repo) == forced_state(repo)


def test_visibility_edits_reach_the_graph(tmp_path):
    # A method without pub is hidden from another crate; pub, or an impl of a
    # trait, shows it.
    repo = tmp_path / "repo"
    lib = "pub struct Help;\nimpl {} {{\n    {}fn short(&mut self) {{}}\n}}\n"
    write_files(repo, {"cli/Cargo.toml": "[package]\nname = \"cli\"\n", "cli/src/lib.rs": lib.format("Help", ""),
                       "app/Cargo.toml": "[package]\nname = \"app\"\n",
                       "app/src/lib.rs": "fn flags(h: Help) {\n    h.short();\n}\n"})
    tarvelline.build_index(str(repo))
    check_edits_reach_the_graph(repo, "cli/src/lib.rs", [(lib.format("Help", "pub "), True),
                                                         (lib.format("Help", ""), False),
                                                         (lib.format("Display for Help", ""), True)],
                                ("flags", "short"))
    # The trait's impl unchanged, its derivations come from the cache.
    write_files(repo, {"app/src/lib.rs": "\nfn flags(h: Help) {\n    h.short();\n}\n"})
    tarvelline.build_index(str(repo), incremental=True)
    assert call_edges(repo) == [("flags", "short")]


def test_c_linkage_edits_reach_the_graph(tmp_path):
    # A C caller reaches a function of a C++ namespace only when it has C linkage.
    repo = tmp_path / "repo"
    expression = "namespace gold {{\n{}int script_exp_integer(int v) {{ return v; }}\n{}}}\n"
    write_files(repo, {"expression.cc": expression.format("", ""),
                       "yyscript.c": "void yyparse(void) {\n  script_exp_integer(1);\n}\n"})
    tarvelline.build_index(str(repo))
    check_edits_reach_the_graph(repo, "expression.cc", [(expression.format('extern "C" ', ""), True),
                                                        (expression.format("", ""), False),
                                                        (expression.format('extern "C" {\n', "}\n"), True)],
                                ("yyparse", "script_exp_integer"))
    entry = next(e for e in decode_cache(repo)["entries"] if e["language"] == "cpp")
    assert entry["c_linkage"] == [0]
    # The C++ file unchanged, its derivations come from the cache.
    write_files(repo, {"yyscript.c": "\nvoid yyparse(void) {\n  script_exp_integer(1);\n}\n"})
    tarvelline.build_index(str(repo), incremental=True)
    assert call_edges(repo) == [("yyparse", "script_exp_integer")]


def test_package_and_partial_type_edits_reach_the_graph(tmp_path):
    # A Java class of the caller's package is in view in another folder, by its package declaration;
    # a private C# method is visible in every file that declares a part of its partial class.
    repo = tmp_path / "repo"
    util = "package {};\npublic class Util {{\n  public static void same() {{}}\n}}\n"
    write_files(repo, {"main/p/Util.java": util.format("p"),
                       "main/q/Other.java": "package q;\npublic class Other {\n  private static void same() {}\n}\n",
                       "extra/p/Use.java": "package p;\nimport q.Other;\nclass Use {\n  void run() { Util.same(); }\n}\n"})
    tarvelline.build_index(str(repo))
    check_edits_reach_the_graph(repo, "main/p/Util.java", [(util.format("r"), False), (util.format("p"), True)],
                                ("run", "same"))
    assert sorted(e["package"] for e in decode_cache(repo)["entries"]) == ["p", "p", "q"]

    forms = tmp_path / "forms"
    designer = "namespace {}\n{{\n    {}class Form1\n    {{\n        private void InitializeComponent() {{}}\n    }}\n}}\n"
    write_files(forms, {"Form1.cs": "namespace App\n{\n    public partial class Form1\n    {\n"
                                    "        public Form1() { InitializeComponent(); }\n    }\n}\n",
                        "Form1.Designer.cs": designer.format("App", "partial ")})
    tarvelline.build_index(str(forms))
    assert call_edges(forms) == [("Form1", "InitializeComponent")]
    check_edits_reach_the_graph(forms, "Form1.Designer.cs", [(designer.format("Legacy", "partial "), False),
                                                             (designer.format("App", ""), False),
                                                             (designer.format("App", "partial "), True)],
                                ("Form1", "InitializeComponent"))
    assert sorted(e["partial_types"] for e in decode_cache(forms)["entries"]) == [[(0, "App.Form1")]] * 2


def test_a_fifo_or_link_at_the_cache_name(tmp_path):
    repo = tmp_path / "repo"
    write_files(repo, TREE)
    tarvelline.build_index(str(repo))
    cache = repo / ".tarvelline" / "file_cache.bin"
    cache.unlink()
    os.mkfifo(cache)  # read without blocking, ignored, then replaced
    edit(repo)
    tarvelline.build_index(str(repo), incremental=True)
    assert cache.is_file() and not cache.is_symlink()
    victim = tmp_path / "victim"
    victim.write_bytes(b"keep")
    cache.unlink()
    os.symlink(victim, cache)
    add(repo)
    tarvelline.build_index(str(repo), incremental=True)
    assert victim.read_bytes() == b"keep" and cache.is_file() and not cache.is_symlink()
    assert state_bytes(repo) == forced_state(repo)


def test_an_import_dense_index_loads_like_any_other(tmp_path):
    # A million one-line imports: a 40 MB index.bin whose records take some six times that in memory
    # once decoded. The status finds it, queries answer from it, and a build without force takes
    # every file from it instead of parsing them all again.
    repo = tmp_path / "repo"
    repo.mkdir()
    for part in range(100):
        (repo / f"m{part}.py").write_text("import a\n" * 10_000)
    (repo / "calls.py").write_text("def helper():\n    return 1\n\n\ndef caller():\n    return helper()\n")
    tarvelline.build_index(str(repo))
    status = tarvelline.index_status(str(repo))
    assert (status["exists"], status["file_count"], status["symbol_count"]) == (True, 101, 1_000_002)
    assert [c["name"] for c in tarvelline.get_callers(str(repo), "helper")] == ["caller"]
    assert tarvelline.build_index(str(repo), incremental=True)["files_updated"] == 0

"""chunk(): the argument checks, the six strategies on small repositories, the priority order and
the files that cannot be read."""
import concurrent.futures
import json
import os
import subprocess
import sys

import pytest
import tarvelline
from tarvelline import TarvellineError
from scan_fixtures import quiet_home, write, write_tree  # noqa: F401 (quiet_home is an autouse fixture)
from chunk_fixtures import STRATEGIES, assert_well_numbered, greedy, layout, sized, sized_tree, walk_order

MAX_TOKENS_ZERO = "max_tokens cannot be 0. Use a value >= 100 for meaningful chunks, or omit to use default (8000)"
MAX_TOKENS_SMALL = "max_tokens 99 is too small. Minimum is 100 tokens for meaningful chunks."


def strategy_error(name):
    return f"Invalid strategy: {name}. Use 'fixed', 'file', 'module', 'symbol', 'semantic', or 'dependency'"


@pytest.mark.parametrize("kwargs, message", [
    ({"max_tokens": 0}, MAX_TOKENS_ZERO),
    ({"max_tokens": 99}, MAX_TOKENS_SMALL),
    ({"max_tokens": 0, "strategy": "Modul", "model": "nope"}, MAX_TOKENS_ZERO),
    ({"max_tokens": 99, "strategy": "Modul"}, MAX_TOKENS_SMALL),
    ({"strategy": "Modul", "model": "nope"}, strategy_error("Modul")),
    ({"strategy": "ÉPIC"}, strategy_error("ÉPIC")),
    ({"model": "GPT-Nope"}, "Unknown model: gpt-nope. Supported: gpt-5.2, gpt-5.1, gpt-5, o4-mini, o3, o1, gpt-4o, "
                            "gpt-4, claude, gemini, llama, codellama, mistral, deepseek, qwen, cohere, grok"),
])
def test_checks_fail_in_order_before_any_scan(kwargs, message):
    # The path does not exist: a scan would raise TarvellineError instead.
    with pytest.raises(ValueError) as error:
        tarvelline.chunk("/no/such/repository", **kwargs)
    assert error.value.args == (message,)


def test_conversion_errors_and_scan_failure():
    with pytest.raises(OverflowError):
        tarvelline.chunk("/no/such/repository", max_tokens=-1)
    with pytest.raises(TypeError, match="argument 'exclude'"):
        tarvelline.chunk("/no/such/repository", exclude="src")
    with pytest.raises(TypeError, match="argument 'priority_first'"):
        tarvelline.chunk("/no/such/repository", priority_first=None)
    with pytest.raises(TarvellineError) as error:
        tarvelline.chunk("/no/such/repository", max_tokens=100)
    assert error.value.args == ("Invalid repository path",)


@pytest.mark.parametrize("strategy", STRATEGIES)
def test_empty_repository_gives_no_chunks(tmp_path, strategy):
    write_tree(tmp_path, {"node_modules/x.js": "x", "tests/test_a.py": "def test(): pass\n"})  # all default-ignored
    assert tarvelline.chunk(str(tmp_path), strategy=strategy, max_tokens=100) == []
    assert tarvelline.chunk(str(tmp_path), strategy=strategy.upper(), max_tokens=100, priority_first=True) == []


def test_fixed_packs_in_walk_order_and_file_makes_one_chunk_each(tmp_path):
    counts = {"a.txt": 60, "b.txt": 50, "c.txt": 40, "d.txt": 200}
    sized_tree(tmp_path, counts)
    order = walk_order(tmp_path)
    fixed = tarvelline.chunk(str(tmp_path), strategy="fixed", max_tokens=100)
    assert layout(fixed) == greedy(order, counts, 100)
    assert_well_numbered(fixed)
    if order == sorted(order):
        assert layout(fixed) == [(["a.txt"], 60), (["b.txt", "c.txt"], 90), (["d.txt"], 200)]
    per_file = tarvelline.chunk(str(tmp_path), strategy="File", max_tokens=100)
    assert layout(per_file) == [([p], counts[p]) for p in order]
    assert [c["focus"] for c in per_file] == [p + " module" for p in order]
    assert_well_numbered(per_file)


def test_module_groups_directories_in_byte_order_and_splits_large_ones(tmp_path):
    sized_tree(tmp_path, {"src/z.rs": 50, "src/a.rs": 30, "src/b/c.rs": 30, "README.md": 10, "setup.py": 10,
                          "docs/x.txt": 30, "docs/y.txt": 70})
    chunks = tarvelline.chunk(str(tmp_path), strategy="MODULE", max_tokens=100)
    assert layout(chunks) == [(["README.md"], 10), (["docs/x.txt", "docs/y.txt"], 100), (["setup.py"], 10),
                              (["src/a.rs", "src/b/c.rs"], 60), (["src/z.rs"], 50)]
    assert [c["focus"] for c in chunks] == ["README.md module", "docs module", "setup.py module", "src module",
                                            "src module"]
    assert_well_numbered(chunks)


def test_focus_texts(tmp_path):
    sized_tree(tmp_path, {"one/One.java": 10, "two/Two.java": 10, "py/x.py": 10, "legal/LICENSE": 10,
                          "src/q.txt": 10, "srcx/r.txt": 10})

    def focus_of(*kept):
        exclude = [d for d in ["one/", "two/", "py/", "legal/", "src/", "srcx/"] if d not in kept]
        # Semantic keeps these small files together, in path order.
        return [c["focus"] for c in tarvelline.chunk(str(tmp_path), strategy="semantic", max_tokens=100,
                                                     exclude=exclude)]
    assert focus_of("one/", "two/") == ["java files"]
    assert focus_of("one/", "py/") == ["Mixed content"]
    assert focus_of("legal/", "one/") == ["Mixed content"]
    assert focus_of("src/", "srcx/") == ["src module"]  # a plain byte prefix
    assert focus_of("py/") == ["py module"]


@pytest.mark.parametrize("budget, overlap, counts, expected", [
    (100, 0, {"a/x.txt": 40, "a/y.txt": 40, "b/z.txt": 30}, [(["a/x.txt", "a/y.txt"], 80), (["b/z.txt"], 30)]),
    (100, 0, {"a/x.txt": 60, "b/y.txt": 10}, [(["a/x.txt"], 60), (["b/y.txt"], 10)]),
    (100, 0, {"a/x.txt": 50, "b/y.txt": 10}, [(["a/x.txt", "b/y.txt"], 60)]),
    (100, 20, {"a/x.txt": 60, "a/y.txt": 15, "a/z.txt": 40},
     [(["a/x.txt", "a/y.txt"], 75), (["a/y.txt", "a/z.txt"], 55)]),
    (100, 15, {"a/x.txt": 60, "a/y.txt": 15, "a/z.txt": 40}, [(["a/x.txt", "a/y.txt"], 75), (["a/z.txt"], 40)]),
    (100, 0, {"big.txt": 5000}, [(["big.txt"], 5000)]),
    (101, 0, {"a/x.txt": 51, "b/y.txt": 1}, [(["a/x.txt"], 51), (["b/y.txt"], 1)]),
    (101, 0, {"a/x.txt": 50, "b/y.txt": 1}, [(["a/x.txt", "b/y.txt"], 51)]),
    (1000, 0, {"src/a.rs": 1, "src.rs": 1, "a.txt": 1, "B.txt": 1}, [(["B.txt", "a.txt", "src.rs", "src/a.rs"], 4)]),
])
def test_semantic(tmp_path, budget, overlap, counts, expected):
    sized_tree(tmp_path, counts)
    assert layout(tarvelline.chunk(str(tmp_path), strategy="semantic", max_tokens=budget, overlap=overlap)) == expected


def test_overlap_changes_only_semantic(tmp_path):
    sized_tree(tmp_path, {"a/x.txt": 60, "a/y.txt": 15, "a/z.txt": 40, "b/w.txt": 90})
    for strategy in ["fixed", "file", "module", "dependency"]:
        assert (tarvelline.chunk(str(tmp_path), strategy=strategy, max_tokens=100, overlap=50)
                == tarvelline.chunk(str(tmp_path), strategy=strategy, max_tokens=100))
    assert (tarvelline.chunk(str(tmp_path), strategy="semantic", max_tokens=100, overlap=50)
            != tarvelline.chunk(str(tmp_path), strategy="semantic", max_tokens=100))


PY_MAIN = "import os\n\n\ndef small():\n    return 1\n\n\ndef larger(x):\n    y = x * 2\n    z = y + 1\n    return z\n"


def test_symbol_snippets_with_headers_and_ranges(tmp_path):
    write_tree(tmp_path, {"pkg/main.py": PY_MAIN, "notes.txt": "no symbols here\n"})
    chunks = tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=100000)
    assert len(chunks) == 1
    c = chunks[0]
    assert c["focus"] == "Symbols: small, larger"  # smallest snippet first
    assert c["files"] == ["pkg/main.py"]  # the import and the file without symbols give nothing
    small = "// function: small (lines 2-7)\n\n\ndef small():\n    return 1\n\n"
    larger = "// function: larger (lines 6-11)\n\n\ndef larger(x):\n    y = x * 2\n    z = y + 1\n    return z"
    text = small + "\n\n" + larger
    assert c["content"] == "// pkg/main.py\n" + text
    assert c["tokens"] == tarvelline.count_tokens(text, "claude")


def test_symbol_packs_snippets_under_the_budget(tmp_path):
    body = "".join(f"def f{i}():\n    return {i}\n\n" for i in range(40))
    write_tree(tmp_path, {"m.py": body})
    chunks = tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=100)
    assert len(chunks) > 1
    assert_well_numbered(chunks)
    # Packed by the snippets' own counts; a chunk counts its joined texts, which may come out above.
    assert all(c["focus"].startswith("Symbol") and c["files"] == ["m.py"] for c in chunks)
    named = sum(len(c["content"].split("// function: ")) - 1 for c in chunks)
    assert named == 40


CUT = "[\u2026]"  # stands where a very long line was cut
MARGIN = 500


def test_symbol_snippets_cut_a_very_long_line_to_the_symbol_and_a_margin(tmp_path):
    # A minified line of 1,000 functions between two short lines: each snippet keeps its own
    # function and 500 bytes on each side of it, not the whole line once per function.
    count = 1000
    line = "".join(f"function f{i}(a){{return a+{i}}}" for i in range(count))
    write_tree(tmp_path, {"min.js": "function head(){}\n" + line + "\nfunction tail(){}\n"})
    chunks = tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=100000)
    snippets = {}
    for c in chunks:
        for part in c["content"].removeprefix("// min.js\n").split("\n\n"):
            snippets[part.split(" (lines ")[0].removeprefix("// function: ")] = part
    assert len(snippets) == count + 2

    def own(i):
        return f"function f{i}(a){{return a+{i}}}"

    for i in (0, 1, 500, count - 1):
        at = line.index(own(i))
        start, end = max(at - MARGIN, 0), min(at + len(own(i)) + MARGIN, len(line))
        kept = (CUT if start > 0 else "") + line[start:end] + (CUT if end < len(line) else "")
        assert snippets[f"f{i}"] == "// function: f%d (lines 1-3)\nfunction head(){}\n%s\nfunction tail(){}" % (i, kept)
    # The long line as context: its start after a symbol above it, its end before one below it.
    assert snippets["head"] == ("// function: head (lines 1-3)\nfunction head(){}\n" + line[:MARGIN] + CUT
                                + "\nfunction tail(){}")
    assert snippets["tail"] == ("// function: tail (lines 1-3)\nfunction head(){}\n" + CUT + line[-MARGIN:]
                                + "\nfunction tail(){}")
    # Output grows with the input: about one kilobyte a function, not the 32 KB line each.
    assert sum(len(c["content"]) for c in chunks) < count * 1200


def test_symbol_snippets_of_classes_nested_on_one_line_grow_linearly(tmp_path):
    # 2,000 classes nested on one line: each class's own bytes run nearly to the end of the
    # line, so kept whole they would add up to the square of the input (79 MB here). Own
    # bytes longer than 1,000 keep their first and last 500, with the margins around them.
    count = 2000
    line = "".join(f"class C{i}{{int f{i}(){{return {i};}}" for i in range(count)) + "}" * count
    write_tree(tmp_path, {"N.java": line + "\n"})
    chunks = tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=100000)
    snippets = {}
    for c in chunks:
        for part in c["content"].removeprefix("// N.java\n").split("\n\n"):
            snippets[part.split(" (lines ")[0]] = part
    assert len(snippets) == 2 * count

    def kept(at, end):  # own bytes [at, end) of the line, cut as described above
        own = line[at:end] if end - at <= 2 * MARGIN else line[at:at + MARGIN] + CUT + line[end - MARGIN:end]
        return ((CUT if at > MARGIN else "") + line[max(at - MARGIN, 0):at] + own + line[end:end + MARGIN]
                + (CUT if end + MARGIN < len(line) else ""))

    for i in (0, 1, 1000, 1950, count - 1):  # C<i> ends with the i-th closing brace from the end
        own = kept(line.index(f"class C{i}{{"), len(line) - i)
        assert snippets[f"// class: C{i}"] == f"// class: C{i} (lines 1-1)\n" + own
    at = line.index("int f1000(")
    assert snippets["// method: f1000"] == "// method: f1000 (lines 1-1)\n" + kept(at, line.index("}", at) + 1)
    # About 2 KB a symbol at most, so the output grows with the input.
    assert sum(len(c["content"]) for c in chunks) < 2 * count * 2200


def test_symbol_snippets_keep_lines_up_to_2000_bytes_whole(tmp_path):
    line = "var pad = '" + "x" * (2000 - len("var pad = '';")) + "';"
    assert len(line) == 2000
    write_tree(tmp_path, {"a.js": line + "\nfunction f(){}\n" + line + "\n"})
    [c] = tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=100000)
    assert c["content"] == "// a.js\n// function: f (lines 1-3)\n" + line + "\nfunction f(){}\n" + line


def test_symbol_without_snippets_is_semantic(tmp_path):
    sized_tree(tmp_path, {"a/x.txt": 60, "a/y.txt": 15, "b/z.txt": 40})
    write(tmp_path / "c.py", "import os\n")
    for overlap in (0, 20):
        assert (tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=100, overlap=overlap)
                == tarvelline.chunk(str(tmp_path), strategy="semantic", max_tokens=100, overlap=overlap))


def test_dependency_orders_files_after_what_their_import_statements_name(tmp_path):
    # Imports are read from the statements and resolved with each language's
    # rules: Python relative and absolute imports, a Rust crate path placed by
    # its Cargo.toml, a Go package of the go.mod's module.
    write_tree(tmp_path, {
        "a.py": "import b\n",
        "b.py": "import c\n",
        "c.py": "X = 1\n",
        "p.py": "import q\n",
        "q.py": "import p\n",
        "src/pkg/__init__.py": "",
        "src/pkg/app.py": "from .tools import t\nfrom . import views\n",
        "src/pkg/tools.py": "T = 1\n",
        "src/pkg/views.py": "from pkg.tools import T\n",
        "crate/Cargo.toml": "[package]\n",
        "crate/src/lib.rs": "pub mod io;\n",
        "crate/src/io/mod.rs": "use crate::util::{self, helper};\n",
        "crate/src/util.rs": "pub fn helper() {}\n",
        "go.mod": "module example.com/m\n",
        "cmd/main.go": 'package main\n\nimport (\n\t"fmt"\n\t"example.com/m/lib"\n)\n',
        "lib/lib.go": "package lib\n",
    })
    order = walk_order(tmp_path)
    chunks = tarvelline.chunk(str(tmp_path), strategy="dependency", max_tokens=100000)
    assert len(chunks) == 1
    got = chunks[0]["files"]
    assert sorted(got) == sorted(order)
    pos = got.index
    assert pos("c.py") < pos("b.py") < pos("a.py")
    assert pos("src/pkg/tools.py") < pos("src/pkg/views.py") < pos("src/pkg/app.py")
    assert pos("src/pkg/__init__.py") < pos("src/pkg/app.py")
    assert pos("crate/src/util.rs") < pos("crate/src/io/mod.rs")
    assert pos("lib/lib.go") < pos("cmd/main.go")
    # The two files that import each other wait for nothing else and come last, in walk order.
    cycle = [p for p in order if p in ("p.py", "q.py")]
    assert got[-2:] == cycle


def test_dependency_keeps_an_importer_with_what_it_imports(tmp_path):
    write_tree(tmp_path, {"a.py": sized(60), "b.py": "import a\n" + "x" * 201})
    chunks = tarvelline.chunk(str(tmp_path), strategy="dependency", max_tokens=100)
    assert layout(chunks) == [(["a.py", "b.py"], 120)]


def test_priority_order_is_stable_and_renumbered(tmp_path):
    sized_tree(tmp_path, {"README.md": 10, "src/main.rs": 10, "x.txt": 10, "y.txt": 10, "docs/guide.txt": 10})
    plain = tarvelline.chunk(str(tmp_path), strategy="file", max_tokens=100)
    ranked = tarvelline.chunk(str(tmp_path), strategy="file", max_tokens=100, priority_first=True)
    score = {"src/main.rs": 1.0, "x.txt": 0.5, "y.txt": 0.5, "README.md": 0.2, "docs/guide.txt": 0.2}
    expected = sorted(plain, key=lambda c: -score[c["files"][0]])  # Python's sort is stable too
    assert [c["files"] for c in ranked] == [c["files"] for c in expected]
    assert_well_numbered(ranked)
    one = {"strategy": "module", "max_tokens": 100, "exclude": ["README", "src", "x.", "y.", "docs"]}
    write(tmp_path / "z.txt", "z\n")
    assert tarvelline.chunk(str(tmp_path), priority_first=True, **one) == tarvelline.chunk(str(tmp_path), **one)


@pytest.mark.parametrize("strategy", ["fixed", "file", "module", "semantic", "dependency"])
def test_unreadable_file_keeps_its_place_without_text(tmp_path, strategy):
    write(tmp_path / "bad.txt", b"caf\xe9 \xff\n")
    write(tmp_path / "good.txt", "fine\n")
    chunks = tarvelline.chunk(str(tmp_path), strategy=strategy, max_tokens=100000)
    files = [f for c in chunks for f in c["files"]]
    assert sorted(files) == ["bad.txt", "good.txt"]
    content = "\n\n".join(c["content"] for c in chunks)
    assert "// bad.txt\n\n\n" in content + "\n\n" and "// good.txt\nfine\n" in content


def test_symbol_leaves_out_an_unreadable_file(tmp_path):
    write(tmp_path / "bad.py", b"def f():\n    return '\xff'\n")
    write(tmp_path / "good.py", "def g():\n    return 1\n")
    chunks = tarvelline.chunk(str(tmp_path), strategy="symbol", max_tokens=1000)
    assert [c["files"] for c in chunks] == [["good.py"]]


def test_exclude_drops_paths_holding_a_text(tmp_path):
    sized_tree(tmp_path, {"src/a.txt": 1, "gen/b.txt": 1, "c.txt": 1})
    def paths(**kw):
        return sorted(f for c in tarvelline.chunk(str(tmp_path), strategy="file", max_tokens=100, **kw)
                      for f in c["files"])
    assert paths(exclude=["gen"]) == ["c.txt", "src/a.txt"]
    assert paths(exclude=[]) == paths(exclude=None) == paths() == ["c.txt", "gen/b.txt", "src/a.txt"]
    assert paths(exclude=("a.", "c.")) == ["gen/b.txt"]


RUN_ALL = """
import json, os, sys
os.sched_setaffinity(0, set(range(int(sys.argv[2]))))
import tarvelline
out = []
for strategy in %r:
    for priority in (False, True):
        out.append(tarvelline.chunk(sys.argv[1], strategy=strategy, max_tokens=150, overlap=30,
                                    priority_first=priority))
sys.stdout.write(json.dumps(out))
""" % (STRATEGIES,)


def test_same_output_across_runs_and_thread_counts(tmp_path, package_root):
    files = {}
    for d in range(6):
        for i in range(12):
            files[f"d{d}/m{i}.py"] = "".join(f"def f{d}_{i}_{k}(x):\n    return x + {k}\n\n" for k in range(i % 5 + 1))
            files[f"d{d}/import m{i}.py"] = f"import m{(i + 1) % 12}\nimport m{(i + 3) % 12}\n"
    write_tree(tmp_path / "repo", files)
    env = {**os.environ, "PYTHONPATH": str(package_root)}
    cpus = min(8, len(os.sched_getaffinity(0)))
    def run(threads):
        return subprocess.run([sys.executable, "-c", RUN_ALL, str(tmp_path / "repo"), str(threads)], env=env,
                              check=True, capture_output=True).stdout
    one = run(1)
    assert len(json.loads(one)[0]) > 5
    assert run(cpus) == one
    assert run(cpus) == one


def test_calls_from_several_threads_at_once_agree(tmp_path):
    # The engine work runs without the interpreter lock, so these calls overlap.
    write_tree(tmp_path, {f"d{i % 3}/m{i}.py": f"def f{i}(x):\n    return x + {i}\n" for i in range(30)})
    expected = {s: tarvelline.chunk(str(tmp_path), strategy=s, max_tokens=100) for s in STRATEGIES}
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        futures = [(s, pool.submit(tarvelline.chunk, str(tmp_path), strategy=s, max_tokens=100))
                   for s in STRATEGIES * 3]
        for strategy, future in futures:
            assert future.result() == expected[strategy]

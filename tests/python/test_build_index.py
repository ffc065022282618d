"""build_index from Python: the result dicts of its reuse, force and incremental roads, what the
stored index and graph hold, and how the arguments shape the walk."""
import os
import subprocess
import sys

import pytest

import tarvelline
from index_build_fixtures import BUILD_KEYS, read_graph, read_index, symbol_id, write_files


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    write_files(root, {
        "app/main.py": "import app.util\n\ndef run():\n    return helper(1)\n\ndef other():\n    return run() + helper\n",
        "app/util.py": "def helper(x):\n    return x\n",
    })
    return root


def paths(repo):
    return sorted(f["path"] for f in read_index(repo)["files"])


def test_first_build_then_reuse(repo):
    first = tarvelline.build_index(str(repo))
    assert list(first) == BUILD_KEYS
    assert first["exists"] is True and first["files_updated"] is None and first["incremental"] is False
    assert first["file_count"] == 2 and first["version"] == "v1"
    assert sorted(os.listdir(repo / ".tarvelline")) == [".gitignore", "file_cache.bin", "graph.bin", "index.bin",
                                                        "index.lock", "meta.json"]
    stamp = (repo / ".tarvelline" / "index.bin").stat().st_mtime_ns
    write_files(repo, {"app/new.py": "def n():\n    pass\n"})
    again = tarvelline.build_index(str(repo))
    assert again == first  # nothing built: the new file is not seen
    assert (repo / ".tarvelline" / "index.bin").stat().st_mtime_ns == stamp
    status = tarvelline.index_status(str(repo))
    assert status == {key: first[key] for key in status}


def test_force_and_incremental_results(repo):
    tarvelline.build_index(str(repo))
    forced = tarvelline.build_index(str(repo), force=True, incremental=True)
    assert forced["files_updated"] is None and forced["incremental"] is True
    unchanged = tarvelline.build_index(str(repo), incremental=True)
    assert unchanged["files_updated"] == 0 and unchanged["incremental"] is True
    # One file added and another removed: two files changed, though the count stays.
    write_files(repo, {"app/added.py": "def a():\n    pass\n"})
    os.remove(repo / "app" / "util.py")
    swapped = tarvelline.build_index(str(repo), incremental=True)
    assert swapped["file_count"] == 2 and swapped["files_updated"] == 2
    write_files(repo, {"app/added.py": "def a():\n    return 2\n"})
    assert tarvelline.build_index(str(repo), incremental=True)["files_updated"] == 1
    assert paths(repo) == ["app/added.py", "app/main.py"]


def test_incremental_without_earlier_index_counts_every_file(repo):
    result = tarvelline.build_index(str(repo), incremental=True)
    assert result["files_updated"] == result["file_count"] == 2


def test_damaged_state_is_built_anew(repo):
    tarvelline.build_index(str(repo))
    (repo / ".tarvelline" / "meta.json").unlink()
    write_files(repo, {"app/more.py": "x = 1\n"})
    assert tarvelline.build_index(str(repo))["file_count"] == 3
    (repo / ".tarvelline" / "graph.bin").write_bytes(b"\x05")
    write_files(repo, {"app/more2.py": "x = 1\n"})
    assert tarvelline.build_index(str(repo))["file_count"] == 4


def test_missing_repository(tmp_path):
    missing = str(tmp_path / "nope")
    with pytest.raises(tarvelline.TarvellineError) as caught:
        tarvelline.build_index(missing)
    assert caught.value.args == ("Repository not found: " + missing,)
    assert not os.path.exists(missing)


def test_argument_errors(repo):
    with pytest.raises(TypeError):
        tarvelline.build_index(str(repo), force=1)
    with pytest.raises(TypeError):
        tarvelline.build_index(str(repo), exclude="vendor")
    with pytest.raises(OverflowError):
        tarvelline.build_index(str(repo), max_file_size=-1)
    assert not (repo / ".tarvelline").exists()


@pytest.mark.parametrize("parameter, description", [
    ("exclude", "    exclude: Further directory names to leave out, at any depth (default: None)\n"),
    ("incremental", "    incremental: Build anew and report how many files were added, removed or changed"
                    " (default: False)\n"),
])
def test_docstring_describes_what_the_arguments_do(parameter, description):
    # exclude compares directory names, not glob patterns; incremental reads every file again
    assert description in tarvelline.build_index.__doc__, parameter


def test_calls_references_and_imports_in_graph_bin(repo):
    tarvelline.build_index(str(repo))
    index, graph = read_index(repo), read_graph(repo)
    main = next(f for f in index["files"] if f["path"] == "app/main.py")
    util = next(f for f in index["files"] if f["path"] == "app/util.py")
    assert [(i["source"], i["span"], i["is_external"]) for i in main["imports"]] == [("app.util", (1, 0, 1, 0), False)]
    assert graph["file_imports"] == [(main["id"], util["id"])]
    assert graph["file_imported_by"] == [(util["id"], main["id"])]
    run, other = symbol_id(index, "app/main.py", "run"), symbol_id(index, "app/main.py", "other")
    helper = symbol_id(index, "app/util.py", "helper")
    assert (run, helper) in graph["symbol_calls"] and (other, run) in graph["symbol_calls"]
    assert graph["symbol_called_by"] == [(b, a) for a, b in graph["symbol_calls"]]
    # other mentions helper without calling it; each pair once.
    assert graph["symbol_references"].count((other, helper)) == 1
    assert graph["symbol_referenced_by"] == [(b, a) for a, b in graph["symbol_references"]]
    assert len(graph["file_pagerank"]) == 2 and len(graph["symbol_pagerank"]) == len(index["symbols"])
    assert graph["file_pagerank"][util["id"]] > graph["file_pagerank"][main["id"]]


def test_walk_arguments(tmp_path):
    root = tmp_path / "r"
    write_files(root, {
        "src/a.py": "x = 1\n",
        "tests/t.py": "x = 1\n",
        "test_util.py": "x = 1\n",
        "deep/vendor/v.py": "x = 1\n",
        "node_modules/m.js": "x\n",
        "src/gen/g.py": "x = 1\n",
        "big.py": "a" * 50,
        "latin1.py": b"s = '\xe9'\n",
        ".venv/x.py": "x = 1\n",
        ".config.js": "x\n",
    })
    result = tarvelline.build_index(str(root), exclude=["vendor", "src/gen"], max_file_size=49)
    assert paths(root) == [".config.js", "src/a.py", "src/gen/g.py", "test_util.py"]
    assert result["file_count"] == 4
    tarvelline.build_index(str(root), force=True, include_tests=True, max_file_size=50)
    assert paths(root) == [".config.js", "big.py", "deep/vendor/v.py", "src/a.py", "src/gen/g.py", "test_util.py",
                           "tests/t.py"]
    tarvelline.build_index(str(root), force=True, max_file_size=0)
    assert paths(root) == []


def test_commit_hash_and_repo_name(tmp_path):
    root = tmp_path / "named"
    write_files(root, {"a.py": "x = 1\n"})
    subprocess.run(["git", "init", "-q", str(root)], check=True)
    subprocess.run(["git", "-C", str(root), "-c", "user.name=t", "-c", "user.email=t@t", "add", "a.py"], check=True)
    subprocess.run(["git", "-C", str(root), "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "c"],
                   check=True)
    head = subprocess.run(["git", "-C", str(root), "rev-parse", "HEAD"], check=True, capture_output=True,
                          text=True).stdout.strip()
    tarvelline.build_index(str(root) + "/")
    index = read_index(root)
    assert index["commit_hash"] == head and index["repo_name"] == "named"
    # A HEAD naming a ref outside .git leaves the commit out.
    (root / ".git" / "HEAD").write_text("ref: ../../outside\n")
    (tmp_path / "outside").write_text(head + "\n")
    tarvelline.build_index(str(root), force=True)
    assert read_index(root)["commit_hash"] is None


def build_in_process(root, cpus):
    """build_index(force=True) in a fresh process limited to `cpus`, whose worker pool takes its size from them."""
    code = "import sys, tarvelline; tarvelline.build_index(sys.argv[1], force=True)"
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}
    subprocess.run([sys.executable, "-c", code, str(root)], check=True, env=env,
                   preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    index = read_index(root)
    del index["created_at"]
    return index, read_graph(root), (root / ".tarvelline" / "graph.bin").read_bytes()


@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 2, reason="needs two processors")
def test_same_index_and_graph_with_one_or_many_threads(tmp_path):
    files = {}
    for i in range(150):
        nxt = (i + 1) % 150
        files[f"pkg{i % 7}/m{i}.py"] = (
            f"import pkg{nxt % 7}.m{nxt}\n\nclass K{i}:\n    def run(self):\n        return f{nxt}(helper) + K{nxt}\n\n"
            f"def f{i}(x):\n    return run(x) + f{i}(x)\n\ndef helper():\n    return f{i}\n")
    write_files(tmp_path / "r", files)
    one = build_in_process(tmp_path / "r", {min(os.sched_getaffinity(0))})
    many = build_in_process(tmp_path / "r", os.sched_getaffinity(0))
    assert one == many
    assert one[1]["symbol_calls"] and one[1]["symbol_references"] and one[1]["file_imports"]

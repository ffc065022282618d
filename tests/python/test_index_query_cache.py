"""Repeated queries in one process answer from the index they loaded before.

A query whose index.bin and graph.bin are unchanged gives what a fresh process
gives; a rebuilt, rewritten or damaged index is read again, with the errors of
a fresh process.
"""
import json
import os
import shutil
import subprocess
import sys
import time

import pytest

import tarvelline
from index_query_fixtures import write_source

SOURCES = {
    "src/a.py": "def validate(x):\n    return x > 0\n\n\ndef load():\n    return 1\n\n\n"
                "def run(x):\n    x = load()\n    return validate(x)\n",
    "src/b/main.py": "from src.a import run, validate\n\n\ndef main():\n    run(1)\n    if validate(2):\n"
                     "        print('ok')\n\n\ndef again(n):\n    return main()\n",
}

# Every query entry point, as JSON; run here and in a fresh process.
QUERIES = r"""
import json, sys
import tarvelline as t

def answer(fn, *args, **kwargs):
    try:
        return fn(*args, **kwargs)
    except Exception as e:
        return [type(e).__name__, str(e)]

def all_queries(root):
    out = {}
    for name in ["run", "validate", "main", "load", "missing"]:
        out["find " + name] = answer(t.find_symbol, root, name)
        out["callers " + name] = answer(t.get_callers, root, name)
        out["callees " + name] = answer(t.get_callees, root, name)
        out["references " + name] = answer(t.get_references, root, name)
        out["filtered " + name] = [answer(t.find_symbol_filtered, root, name, kinds=["function"]),
                                   answer(t.get_callers_filtered, root, name, exclude_kinds=["method"]),
                                   answer(t.get_callees_filtered, root, name, kinds=["function"]),
                                   answer(t.get_references_filtered, root, name, exclude_kinds=["import"])]
        out["transitive " + name] = answer(t.get_transitive_callers, root, name)
        out["sites " + name] = answer(t.get_call_sites_with_context, root, name)
    out["graph"] = answer(t.get_call_graph, root)
    out["graph limited"] = answer(t.get_call_graph, root, max_nodes=3, max_edges=2)
    out["impact"] = answer(t.analyze_impact, root, ["src/a.py"])
    out["status"] = answer(t.index_status, root)
    out["diff"] = answer(t.get_diff_context, root, from_ref="HEAD~1")
    out["changed"] = answer(t.get_changed_symbols_filtered, root, "HEAD~1", "HEAD")
    return out

if __name__ == "__main__":
    print(json.dumps(all_queries(sys.argv[1]), sort_keys=True))
"""
_namespace = {}
exec(compile(QUERIES, "queries", "exec"), _namespace)
all_queries = _namespace["all_queries"]


def fresh_process_answers(root):
    """The answers of a process that has loaded nothing yet."""
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(tarvelline.__file__)))
    done = subprocess.run([sys.executable, "-c", QUERIES, root], capture_output=True, text=True, env=env, check=True)
    return json.loads(done.stdout)


def this_process_answers(root):
    return json.loads(json.dumps(all_queries(root), sort_keys=True))


def wait_until_kept(root):
    """Waits until the index files are old enough for a load to keep them."""
    for name in ("index.bin", "graph.bin"):
        changed = os.stat(os.path.join(root, ".tarvelline", name)).st_ctime_ns
        margin = 3.05 if changed % 1_000_000_000 == 0 else 0.06
        time.sleep(max(0.0, changed / 1e9 + margin - time.time()))


def git(root, *args):
    subprocess.run(["git", "-C", root, "-c", "user.name=t", "-c", "user.email=t@t", *args], check=True,
                   capture_output=True)


@pytest.fixture
def repo(tmp_path):
    if shutil.which("git") is None:
        pytest.skip("git is not installed")
    root = str(tmp_path / "repo")
    for path, text in SOURCES.items():
        write_source(root, path, text)
    git(root, "init", "-q")
    git(root, "add", "-A")
    git(root, "commit", "-qm", "one")
    write_source(root, "src/a.py", SOURCES["src/a.py"] + "\n\ndef extra():\n    return validate(3)\n")
    git(root, "commit", "-qam", "two")
    tarvelline.build_index(root)
    wait_until_kept(root)
    return root


def test_repeated_queries_answer_as_a_fresh_process(repo):
    cold = fresh_process_answers(repo)
    first = this_process_answers(repo)
    again = this_process_answers(repo)
    assert first == cold
    assert again == cold
    assert cold["callers validate"] and cold["impact"]["affected_symbols"] and cold["changed"]


def test_a_rebuilt_index_of_the_same_size_is_read_again(repo):
    before = this_process_answers(repo)
    index_path = os.path.join(repo, ".tarvelline", "index.bin")
    old = os.stat(index_path)
    # A name of the same length: index.bin keeps its size, and the rebuild
    # falls within the same second as the load (or a few milliseconds after).
    write_source(repo, "src/a.py", SOURCES["src/a.py"].replace("validate", "vetting1")
                 + "\n\ndef extra():\n    return vetting1(3)\n")
    write_source(repo, "src/b/main.py", SOURCES["src/b/main.py"].replace("validate", "vetting1"))
    tarvelline.build_index(repo, force=True)
    new = os.stat(index_path)
    assert (new.st_size, new.st_ino != old.st_ino) == (old.st_size, True)

    assert [c["name"] for c in tarvelline.get_callers(repo, "vetting1")] == ["main", "run", "extra"]
    assert tarvelline.get_callers(repo, "validate") == []
    assert this_process_answers(repo) == fresh_process_answers(repo) != before


def _cut_short(path):
    with open(path, "r+b") as f:
        f.truncate(os.path.getsize(path) // 2)


def _replace_by_garbage(path):
    with open(path + ".new", "wb") as f:
        f.write(b"\xff" * 9)
    os.replace(path + ".new", path)


def _replace_by_directory(path):
    os.remove(path)
    os.mkdir(path)


@pytest.mark.parametrize("name", ["index.bin", "graph.bin"])
@pytest.mark.parametrize("damage", [_cut_short, _replace_by_garbage, os.remove, _replace_by_directory])
def test_a_damaged_index_after_a_kept_load_fails_as_in_a_fresh_process(repo, name, damage):
    assert this_process_answers(repo) == this_process_answers(repo)  # loaded and kept
    damage(os.path.join(repo, ".tarvelline", name))
    answers = this_process_answers(repo)
    assert answers == fresh_process_answers(repo)
    failed = "Failed to load index: " if name == "index.bin" else "Failed to load graph: "
    assert answers["callers validate"][0] == "OSError" and answers["callers validate"][1].startswith(failed)


def test_threads_share_the_kept_index(repo):
    import threading

    expected = this_process_answers(repo)
    wanted = {key: expected[key] for key in expected if key.split()[0] in ("find", "callers", "references")}
    failures = []

    def ask():
        for _ in range(20):
            got = {"find " + n: tarvelline.find_symbol(repo, n) for n in ("run", "validate", "main")}
            got.update({"callers " + n: tarvelline.get_callers(repo, n) for n in ("run", "validate", "main")})
            got.update({"references " + n: tarvelline.get_references(repo, n) for n in ("run", "validate", "main")})
            if any(got[key] != wanted[key] for key in got):
                failures.append(got)

    threads = [threading.Thread(target=ask) for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []

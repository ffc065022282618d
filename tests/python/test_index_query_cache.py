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


def _renamed_name(text):
    return text.replace("validate", "vetting1")


def _sources_of(root):
    sources = {}
    for path in SOURCES:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            sources[path] = f.read()
    return sources


def _rebuilt_renamed(root):
    """Rebuilds the repository at root with `validate` renamed; settled."""
    for path, text in _sources_of(root).items():
        write_source(root, path, _renamed_name(text))
    tarvelline.build_index(root, force=True)
    wait_until_kept(root)


def _through_link(repo, tmp_path):
    link = str(tmp_path / "link")
    os.symlink(repo, link)
    return repo, link


def _moved_and_replaced(repo, tmp_path):
    moved = str(tmp_path / "moved")
    os.rename(repo, moved)
    shutil.copytree(moved, repo)  # another repository at the old path, with its own index files
    return moved, repo


# Each way two paths come to name one repository or one path another: the kept
# copy answers for the files it was read from, whichever path reached them.
@pytest.mark.parametrize("paths", [_through_link, _moved_and_replaced])
def test_kept_copies_follow_the_files_not_the_path(repo, tmp_path, paths):
    before = this_process_answers(repo)
    kept, rebuilt = paths(repo, tmp_path)
    wait_until_kept(rebuilt)
    assert this_process_answers(kept) == before
    _rebuilt_renamed(rebuilt)
    for root in (kept, rebuilt):
        assert this_process_answers(root) == fresh_process_answers(root)
    assert [c["name"] for c in tarvelline.get_callers(rebuilt, "vetting1")] == ["main", "run", "extra"]
    assert tarvelline.get_callers(rebuilt, "validate") == []


def test_threads_querying_while_builds_publish_see_one_build_or_the_other(repo):
    import threading

    original = _sources_of(repo)
    old = {n: (tarvelline.get_callers(repo, n), tarvelline.get_references(repo, n)) for n in ("validate", "vetting1")}
    _rebuilt_renamed(repo)
    new = {n: (tarvelline.get_callers(repo, n), tarvelline.get_references(repo, n)) for n in ("validate", "vetting1")}
    assert old != new
    stop = threading.Event()
    failures = []

    def ask():
        while not stop.is_set():
            for n in ("validate", "vetting1"):
                callers = tarvelline.get_callers(repo, n)
                references = tarvelline.get_references(repo, n)
                if callers not in (old[n][0], new[n][0]) or references not in (old[n][1], new[n][1]):
                    failures.append((n, callers, references))

    threads = [threading.Thread(target=ask) for _ in range(4)]
    for thread in threads:
        thread.start()
    sources = [original, {path: _renamed_name(text) for path, text in original.items()}]
    try:
        for i in range(40):
            for path, text in sources[i % 2].items():
                write_source(repo, path, text)
            tarvelline.build_index(repo, force=True)
            time.sleep(0.02 * (i % 4))  # some builds settle, so that a copy of them is kept
    finally:
        stop.set()
        for thread in threads:
            thread.join()
    assert failures == []
    # The last build (the names renamed) answers, not a copy kept before it.
    assert {n: (tarvelline.get_callers(repo, n), tarvelline.get_references(repo, n)) for n in old} == new

"""Threads: long calls release the interpreter lock, so other Python threads keep running; calls on
one Tarvelline or GitRepo object from several threads give the results of calls made one at a time."""
import os
import subprocess
import sys
import threading
import time

import pytest

import tarvelline
from tarvelline import GitRepo, Tarvelline


def write_c_tree(root, files=150, functions=40):
    for i in range(files):
        folder = root / f"mod{i % 10}"
        folder.mkdir(parents=True, exist_ok=True)
        body = "".join(
            f"static int helper_{i}_{j}(int x) {{\n    int y = x * {j} + {i};\n"
            f"    if (y > 100) return helper_{i}_{max(j - 1, 0)}(y - 1);\n    return y;\n}}\n"
            for j in range(functions))
        (folder / f"file{i}.c").write_text(body)
    (root / "settings.py").write_text('password = "hunter2hunter2"\n')
    return root


@pytest.fixture(scope="module")
def c_tree(tmp_path_factory):
    return write_c_tree(tmp_path_factory.mktemp("threads") / "tree")


def stamps_during(call):
    """Runs `call` on a worker thread while this thread counts; returns the call's result, its
    start and end times, and the times at which this thread passed each 1024th tick."""
    stamps = []
    box = {}

    def worker():
        box["start"] = time.perf_counter()
        try:
            box["result"] = call()
        finally:
            box["end"] = time.perf_counter()

    previous = sys.getswitchinterval()
    sys.setswitchinterval(0.001)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        ticks = 0
        while thread.is_alive():
            ticks += 1
            if ticks % 1024 == 0:
                stamps.append(time.perf_counter())
        thread.join()
    finally:
        sys.setswitchinterval(previous)
    return box["result"], box["start"], box["end"], stamps


@pytest.mark.parametrize("name", ["pack", "method_pack", "load"])
def test_other_threads_run_during_a_long_call(c_tree, name):
    calls = {
        "pack": lambda: tarvelline.pack(str(c_tree)),
        "method_pack": lambda: Tarvelline(str(c_tree)).pack(format="json"),
        "load": lambda: Tarvelline(str(c_tree)).load(False, True),
    }
    _, start, end, stamps = stamps_during(calls[name])
    duration = end - start
    if duration < 0.02:
        pytest.skip(f"the call took only {duration:.4f} s: too short to tell")
    # Holding the lock, the call would let this thread run only at its very edges (one switch
    # interval at most); released, this thread counts all the way through.
    interior = [s for s in stamps if start + duration / 4 < s < end - duration / 4]
    assert interior, f"no tick in the middle of a {duration:.3f} s call"
    during = [s for s in stamps if start < s < end]
    assert len(during) * 1024 >= 10000


def run_together(calls, rounds=4):
    """Runs every call `rounds` times, each on its own thread, all started at once; returns the
    results per call, or raises the first exception a thread met."""
    barrier = threading.Barrier(len(calls))
    results = [[] for _ in calls]
    errors = []

    def worker(index):
        try:
            barrier.wait()
            for _ in range(rounds):
                results[index].append(calls[index]())
        except BaseException as e:  # noqa: BLE001 - reported below
            errors.append(e)

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(len(calls))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]
    return results


def test_one_tarvelline_object_from_several_threads(c_tree):
    alone = Tarvelline(str(c_tree))
    expected = {
        "pack": alone.pack(format="json"),
        "map": alone.map(),
        "files": alone.files(),
        "stats": alone.stats(),
        "scan_security": alone.scan_security(),
        "repr": repr(alone),
    }
    shared = Tarvelline(str(c_tree))  # loaded by whichever thread comes first
    calls = [
        lambda: ("pack", shared.pack(format="json")),
        lambda: ("map", shared.map()),
        lambda: ("files", shared.files()),
        lambda: ("stats", shared.stats()),
        lambda: ("scan_security", shared.scan_security()),
        lambda: ("repr", repr(shared)),
        lambda: ("load", shared.load(False, True)),
    ]
    for per_call in run_together(calls):
        for key, value in per_call:
            if key != "load":
                assert value == expected[key], key
    assert "hunter2hunter2" not in expected["pack"]


def test_module_functions_from_several_threads(c_tree):
    text = (c_tree / "mod0" / "file0.c").read_text() * 50
    calls = [
        lambda: tarvelline.pack(str(c_tree), format="markdown", compression="aggressive"),
        lambda: tarvelline.scan(str(c_tree)),
        lambda: tarvelline.scan_security(str(c_tree)),
        lambda: tarvelline.count_tokens(text, model="gpt-4o"),
        lambda: tarvelline.semantic_compress(text, budget_ratio=0.3),
    ]
    expected = [call() for call in calls]
    for index, per_call in enumerate(run_together(calls + calls, rounds=2)):
        assert per_call == [expected[index % len(calls)]] * len(per_call)


def test_a_failing_call_on_a_shared_object_leaves_it_usable(tmp_path):
    root = write_c_tree(tmp_path / "small", files=3, functions=2)
    shared = Tarvelline(str(root))
    calls = [lambda: shared.pack(compression="max"), lambda: shared.files()]
    barrier = threading.Barrier(2)
    outcomes = []

    def worker(call):
        barrier.wait()
        for _ in range(5):
            try:
                call()
                outcomes.append("ok")
            except ValueError:
                outcomes.append("value error")

    threads = [threading.Thread(target=worker, args=(c,)) for c in calls]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(outcomes) == ["ok"] * 5 + ["value error"] * 5
    assert len(shared.files()) == 4


# --- GitRepo -----------------------------------------------------------------------------

def git(cwd, *args):
    env = dict(os.environ, GIT_AUTHOR_NAME="A", GIT_AUTHOR_EMAIL="a@x", GIT_COMMITTER_NAME="A",
               GIT_COMMITTER_EMAIL="a@x", GIT_AUTHOR_DATE="2024-01-02T03:04:05", GIT_COMMITTER_DATE="2024-01-02T03:04:05")
    subprocess.run(["git", *args], cwd=cwd, env=env, check=True, capture_output=True)


def test_one_git_repo_from_several_threads(tmp_path):
    root = tmp_path / "history"
    root.mkdir()
    git(root, "init", "-q", "-b", "main")
    for i in range(3):
        (root / f"f{i}.txt").write_text(f"line {i}\n")
        git(root, "add", ".")
        git(root, "commit", "-q", "-m", f"commit {i}")
    (root / "f0.txt").write_text("changed\n")
    repo = GitRepo(str(root))
    calls = [repo.status, lambda: repo.log(5), repo.ls_files, lambda: repo.blame("f1.txt"),
             repo.all_uncommitted_diffs, repo.current_branch]
    expected = [call() for call in calls]
    for index, per_call in enumerate(run_together(calls + calls)):
        assert per_call == [expected[index % len(calls)]] * len(per_call)


def test_git_runs_without_the_interpreter_lock(tmp_path, monkeypatch):
    """A git on PATH that waits until this thread, running Python, lets it go: with the lock held
    for the call, this thread could not run and git would give up waiting."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (tmp_path / "repo" / ".git").mkdir(parents=True)
    started, go = tmp_path / "started", tmp_path / "go"
    script = bin_dir / "git"
    script.write_text(
        "#!/bin/sh\n"
        '[ "$1" = config ] && exit 1\n'  # the configuration read before the command
        f": > '{started}'\n"
        "i=0\n"
        f"while [ ! -e '{go}' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
        f"[ -e '{go}' ] && printf 'main\\n' || printf 'gave-up\\n'\n")
    script.chmod(0o755)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}")
    repo = GitRepo(str(tmp_path / "repo"))
    box = {}
    thread = threading.Thread(target=lambda: box.setdefault("branch", repo.current_branch()))
    thread.start()
    deadline = time.monotonic() + 20
    while not started.exists() and time.monotonic() < deadline:
        time.sleep(0.001)
    go.touch()
    thread.join()
    assert box["branch"] == "main"


def test_same_thread_reentry_is_still_refused(tmp_path):
    root = write_c_tree(tmp_path / "small", files=1, functions=1)
    obj = Tarvelline(str(root))

    class Budget:
        def __index__(self):
            obj.files()  # re-enters the object from inside its own call
            return 10

    with pytest.raises(RuntimeError, match="Already borrowed"):
        obj.map(map_budget=Budget())
    assert len(obj.files()) == 2


# Thread creation fails for want of memory or of room for one more thread; a
# preloaded library makes every pthread_create of the process fail so.
NO_THREADS_SHIM = r"""
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
int pthread_create(pthread_t *t, const pthread_attr_t *a, void *(*f)(void *), void *arg) {
    (void)t; (void)a; (void)f; (void)arg;
    return EAGAIN;
}
"""

THREADED_CALLS = {
    "pack": "tarvelline.pack(r)",
    "build_index": "tarvelline.build_index(r)",
    "embed": "tarvelline.embed(r)",
    "get_diff_context": "tarvelline.get_diff_context(r, '', '')",
    "get_changed_symbols_filtered": "tarvelline.get_changed_symbols_filtered(r, 'HEAD', 'HEAD')",
}


@pytest.fixture(scope="module")
def no_threads_shim(tmp_path_factory):
    folder = tmp_path_factory.mktemp("shim")
    (folder / "shim.c").write_text(NO_THREADS_SHIM)
    try:
        subprocess.run(["cc", "-shared", "-fPIC", "-o", str(folder / "shim.so"), str(folder / "shim.c")],
                       check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        pytest.skip("no C compiler to build the shim")
    return folder / "shim.so"


def preload_after_existing(library):
    # A sanitizer's runtime, when preloaded, must stay first in the list.
    existing = os.environ.get("LD_PRELOAD", "").strip()
    return f"{existing} {library}" if existing else str(library)


@pytest.mark.parametrize("call", list(THREADED_CALLS))
def test_a_thread_that_cannot_be_created_raises_memory_error(tmp_path, no_threads_shim, call):
    repo = tmp_path / "repo"
    repo.mkdir()
    (repo / "a.py").write_text("def f():\n    return 1\n")
    git(repo, "init", "-q", "-b", "main")
    git(repo, "add", "-A")
    git(repo, "commit", "-qm", "one")
    code = (f"import sys; sys.path[:0] = {sys.path!r}\nimport tarvelline\nr = {str(repo)!r}\n"
            f"try:\n    {THREADED_CALLS[call]}\n    print('no error')\n"
            f"except MemoryError:\n    print('MemoryError')\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                          env={**os.environ, "LD_PRELOAD": preload_after_existing(no_threads_shim)})
    assert (done.returncode, done.stdout) == (0, "MemoryError\n"), done.stderr[-2000:]

"""A process forked while its other threads parse or use the worker pool: the child's own calls
complete. The first parse of each language compiles its queries and builds process-wide tables,
and a child forked meanwhile used to wait for the parent's half-finished work for ever; a child
forked while the pool worked could spin for ever on the pool's state copied mid-operation. Each
run starts a fresh interpreter, so that nothing is compiled yet when the forks come."""
import json
import os
import pathlib
import subprocess
import sys

import pytest

SOURCES = {
    "a.c": "int g(int y) { return y; }\nint f(int x) { return g(x); }\n",
    "a.cpp": "int g(int y) { return y; }\nint f(int x) { return g(x); }\n",
    "a.cs": "class A { int F(int x) { return G(x); } int G(int y) { return y; } }\n",
    "a.rb": "def f(x)\n  g(x)\nend\ndef g(y)\n  y\nend\n",
    "a.sh": "f() { g \"$1\"; }\ng() { echo \"$1\"; }\n",
    "a.php": "<?php\nfunction f($x) { return g($x); }\nfunction g($y) { return $y; }\n",
    "a.kt": "fun f(x: Int): Int = g(x)\nfun g(y: Int): Int = y\n",
    "a.swift": "func f(x: Int) -> Int { return g(y: x) }\nfunc g(y: Int) -> Int { return y }\n",
    "a.scala": "object A { def f(x: Int): Int = g(x)\n def g(y: Int): Int = y }\n",
    "a.hs": "f x = g x\ng y = y\n",
    "a.ex": "defmodule A do\n  def f(x), do: g(x)\n  def g(y), do: y\nend\n",
    "a.clj": "(defn g [y] y)\n(defn f [x] (g x))\n",
    "a.ml": "let g y = y\nlet f x = g x\n",
    "a.lua": "function g(y) return y end\nfunction f(x) return g(x) end\n",
    "a.r": "g <- function(y) y\nf <- function(x) g(x)\n",
}

# Two threads build the index over and over while the main thread forks; each child builds,
# chunks and packs a part of the tree under an alarm. Prints how many children failed.
SCRIPT = """
import os, signal, sys, threading, time
sys.path.insert(0, sys.argv[1])
import tarvelline as tv
repo, forks = sys.argv[2], int(sys.argv[3])
stop = threading.Event()

def build_until_stopped():
    while not stop.is_set():
        tv.build_index(repo, force=True)

threads = [threading.Thread(target=build_until_stopped) for _ in range(2)]
for thread in threads:
    thread.start()
children = []
for _ in range(forks):
    time.sleep(0.04)
    pid = os.fork()
    if pid == 0:
        signal.alarm(60)
        tv.build_index(repo + "/d0")
        tv.chunk(repo + "/d1", strategy="symbol")
        tv.pack(repo + "/d2", redact_secrets=False)
        os._exit(0)
    children.append(pid)
stop.set()
for thread in threads:
    thread.join()
print(sum(os.waitpid(pid, 0)[1] != 0 for pid in children))
"""


# The address sanitizer's allocator (GCC 12) does not take its locks around a fork: one that another
# thread held at the fork stays held in the child, which then waits for ever in its next allocation
# (seen once in ten runs), so there the test would try the sanitizer rather than this code.
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizer's allocator is not fork-safe")
def test_children_forked_while_threads_parse_finish_their_own_calls(package_root, tmp_path):
    repo = tmp_path / "repo"
    for part in range(15):
        folder = repo / f"d{part}"
        folder.mkdir(parents=True)
        for name, text in SOURCES.items():
            (folder / name).write_text(text)
    for _ in range(2):
        done = subprocess.run([sys.executable, "-c", SCRIPT, str(package_root), str(repo), "8"],
                              capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stderr
        assert done.stdout.strip() == "0", "children that did not finish: " + done.stdout


# The library's calls in children forked over and over while the parent's threads query, build, pack,
# chunk, embed and run git; a child that has not ended in 20 s counts as hung. TARVELLINE_FORK_STRESS
# sets the number of forks (bench/fork_stress.sh runs 1,000).
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizer's allocator is not fork-safe")
def test_children_forked_while_threads_work_finish_every_call(package_root, tmp_path):
    tree = tmp_path / "tree"
    for part in range(6):
        folder = tree / f"d{part}"
        folder.mkdir(parents=True)
        for name, text in SOURCES.items():
            (folder / name).write_text(text)
    forks = os.environ.get("TARVELLINE_FORK_STRESS", "40")
    done = subprocess.run([sys.executable, str(pathlib.Path(__file__).with_name("fork_stress.py")), str(package_root),
                           str(tree), "--forks", forks, "--timeout", "20"],
                          capture_output=True, text=True, timeout=3600)
    assert done.returncode == 0, done.stderr
    figures = json.loads(done.stdout)
    assert (figures["hung"], figures["failed"], figures["parent_errors"]) == (0, 0, []), done.stderr


# A child forked before the pool ever ran in its parent has the pool (threads of its own); one forked
# after runs the pool's work on its one thread.
POOL_THREADS = """
import os, sys
sys.path.insert(0, sys.argv[1])
import tarvelline as tv

def threads_after_pack_in_child():
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        tv.pack(sys.argv[2])
        os.write(write, str(len(os.listdir("/proc/self/task"))).encode())
        os._exit(0)
    os.waitpid(pid, 0)
    return int(os.read(read, 16))

before = threads_after_pack_in_child()
tv.pack(sys.argv[2])
print(before > 1, threads_after_pack_in_child() == 1)
"""


@pytest.mark.skipif(os.cpu_count() < 2, reason="needs two processors for a pool")
def test_a_child_has_the_pool_unless_its_parent_had_started_it(package_root, tmp_path):
    for name, text in SOURCES.items():
        (tmp_path / name).write_text(text)
    done = subprocess.run([sys.executable, "-c", POOL_THREADS, str(package_root), str(tmp_path)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["True", "True"]

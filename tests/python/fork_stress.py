"""Forks over and over while the parent's threads query, build, pack, chunk, embed and run git;
each child makes those calls on a small repository and checks the answers against the parent's.
A child that has not ended after --timeout seconds is killed and counted as hung.

    python3 fork_stress.py PACKAGE_ROOT SOURCE_TREE [--forks N] [--threads N] [--timeout S]

SOURCE_TREE is copied as the parent's work; prints one line of JSON: forks, hung, failed, seconds.
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SOURCES = {
    "a.c": "int g(int y) { return y; }\nint f(int x) { return g(x); }\n",
    "a.cpp": "int g(int y) { return y; }\nint f(int x) { return g(x); }\n",
    "a.py": "def g(y):\n    return y\n\n\ndef f(x):\n    return g(x)\n",
    "a.go": "package a\n\nfunc g(y int) int { return y }\n\nfunc f(x int) int { return g(x) }\n",
    "a.rs": "fn g(y: i32) -> i32 { y }\nfn f(x: i32) -> i32 { g(x) }\n",
    "a.js": "function g(y) { return y; }\nfunction f(x) { return g(x); }\n",
    "a.ts": "function g(y: number) { return y; }\nfunction f(x: number) { return g(x); }\n",
    "a.java": "class A { int f(int x) { return g(x); } int g(int y) { return y; } }\n",
    "a.rb": "def f(x)\n  g(x)\nend\ndef g(y)\n  y\nend\n",
    "a.sh": "f() { g \"$1\"; }\ng() { echo \"$1\"; }\n",
    "README.md": "# small\n\nA repository the children work on.\n",
}


def git(repo, *args):
    subprocess.run(["git", "-C", repo, *args], check=True, capture_output=True,
                   env={**os.environ, "GIT_AUTHOR_NAME": "t", "GIT_AUTHOR_EMAIL": "t@t",
                        "GIT_COMMITTER_NAME": "t", "GIT_COMMITTER_EMAIL": "t@t"})


def make_repo(path, files=None, copy_from=None):
    if copy_from:
        shutil.copytree(copy_from, path)
    else:
        os.makedirs(path)
        for name, text in files.items():
            with open(os.path.join(path, name), "w") as f:
                f.write(text)
    git(path, "init", "-q")
    git(path, "add", "-A")
    git(path, "commit", "-q", "-m", "start")
    with open(os.path.join(path, "a.py" if files else "NEW"), "a") as f:
        f.write("\n")  # an uncommitted change for status and diff


def child_answers(tv, small, scratch):
    """What a child computes; the parent computes the same before any thread starts. Calls that
    write into the repository work on a copy of it of the child's own."""
    shutil.copytree(small, scratch, ignore=shutil.ignore_patterns(".tarvelline*"))
    built = tv.build_index(scratch, force=True)
    repo = tv.GitRepo(small)
    return {
        "pack": tv.pack(small, redact_secrets=False),
        "chunk": tv.chunk(small, strategy="symbol"),
        "embed": tv.embed(scratch)["chunks"],  # writes its manifest into the repository
        "find": tv.find_symbol(small, "f"),
        "callers": tv.get_callers(small, "g"),
        "built": (built["file_count"], built["symbol_count"]),
        "built_callers": [c["name"] for c in tv.get_callers(scratch, "g")],
        "status": repo.status(),
        "log": [c["message"] for c in repo.log()],
    }


def parent_work(tv, big, mid, stop, errors, which):
    """One thread's round of calls, started at a different call per thread: long ones on the big
    repository, and many short ones on a small one, which enter and leave the pool all the time."""
    repo = tv.GitRepo(big)
    calls = [
        lambda: tv.find_symbol(big, "main"),
        lambda: tv.get_callers(big, "make_repo"),
        lambda: tv.pack(big, redact_secrets=False),
        lambda: tv.chunk(big, strategy="symbol"),
        lambda: tv.embed(big),
        lambda: tv.build_index(big, force=True),
        lambda: tv.chunk(big, strategy="dependency"),
        lambda: (repo.status(), repo.log()),
        lambda: tv.pack(big, format="markdown", compression="aggressive"),
    ]
    short = [
        lambda: tv.pack(mid, redact_secrets=False),
        lambda: tv.chunk(mid, strategy="symbol"),
        lambda: tv.embed(mid),
        lambda: tv.get_callers(mid, "g"),
        lambda: tv.build_index(mid, force=True),
    ]
    turn = which
    while not stop.is_set():
        try:
            calls[turn % len(calls)]()
            for call in short:
                call()
        except Exception as error:  # noqa: BLE001 - a parent failure is reported, not raised in a thread
            errors.append(repr(error))
        turn += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("package_root")
    parser.add_argument("source_tree")
    parser.add_argument("--forks", type=int, default=1000)
    parser.add_argument("--threads", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--alive", type=int, default=3, help="children at most running at once")
    args = parser.parse_args()
    sys.path.insert(0, args.package_root)
    import tarvelline as tv

    work = tempfile.mkdtemp(prefix="fork-stress-")
    try:
        small, big = os.path.join(work, "small"), os.path.join(work, "big")
        make_repo(small, files=SOURCES)
        make_repo(big, copy_from=args.source_tree)
        tv.build_index(small)
        tv.build_index(big)
        expected = child_answers(tv, small, os.path.join(work, "expected"))

        stop = threading.Event()
        errors = []
        mids = [os.path.join(work, f"mid-{i}") for i in range(args.threads)]
        for mid in mids:
            shutil.copytree(small, mid)
        threads = [threading.Thread(target=parent_work, args=(tv, big, mids[i], stop, errors, i))
                   for i in range(args.threads)]
        for thread in threads:
            thread.start()
        time.sleep(0.5)
        started = time.monotonic()
        alive = {}  # pid -> when forked
        hung = failed = 0
        fork_waits, lives = [], []

        def reap(block):
            nonlocal hung, failed
            while alive:
                for pid, since in list(alive.items()):
                    done, status = os.waitpid(pid, os.WNOHANG)
                    if done == 0 and time.monotonic() - since > args.timeout:
                        os.kill(pid, signal.SIGKILL)
                        os.waitpid(pid, 0)
                        hung += 1
                        print(f"hung: child {pid}", file=sys.stderr)
                        del alive[pid]
                    elif done:
                        lives.append(time.monotonic() - since)
                        if status != 0:
                            failed += 1
                            print(f"failed: child {pid} status {status}", file=sys.stderr)
                        del alive[pid]
                if not block or len(alive) < args.alive:
                    return
                time.sleep(0.002)

        for n in range(args.forks):
            reap(block=True)
            time.sleep(random.random() * 0.02)
            before = time.monotonic()
            pid = os.fork()
            if pid == 0:
                code = 1
                try:
                    got = child_answers(tv, small, os.path.join(work, f"child-{n}"))
                    code = 0 if got == expected else 3
                    if code:
                        print("wrong:", [k for k in got if got[k] != expected[k]], file=sys.stderr)
                except BaseException:  # noqa: BLE001 - shown, then the child ends with 1
                    traceback.print_exc()
                finally:
                    os._exit(code)
            alive[pid] = time.monotonic()
            fork_waits.append(alive[pid] - before)
        while alive:
            reap(block=False)
            time.sleep(0.01)
        seconds = time.monotonic() - started
        stop.set()
        for thread in threads:
            thread.join()
        print(json.dumps({"forks": args.forks, "hung": hung, "failed": failed, "seconds": round(seconds, 1),
                          "longest_fork": round(max(fork_waits), 3), "longest_child": round(max(lives, default=0), 2),
                          "parent_errors": errors[:3]}))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

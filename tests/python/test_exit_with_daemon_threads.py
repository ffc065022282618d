"""A program that ends while its daemon threads are inside library calls exits with the status it
gave. The interpreter ends such a thread when it asks for the interpreter lock back after
finalisation began, by unwinding its stack; the library lets that unwind pass (an abort, status
134, is what stopping it looks like). Each program is a Python of its own, several run at once,
and what the threads were writing (the index, the embedding manifest) is whole afterwards."""
import concurrent.futures
import os
import subprocess
import sys

import pytest

import tarvelline

from git_environment import GIT_ENVIRONMENT

@pytest.fixture(scope="module")
def root(tmp_path_factory):
    """A committed C tree with a built index, one changed file and a manifest."""
    root = tmp_path_factory.mktemp("daemon") / "tree"
    for i in range(12):
        folder = root / f"mod{i % 4}"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"file{i}.c").write_text("".join(
            f"int helper_{i}_{j}(int x) {{\n    int y = x * {j} + {i};\n"
            f"    if (y > 100) return helper_{i}_{max(j - 1, 0)}(y - 1);\n    return y;\n}}\n"
            for j in range(10)))
    env = dict(os.environ, **GIT_ENVIRONMENT)
    for args in (["init", "-q", "-b", "main"], ["add", "-A"], ["commit", "-q", "-m", "first"]):
        subprocess.run(["git", *args], cwd=root, env=env, check=True, capture_output=True)
    (root / "mod1" / "file1.c").write_text((root / "mod1" / "file1.c").read_text() + "int extra(void) { return 1; }\n")
    tarvelline.build_index(str(root))
    tarvelline.embed(str(root))
    return root


# Each row: the three calls that the three daemon threads make over and over.
CALLS = {
    "get_callers": ["tarvelline.get_callers(root, 'helper_1_3')"] * 3,
    "chunk": ["tarvelline.chunk(root)"] * 3,
    "pack": ["tarvelline.pack(root)"] * 3,
    "build_index": ["tarvelline.build_index(root, force=True)"] * 3,
    "embed": ["tarvelline.embed(root)"] * 3,
    "GitRepo": ["GitRepo(root).blame('mod1/file1.c')", "GitRepo(root).log(5)", "GitRepo(root).status()"],
    # Calls on one object wait for each other without the lock, and take it back after.
    "Tarvelline": ["shared.pack()", "shared.map()", "shared.load(False, True)"],
    "get_diff_context": ["tarvelline.get_diff_context(root, '', '')"] * 3,
}

PROGRAM = """
import resource, sys, threading, time
resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # an abort leaves only its status
sys.path[:0] = {path!r}
import tarvelline
from tarvelline import GitRepo, Tarvelline
root = {root!r}
shared = Tarvelline(root)
calls = [{calls}]
finished = [0] * len(calls)

def loop(index, call):
    while True:
        call()
        finished[index] += 1

for index, call in enumerate(calls):
    threading.Thread(target=loop, args=(index, call), daemon=True).start()
# Every thread is in a call again once each has finished one.
deadline = time.monotonic() + 60
while min(finished) < 1 and time.monotonic() < deadline:
    time.sleep(0.01)
{end}
"""

# How each program ends, the status it must exit with, and how many programs end so. The
# interpreter flushes standard output once finalisation has begun: one slow to flush keeps the
# program ending long enough for every thread to ask for the lock back meanwhile.
SLOW_TO_FLUSH = """
class SlowToFlush:
    def write(self, text):
        return len(text)
    def flush(self, sleep=time.sleep):
        sleep(0.5)
sys.stdout = SlowToFlush()
"""
ENDINGS = [("", 0, 20), ("sys.exit(3)", 3, 4), (SLOW_TO_FLUSH, 0, 4)]


def run_programs(root, calls):
    """The status and standard error of each program, by ending."""
    def run(end):
        code = PROGRAM.format(path=sys.path, root=str(root), calls=", ".join(f"lambda: {c}" for c in calls), end=end)
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
        return done.returncode, done.stderr[-2000:]

    ends = [end for end, _, count in ENDINGS for _ in range(count)]
    with concurrent.futures.ThreadPoolExecutor(len(ends)) as pool:
        outcomes = iter(list(pool.map(run, ends)))
    return [[next(outcomes) for _ in range(count)] for _, _, count in ENDINGS]


@pytest.mark.parametrize("kind", CALLS)
def test_a_program_ends_while_daemon_threads_are_inside_calls(root, kind):
    by_ending = run_programs(root, CALLS[kind])
    statuses = [[code for code, _ in outcomes] for outcomes in by_ending]
    failures = [err for (_, status, _), outcomes in zip(ENDINGS, by_ending) for code, err in outcomes if code != status]
    assert statuses == [[status] * count for _, status, count in ENDINGS], (statuses, failures[:1])
    # The files the threads were publishing when their programs ended are whole.
    status = tarvelline.index_status(str(root))
    assert status["exists"] and status["file_count"] == 12, status
    assert {c["name"] for c in tarvelline.get_callers(str(root), "helper_1_3")} == {"helper_1_4"}
    manifest = tarvelline.load_embed_manifest(str(root / ".tarvelline-embed.bin"))
    assert manifest is not None and manifest["chunk_count"] > 0, manifest

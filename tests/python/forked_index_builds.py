"""Builds the index of many small repositories, each in a child forked from one process that has
loaded the module (and started no thread), so that a row costs neither an interpreter's start
nor the module's load. Each child is limited in address space and processor time; a row reports
how its child ended, what build_index answered, its peak resident bytes and its processor
seconds. Used by the tests and by the benchmark sweep of hostile files."""
import json
import os
import subprocess
import sys

SERVER = r"""
import json, os, resource, signal, sys
sys.path.insert(0, sys.argv[1])
address_space, cpu_limit, jobs = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
import tarvelline

def child(root, out):
    resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    resource.setrlimit(resource.RLIMIT_CPU, (cpu_limit, cpu_limit + 5))
    try:
        result = tarvelline.build_index(root)
        answer = {"files": result["file_count"], "symbols": result["symbol_count"]}
    except BaseException as error:
        answer = {"error": repr(error)}
    with open(out, "w") as f:
        json.dump(answer, f)
    os._exit(0)

running = {}
rows = [json.loads(line) for line in sys.stdin]
while rows or running:
    while rows and len(running) < jobs:
        key, root = rows.pop(0)
        out = root.rstrip("/") + ".answer"
        pid = os.fork()
        if pid == 0:
            child(root, out)
        running[pid] = (key, out)
    pid, status, usage = os.wait4(-1, 0)
    key, out = running.pop(pid)
    if os.WIFSIGNALED(status):
        ended = "killed by " + signal.Signals(os.WTERMSIG(status)).name
    else:
        ended = "exit %d" % os.WEXITSTATUS(status)
    try:
        with open(out) as f:
            answer = json.load(f)
        os.unlink(out)
    except (OSError, ValueError):
        answer = None
    print(json.dumps([key, ended, answer, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime]), flush=True)
"""


def build_indexes(pythonpath, rows, jobs, address_space=4 << 30, cpu_limit=600):
    """`rows`: (key, repository root) pairs. Gives back {key: (ended, answer, peak_bytes,
    processor_seconds)}, where `ended` is "exit 0" for a child that returned, and `answer`
    {"files": n, "symbols": n} or {"error": text}, or None when the child wrote none."""
    run = subprocess.run([sys.executable, "-c", SERVER, pythonpath, str(address_space), str(cpu_limit), str(jobs)],
                         input="".join(json.dumps(list(row)) + "\n" for row in rows),
                         capture_output=True, text=True, env={**os.environ, "PYTHONPATH": pythonpath})
    if run.returncode != 0:
        raise RuntimeError(f"the forking server failed: {run.stderr[-2000:]}")
    results = {}
    for line in run.stdout.splitlines():
        key, ended, answer, peak, seconds = json.loads(line)
        results[key] = (ended, answer, peak, seconds)
    return results

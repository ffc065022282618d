#!/usr/bin/env bash
# Index queries (find_symbol, get_callers, get_call_sites_with_context), each
# timed as a whole Python call on the index of a large real tree, against
# `rg -w NAME` (Debian's ripgrep, installed for the benchmark only) over the
# same tree. Then repeated queries in one process on a copy of the Python
# standard library: the first call (which loads the index) against the median
# of the next calls, which answer from the index kept in memory. Run by `make
# bench` with BUILD_DIR set; INDEX_QUERY_BENCH_TREES overrides the trees of the
# first part (each is indexed in place, in its .tarvelline),
# INDEX_QUERY_BENCH_STDLIB the standard library copied for the second.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
PEER_VERSION=13.0.0-4+b2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/lib/trees.sh"

RG_VERSION=$(rg --version 2>/dev/null | head -n 1 || true)
if [ "${RG_VERSION#ripgrep 13.0.0}" = "$RG_VERSION" ]; then
  echo "index query bench: installing ripgrep=$PEER_VERSION (the peer)"
  apt-get install -y -q "ripgrep=$PEER_VERSION" >/dev/null
fi

# The large mixed tree of bench/pack.sh: Debian's Rust crates, Python packages
# and C++ headers, copied so that both tools see the same plain directory.
if [ -n "${INDEX_QUERY_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$INDEX_QUERY_BENCH_TREES"
else
  mkdir -p "$WORK/large"
  for src in /usr/share/cargo/registry /usr/lib/python3/dist-packages /usr/include/unicode /usr/include/tbb; do
    cp -rL "$src" "$WORK/large/$(basename "$src")" 2>/dev/null || true
  done
  TREES=("$WORK/large")
fi

ROUNDS=${INDEX_QUERY_BENCH_ROUNDS:-3}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "index query bench: INDEX_QUERY_BENCH_ROUNDS must be a positive number" >&2; exit 2; }
echo "index query bench: nproc $(nproc), best of $ROUNDS alternating rounds (each round: 5 calls per side)"

for tree in "${TREES[@]}"; do
  PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$tree" "$ROUNDS" <<'PY'
import collections, os, subprocess, sys, time
import tarvelline

tree, rounds = sys.argv[1], int(sys.argv[2])
started = time.perf_counter()
built = tarvelline.build_index(tree, force=True)
build_s = time.perf_counter() - started
state = os.path.join(tree, ".tarvelline")
size_mb = sum(os.path.getsize(os.path.join(state, f)) for f in ("index.bin", "graph.bin")) / 2**20
files = sum(len(f) for _, _, f in os.walk(tree))
print(f"{os.path.basename(tree)}: {files} files, {built['file_count']} indexed, {built['symbol_count']} symbols, "
      f"index+graph {size_mb:.1f} MiB, built in {build_s:.1f} s")

# The most called name and the first (in name order) of those called exactly once.
callees = collections.Counter(e["callee"] for e in tarvelline.get_call_graph(tree)["edges"])
common = callees.most_common(1)[0][0]
rare = min(name for name, n in callees.items() if n == 1 and name.isidentifier())

# Warm the page cache for both sides.
subprocess.run(["rg", "-w", "--count-matches", "zzz_warm_up_zzz", tree], stdout=subprocess.DEVNULL)

def call_ms(fn):
    best = None
    for _ in range(5):
        t = time.perf_counter()
        fn()
        d = (time.perf_counter() - t) * 1000
        best = d if best is None else min(best, d)
    return best

queries = [("find_symbol", tarvelline.find_symbol), ("get_callers", tarvelline.get_callers),
           ("get_call_sites_with_context", tarvelline.get_call_sites_with_context)]
best = {}
for _ in range(rounds):
    for name in (common, rare):
        key = ("rg", name)
        ms = call_ms(lambda: subprocess.run(["rg", "-w", name, tree], stdout=subprocess.DEVNULL))
        best[key] = min(best.get(key, ms), ms)
        for label, fn in queries:
            key = (label, name)
            ms = call_ms(lambda: fn(tree, name))
            best[key] = min(best.get(key, ms), ms)

print(f"{'query':<28} {'name':<22} {'results':>7} {'ours_ms':>8} {'rg_ms':>8} {'speedup':>8}")
for name, which in ((common, "common"), (rare, "rare")):
    hits = subprocess.run(["rg", "-w", "-c", name, tree], capture_output=True, text=True).stdout
    rg_lines = sum(int(line.rsplit(":", 1)[1]) for line in hits.splitlines() if ":" in line)
    for label, fn in queries:
        ours, peer = best[(label, name)], best[("rg", name)]
        print(f"{label:<28} {name + ' (' + which + ')':<22} {len(fn(tree, name)):>7} {ours:8.1f} {peer:8.1f} "
              f"{peer / ours:7.1f}x")
    print(f"{'rg -w':<28} {name + ' (' + which + ')':<22} {rg_lines:>7} {'':>8} {best[('rg', name)]:8.1f}")
PY
  # Where a query's time goes: the loads of index.bin and graph.bin, the
  # per-source adjacency and one query, in the engine alone.
  if [ -x "$BUILD_DIR/bench/index_load" ]; then
    INDEX_LOAD_STATE_DIR="$tree/.tarvelline" "$BUILD_DIR/bench/index_load" --benchmark_min_time=0.5 2>&1 | grep '^BM_'
  fi
done

# ---- repeated queries in one process -------------------------------------------------------------
STDLIB_SRC=${INDEX_QUERY_BENCH_STDLIB:-/usr/lib/python3.11}
if [ -d "$STDLIB_SRC" ]; then
  stdlib_tree stdlib "$STDLIB_SRC" > /dev/null
  PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$WORK/stdlib" "$STDLIB_SRC" <<'PY'
import os, statistics, subprocess, sys, time
import tarvelline

tree = sys.argv[1]
built = tarvelline.build_index(tree, force=True)
print(f"\nrepeated queries: nproc {os.cpu_count()}, {built['file_count']} files, {built['symbol_count']} symbols "
      f"(a copy of {sys.argv[2]})")
# A file written in the last moment is read again by every query (a write in
# place within the same clock tick could leave its stamp as it was).
time.sleep(0.2)

NAMES = ["append", "join", "__init__", "_check_closed", "getLogger", "isinstance"]
QUERIES = ["get_callers", "find_symbol", "get_references", "get_callees"]
REPEATS = 50

# The first call of a fresh process for each query and name: it loads the index.
FIRST = r"""
import sys, time, tarvelline
fn = getattr(tarvelline, sys.argv[2])
t = time.perf_counter(); fn(sys.argv[1], sys.argv[3]); print((time.perf_counter() - t) * 1000)
"""
def first_ms(query, name):
    env = dict(os.environ, PYTHONPATH=os.environ["PYTHONPATH"])
    runs = [float(subprocess.run([sys.executable, "-c", FIRST, tree, query, name], env=env, check=True,
                                 capture_output=True, text=True).stdout) for _ in range(3)]
    return statistics.median(runs)

print(f"{'query':<16} {'name':<15} {'results':>7} {'first_ms':>9} {'repeat_median_ms':>17} {'repeat_min_ms':>14} "
      f"{'repeat_cpu_ms':>14}")
for query in QUERIES:
    fn = getattr(tarvelline, query)
    for name in NAMES:
        first = first_ms(query, name)
        results = len(fn(tree, name))
        wall, cpu = [], []
        for _ in range(REPEATS):
            t, c = time.perf_counter(), time.thread_time()
            fn(tree, name)
            wall.append((time.perf_counter() - t) * 1000)
            cpu.append((time.thread_time() - c) * 1000)
        print(f"{query:<16} {name:<15} {results:>7} {first:9.2f} {statistics.median(wall):17.3f} {min(wall):14.3f} "
              f"{statistics.median(cpu):14.3f}")
PY
fi

#!/usr/bin/env bash
# get_diff_context and analyze_impact on large repositories with their index
# built, against `git diff --stat` of the same two revisions in the same run.
# Run by `make bench` with BUILD_DIR set (a build with -DTARVELLINE_BENCH=ON).
#   - large: Debian's Python packages and standard library side by side at the
#     root (so that their imports resolve to files), with its Rust crates,
#     committed once, then ten commits that change, add, rename and delete
#     source files;
#   - self: a clone of this repository, HEAD~10 against HEAD (real history).
# get_diff_context is timed between the two revisions ten commits apart;
# analyze_impact on the ten files that most files import, against the time of
# loading index.bin alone, both timed in the engine by bench/change_analysis.cpp.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
DRIVER="$BUILD_DIR/bench/change_analysis"
[ -x "$DRIVER" ] || { echo "diff context bench: $DRIVER not built" >&2; exit 1; }
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
ROUNDS=${DIFF_BENCH_ROUNDS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=b@example.com \
  GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=b@example.com LC_ALL=C

large="$WORK/large"
mkdir -p "$large"
cp -rL /usr/lib/python3/dist-packages/. /usr/lib/python3.11/. "$large/" 2>/dev/null || true
cp -rL /usr/share/cargo/registry "$large/registry" 2>/dev/null || true
(
  cd "$large"
  git init -q -b main && git add -A && git commit -qm base
  mapfile -t sources < <(git ls-files -- '*.py' '*.rs' '*.h' | sort)
  n=${#sources[@]}
  for i in $(seq 1 10); do
    # About 1% of the source files change per commit, spread over the tree.
    for ((k = i; k < n; k += 97)); do
      f=${sources[$k]}
      [ -f "$f" ] || continue
      case "$f" in *.py) mark="# bench change $i" ;; *) mark="// bench change $i" ;; esac
      awk -v m="$mark" 'NR == 10 { print m } { print }' "$f" > "$f.new" && mv "$f.new" "$f"
    done
    printf 'def added_%s():\n    return %s\n' "$i" "$i" > "bench_added_$i.py"
    git mv -f "${sources[$((i * 131 % n))]}" "${sources[$((i * 131 % n))]}.moved" 2>/dev/null || true
    git rm -q --ignore-unmatch "${sources[$((i * 173 % n))]}"
    git add -A && git commit -qm "change $i"
  done
)
self="$WORK/self"
git clone -q "$ROOT" "$self"

echo "diff context bench: best of $ROUNDS alternating rounds; nproc $(nproc); load average $(cut -d' ' -f1-3 /proc/loadavg)"
PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$ROUNDS" "$DRIVER" "$large" "$self" <<'PY'
import os, struct, subprocess, sys, time
import tarvelline

rounds = int(sys.argv[1])
driver = sys.argv[2]


def uint(b, i):
    v = b[i]
    if v <= 250:
        return v, i + 1
    size = {251: 2, 252: 4, 253: 8}[v]
    return int.from_bytes(b[i + 1:i + 1 + size], "little"), i + 1 + size


def text(b, i):
    n, i = uint(b, i)
    return b[i:i + n].decode(), i + n


def file_paths(state):
    """The file paths of index.bin, in id order."""
    b = open(os.path.join(state, "index.bin"), "rb").read()
    _, i = uint(b, 0)
    _, i = text(b, i)
    i = i + 1 if b[i] == 0 else text(b, i + 1)[1]
    _, i = uint(b, i)
    count, i = uint(b, i)
    paths = []
    for _ in range(count):
        _, i = uint(b, i)
        path, i = text(b, i)
        _, i = uint(b, i)
        i += 32
        _, i = uint(b, i)
        _, i = uint(b, i)
        imports, i = uint(b, i)
        for _ in range(imports):
            _, i = text(b, i)
            i = i + 1 if b[i] == 0 else uint(b, i + 1)[1]
            items, i = uint(b, i)
            for _ in range(items):
                _, i = text(b, i)
            for _ in range(4):
                _, i = uint(b, i)
            i += 1
        _, i = uint(b, i)
        _, i = uint(b, i)
        paths.append(path)
    return paths


def most_imported(state, k):
    b = open(os.path.join(state, "graph.bin"), "rb").read()
    i, counts = 0, {}
    for list_no in range(3):  # file_imports, symbol_references, file_imported_by
        n, i = uint(b, i)
        for _ in range(n):
            a, i = uint(b, i)
            _, i = uint(b, i)
            if list_no == 2:
                counts[a] = counts.get(a, 0) + 1
    paths = file_paths(state)
    top = sorted(counts, key=lambda f: (-counts[f], f))[:k]
    return [paths[f] for f in top if f < len(paths)], [counts[f] for f in top]


def best(fn):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def timed_alternating(named):
    """Best time of each callable, the callables taking turns round by round."""
    results = {name: [] for name in named}
    for _ in range(rounds):
        for name, fn in named.items():
            start = time.perf_counter()
            fn()
            results[name].append(time.perf_counter() - start)
    return {name: min(t) for name, t in results.items()}


for repo in sys.argv[3:]:
    name = os.path.basename(repo)
    start = time.perf_counter()
    built = tarvelline.build_index(repo, force=True, include_tests=True)
    build_s = time.perf_counter() - start
    state = os.path.join(repo, ".tarvelline")
    size_mb = sum(os.path.getsize(os.path.join(state, f)) for f in ("index.bin", "graph.bin")) / 1e6
    a, b = "HEAD~10", "HEAD"
    stat = subprocess.run(["git", "diff", "--stat", a, b], cwd=repo, check=True, capture_output=True).stdout
    ctx = tarvelline.get_diff_context(repo, a, b, include_diff=True)
    times = timed_alternating({
        "git": lambda: subprocess.run(["git", "diff", "--stat", a, b], cwd=repo, check=True, capture_output=True),
        "ctx": lambda: tarvelline.get_diff_context(repo, a, b),
        "ctx_diff": lambda: tarvelline.get_diff_context(repo, a, b, include_diff=True),
    })
    top, counts = most_imported(state, 10)
    impact = tarvelline.analyze_impact(repo, top)
    impact_call = best(lambda: tarvelline.analyze_impact(repo, top))
    load_ms, impact_ms = map(float, subprocess.run([driver, "impact", str(rounds), repo, *top], check=True,
                                                   capture_output=True, text=True).stdout.split())
    loads_ms, files_ms, hunks_ms, engine_ms = map(float, subprocess.run(
        [driver, "diff", str(rounds), repo, a, b], check=True, capture_output=True, text=True).stdout.split())
    print(f"{name}: {built['file_count']} files indexed in {build_s:.1f}s, index+graph {size_mb:.1f} MB; "
          f"{len(ctx['changed_files'])} files changed between {a} and {b} "
          f"({len(stat.splitlines())} stat lines), {len(ctx['context_symbols'])} context symbols, "
          f"{len(ctx['related_tests'])} tests, {ctx['total_tokens']} diff tokens")
    print(f"  git diff --stat {times['git']*1000:8.1f} ms | get_diff_context {times['ctx']*1000:8.1f} ms "
          f"({times['ctx']/times['git']:.2f}x git) | with include_diff {times['ctx_diff']*1000:8.1f} ms "
          f"({times['ctx_diff']/times['git']:.2f}x git; target 3x)")
    print(f"  in the engine, each part alone: index+graph load {loads_ms:.1f} ms, changed files (name-status, "
          f"numstat) {files_ms:.1f} ms, hunks (-U3) {hunks_ms:.1f} ms; the whole diff context {engine_ms:.1f} ms")
    print(f"  load index.bin {load_ms:8.1f} ms | analyze_impact of the ten most-imported files (importers "
          f"{counts}) {impact_ms:8.1f} ms in the engine ({impact_ms/load_ms:.2f}x one load; target under 2x), "
          f"{impact_call*1000:.1f} ms as a Python call: {len(impact['dependent_files'])} dependents, "
          f"{len(impact['affected_symbols'])} symbols, {len(impact['test_files'])} tests, {impact['impact_level']}")
PY

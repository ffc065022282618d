#!/usr/bin/env bash
# pack against the packing peer (repomix, from npm, installed for the benchmark
# only) on the same trees: wall time, peak memory and ratios. Run by
# `make bench` with BUILD_DIR set; PACK_BENCH_TREES overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

. "$(dirname "$0")/lib/repomix.sh"
ensure_repomix pack

# Trees: this project's engine (small), the Rust and C crate sources Debian ships
# (medium), and a mixed tree of those crates with Python packages and C++
# headers (large, over a thousand files in several languages). Each is copied
# so that both tools see the same plain directory.
. "$(dirname "$0")/lib/trees.sh"
if [ -n "${PACK_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$PACK_BENCH_TREES"
else
  TREES=(
    "$(make_tree small "$ROOT/engine/src")"
    "$(make_tree medium /usr/share/cargo/registry)"
    "$(make_tree large /usr/share/cargo/registry /usr/lib/python3/dist-packages /usr/include/unicode /usr/include/tbb)"
  )
fi

# This machine's speed varies with its neighbours' load, so every tree is
# packed ROUNDS times by each side in turn; the best time and the highest peak
# memory of each side are kept.
ROUNDS=${PACK_BENCH_ROUNDS:-3}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "pack bench: PACK_BENCH_ROUNDS must be a positive number" >&2; exit 2; }

# Appends "<label> <seconds> <peak KiB>" of one whole-process run to $WORK/runs.
run() {
  local label=$1; shift
  /usr/bin/time -o "$WORK/time.txt" -f '%e %M' "$@" >/dev/null 2>"$WORK/stderr.txt" ||
    { echo "pack bench: failed: $*" >&2; cat "$WORK/stderr.txt" >&2; return 1; }
  echo "$label $(tail -n 1 "$WORK/time.txt")" >> "$WORK/runs"
}
# "<best seconds> <highest peak KiB>" of a label's runs.
best() { awk -v l="$1" '$1 == l { if (t == "" || $2 < t) t = $2; if ($3 > m) m = $3 } END { print t, m }' "$WORK/runs"; }

PACK_CODE='import sys, tarvelline; sys.stdout.write(tarvelline.pack(sys.argv[1], format=sys.argv[2]))'

echo "pack bench: best time and highest peak memory of $ROUNDS rounds, each side in turn"
printf '%-8s %7s %9s | %-6s %8s %9s | %8s %8s | %9s %9s\n' tree files MB fmt ours_s ours_MiB peer_s peer_MiB speedup mem_ratio
for tree in "${TREES[@]}"; do
  files=$(find "$tree" -type f | wc -l)
  mb=$(du -sm "$tree" | cut -f1)
  : > "$WORK/runs"
  for _ in $(seq "$ROUNDS"); do
    run peer "$PEER" "$tree" --style xml -o "$WORK/peer-out.xml" --quiet
    for fmt in xml json; do
      run "$fmt" env PYTHONPATH="$BUILD_DIR/python" "$PYTHON" -c "$PACK_CODE" "$tree" "$fmt"
    done
  done
  read -r peer_s peer_kb < <(best peer)
  for fmt in xml json; do
    read -r ours_s ours_kb < <(best "$fmt")
    "$PYTHON" - "$(basename "$tree")" "$files" "$mb" "$fmt" "$ours_s" "$ours_kb" "$peer_s" "$peer_kb" <<'PY'
import sys
name, files, mb, fmt, os_, ok, ps, pk = sys.argv[1:]
os_, ok, ps, pk = float(os_), float(ok), float(ps), float(pk)
speed = ps / os_ if os_ > 0 else float("inf")
print(f"{name:<8} {files:>7} {mb:>9} | {fmt:<6} {os_:8.2f} {ok/1024:9.1f} | {ps:8.2f} {pk/1024:8.1f} | {speed:8.1f}x {ok/pk:9.2f}")
PY
  done
done

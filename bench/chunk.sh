#!/usr/bin/env bash
# chunk with each strategy against the split output of the packing peer
# (repomix --split-output, from npm, installed for the benchmark only) and
# against our own pack of the same tree: wall time, peak memory and ratios.
# Run by `make bench` with BUILD_DIR set; CHUNK_BENCH_TREES overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

. "$(dirname "$0")/lib/repomix.sh"
ensure_repomix chunk

# The peer splits only between top-level entries, so each tree holds its
# packages side by side: the Rust crates Debian ships (medium), and those
# crates with the Python packages and two C++ header trees (large, the files
# of pack.sh's mixed tree one level up).
make_tree() {
  local name=$1; shift
  mkdir -p "$WORK/$name"
  for src in "$@"; do cp -rL "$src"/. "$WORK/$name/" 2>/dev/null || true; done
  echo "$WORK/$name"
}
if [ -n "${CHUNK_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$CHUNK_BENCH_TREES"
else
  TREES=(
    "$(make_tree medium /usr/share/cargo/registry)"
    "$(make_tree large /usr/share/cargo/registry /usr/lib/python3/dist-packages /usr/include/unicode /usr/include/tbb)"
  )
fi

ROUNDS=${CHUNK_BENCH_ROUNDS:-3}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "chunk bench: CHUNK_BENCH_ROUNDS must be a positive number" >&2; exit 2; }
STRATEGIES=(fixed file module symbol semantic dependency)

# Appends "<label> <seconds> <peak KiB> <CPU seconds>" of one whole-process run to $WORK/runs.
# The CPU seconds (user + system) say how much work each side does, which a
# machine shared with other jobs distorts less than the wall time.
run() {
  local label=$1; shift
  /usr/bin/time -o "$WORK/time.txt" -f '%e %M %U %S' "$@" >/dev/null 2>"$WORK/stderr.txt" ||
    { echo "chunk bench: failed: $*" >&2; cat "$WORK/stderr.txt" >&2; return 1; }
  tail -n 1 "$WORK/time.txt" | awk -v l="$label" '{ print l, $1, $2, $3 + $4 }' >> "$WORK/runs"
}
# "<best seconds> <highest peak KiB> <least CPU seconds>" of a label's runs.
best() {
  awk -v l="$1" '$1 == l { if (t == "" || $2 < t) t = $2; if ($3 > m) m = $3; if (c == "" || $4 < c) c = $4 }
                 END { print t, m, c }' "$WORK/runs"
}

# Both sides hand over every chunk's text, as the peer writes its parts.
CHUNK_CODE='import sys, tarvelline
for c in tarvelline.chunk(sys.argv[1], strategy=sys.argv[2], max_tokens=int(sys.argv[3])):
    sys.stdout.write(c["content"])'
PACK_CODE='import sys, tarvelline; sys.stdout.write(tarvelline.pack(sys.argv[1]))'

# The peer refuses a part size below its largest top-level entry: take the
# smallest of these sizes it accepts. Our budget is the same size in claude
# tokens as the walk estimates them (3.5 bytes a token).
split_size() {
  local tree=$1
  for mb in 1 2 4 8 16 32 64 128; do
    rm -rf "$WORK/peer-out" && mkdir -p "$WORK/peer-out"
    if "$PEER" "$tree" --style xml --split-output "${mb}mb" -o "$WORK/peer-out/out.xml" --quiet >/dev/null 2>&1; then
      echo "$mb"; return 0
    fi
  done
  echo "chunk bench: the peer split none of the sizes on $tree" >&2; return 1
}

echo "chunk bench: best time, least CPU time and highest peak memory of $ROUNDS rounds, each side in turn;" \
  "nproc $(nproc), load $(cut -d" " -f1-3 /proc/loadavg)"
for tree in "${TREES[@]}"; do
  files=$(find "$tree" -type f | wc -l)
  mb=$(du -sm "$tree" | cut -f1)
  split_mb=$(split_size "$tree")
  budget=$("$PYTHON" -c "print(int($split_mb * 1048576 / 3.5))")
  echo
  echo "tree $(basename "$tree"): $files files, $mb MB; peer --split-output ${split_mb}mb, ours max_tokens=$budget"
  : > "$WORK/runs"
  for _ in $(seq "$ROUNDS"); do
    rm -rf "$WORK/peer-out" && mkdir -p "$WORK/peer-out"
    run peer "$PEER" "$tree" --style xml --split-output "${split_mb}mb" -o "$WORK/peer-out/out.xml" --quiet
    run pack env PYTHONPATH="$BUILD_DIR/python" "$PYTHON" -c "$PACK_CODE" "$tree"
    for s in "${STRATEGIES[@]}"; do
      run "$s" env PYTHONPATH="$BUILD_DIR/python" "$PYTHON" -c "$CHUNK_CODE" "$tree" "$s" "$budget"
    done
  done
  read -r peer_s peer_kb peer_cpu < <(best peer)
  read -r pack_s pack_kb pack_cpu < <(best pack)
  printf '%-11s %7s %6s %8s | %8s %8s %8s | %9s %9s\n' strategy ours_s cpu_s ours_MiB speedup cpu_gain \
    mem/peer time/pack mem/pack
  for s in "${STRATEGIES[@]}"; do
    read -r ours_s ours_kb ours_cpu < <(best "$s")
    "$PYTHON" - "$s" "$ours_s" "$ours_kb" "$ours_cpu" "$peer_s" "$peer_kb" "$peer_cpu" "$pack_s" "$pack_kb" <<'PY'
import sys
name, os_, ok, oc, ps, pk, pc, qs, qk = sys.argv[1], *map(float, sys.argv[2:])
ratio = lambda a, b: a / b if b > 0 else float("inf")
print(f"{name:<11} {os_:7.2f} {oc:6.2f} {ok/1024:8.1f} | {ratio(ps, os_):7.1f}x {ratio(pc, oc):7.1f}x "
      f"{ratio(ok, pk):8.2f} | {ratio(os_, qs):9.2f} {ratio(ok, qk):9.2f}")
PY
  done
  "$PYTHON" -c 'import sys; ps, pk, pc, qs, qk, qc = map(float, sys.argv[1:])
print(f"peer split output: {ps:.2f} s ({pc:.2f} s CPU), {pk/1024:.1f} MiB; "
      f"our pack: {qs:.2f} s ({qc:.2f} s CPU), {qk/1024:.1f} MiB")' \
    "$peer_s" "$peer_kb" "$peer_cpu" "$pack_s" "$pack_kb" "$pack_cpu"
done

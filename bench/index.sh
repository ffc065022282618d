#!/usr/bin/env bash
# build_index(force=True) against `ctags -R` over the same files: wall time,
# files/s, peak memory and index size, with the driver's breakdown of where the
# time goes. Run by `make bench` with BUILD_DIR set; INDEX_BENCH_TREES
# overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
PYTHON=${PYTHON:-/usr/bin/python3}
DRIVER="$BUILD_DIR/bench/index_build"
[ -x "$DRIVER" ] || { echo "index bench: $DRIVER not built" >&2; exit 1; }
. "$(dirname "$0")/lib/ctags.sh"
require_universal_ctags "index bench"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Trees: the Rust and C crate sources Debian ships (medium, as in pack.sh) and
# a mixed tree of those crates with Python packages, npm packages and the C
# and C++ headers (large: over 10,000 source files in several languages).
# Each is copied so that both tools see the same plain directory.
. "$(dirname "$0")/lib/trees.sh"
if [ -n "${INDEX_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$INDEX_BENCH_TREES"
else
  TREES=(
    "$(make_tree medium /usr/share/cargo/registry)"
    "$(make_tree large /usr/share/cargo/registry /usr/lib/python3/dist-packages /usr/lib/node_modules /usr/include)"
  )
fi

# This machine's speed varies with its neighbours' load, so each side runs
# ROUNDS times, in turn; the best time and the highest peak memory are kept.
ROUNDS=${INDEX_BENCH_ROUNDS:-3}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "index bench: INDEX_BENCH_ROUNDS must be a positive number" >&2; exit 2; }
run() {
  local label=$1; shift
  /usr/bin/time -o "$WORK/time.txt" -f '%e %M %U %S' "$@" >/dev/null 2>"$WORK/stderr.txt" ||
    { echo "index bench: failed: $*" >&2; cat "$WORK/stderr.txt" >&2; return 1; }
  echo "$label $(tail -n 1 "$WORK/time.txt")" >> "$WORK/runs"
}
# "<best seconds> <highest peak KiB> <least CPU seconds>" of a label's runs.
best() {
  awk -v l="$1" '$1 == l { c = $4 + $5; if (t == "" || $2 < t) t = $2; if ($3 > m) m = $3; if (u == "" || c < u) u = c }
                 END { print t, m, u }' "$WORK/runs"
}

BUILD_CODE='import sys, tarvelline; tarvelline.build_index(sys.argv[1], force=True)'
echo "index bench: nproc=$(nproc), best time and highest peak memory of $ROUNDS rounds, each side in turn"
for tree in "${TREES[@]}"; do
  name=$(basename "$tree")
  # The driver builds in memory once: the files the index takes (ctags gets the
  # same list) and where the time goes.
  BREAKDOWN=$("$DRIVER" "$tree" "$WORK/files")
  files=$(wc -l < "$WORK/files")
  mb=$(tr '\n' '\0' < "$WORK/files" | du -cm --files0-from=- | tail -1 | cut -f1)
  tr '\n' '\0' < "$WORK/files" | xargs -0 cat > /dev/null  # warm the page cache for both sides
  : > "$WORK/runs"
  for _ in $(seq "$ROUNDS"); do
    run ctags ctags -R -f "$WORK/tags" -L "$WORK/files"
    run ours env PYTHONPATH="$BUILD_DIR/python" "$PYTHON" -c "$BUILD_CODE" "$tree"
  done
  read -r ours_s ours_kb ours_cpu < <(best ours)
  read -r peer_s peer_kb peer_cpu < <(best ctags)
  index_bytes=$(stat -c %s "$tree/.tarvelline/index.bin" "$tree/.tarvelline/graph.bin" | awk '{s += $1} END {print s}')
  tags=$(grep -vc '^!_' "$WORK/tags" || true)
  "$PYTHON" - "$name" "$files" "$mb" "$ours_s" "$ours_kb" "$ours_cpu" "$peer_s" "$peer_kb" "$peer_cpu" \
    "$index_bytes" "$tags" <<'PY'
import sys
name, files, mb, os_, ok, oc, ps, pk, pc, size, tags = sys.argv[1:]
files, os_, ok, oc, ps, pk, pc, size = int(files), float(os_), float(ok), float(oc), float(ps), float(pk), float(pc), int(size)
print(f"{name}: {files} files, {mb} MB")
print(f"  build_index(force=True): {os_:6.2f}s wall {oc:6.2f}s CPU  {files / os_:7.0f} files/s  {ok / 1024:7.1f} MiB peak  "
      f"index+graph {size / 2**20:.1f} MiB")
print(f"  ctags -R (1 thread):     {ps:6.2f}s wall {pc:6.2f}s CPU  {files / ps:7.0f} files/s  {pk / 1024:7.1f} MiB peak  "
      f"({tags} tags)")
print(f"  speed-up over ctags: {ps / os_:.2f}x wall, {pc / oc:.2f}x CPU")
PY
  echo "  in-memory build, where the time goes: $BREAKDOWN"
done

#!/usr/bin/env bash
# The repository walk against fd-find's gitignore-aware parallel walk over the
# same trees (both as whole processes, best of several warm runs), then the
# in-process figures of the walk and of the full `scan` pass. Run by
# `make bench` with BUILD_DIR set; WALK_BENCH_ROOTS overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
DRIVER="$BUILD_DIR/bench/walk_bench"
[ -x "$DRIVER" ] || { echo "walk bench: $DRIVER not built" >&2; exit 1; }
read -r -a ROOTS <<< "${WALK_BENCH_ROOTS:-/usr/include /usr/lib/python3}"
RUNS=${WALK_BENCH_RUNS:-15}

if ! command -v fdfind >/dev/null; then
  echo "walk bench: installing fd-find (the peer)"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq fd-find >/dev/null
fi

# Best wall time in milliseconds of a command over $RUNS runs (after one warm-up).
best_ms() {
  "$@" >/dev/null
  local best=""
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

EMPTY=$(mktemp -d)
trap 'rmdir "$EMPTY"' EXIT

echo "== walk: ${ROOTS[*]} (best of $RUNS warm runs, whole processes)"
ours_us=$(best_ms "$DRIVER" walk "${ROOTS[@]}")
fd_us=$(best_ms fdfind . "${ROOTS[@]}")
ours0_us=$(best_ms "$DRIVER" walk "$EMPTY")
fd0_us=$(best_ms fdfind . "$EMPTY")
files=$("$DRIVER" walk "${ROOTS[@]}")
entries=$(fdfind . "${ROOTS[@]}" | wc -l)
awk -v o="$ours_us" -v f="$fd_us" -v o0="$ours0_us" -v f0="$fd0_us" -v n="$files" -v e="$entries" 'BEGIN {
  printf "tarvelline scan_repository  %8.2f ms  (%d files kept; %.2f ms on an empty directory)\n", o / 1000, n, o0 / 1000
  printf "fdfind                      %8.2f ms  (%d entries listed; %.2f ms on an empty directory)\n", f / 1000, e, f0 / 1000
  printf "ratio ours/fd               %8.2fx  (target <= 1.20x)\n", o / f
  if (f > f0 && o > o0) printf "ratio without start-up      %8.2fx\n", (o - o0) / (f - f0)
}'
echo "== in-process"
"$DRIVER" report "${ROOTS[@]}"

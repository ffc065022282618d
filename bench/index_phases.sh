#!/usr/bin/env bash
# Where the time of an index build goes, phase by phase (wall and processor
# time), for one or more builds of the index_build driver run in turn, with
# all CPUs and pinned to two (taskset -c 0,1); the median of the rounds.
#   bench/index_phases.sh [TREE...]
#   INDEX_PHASES_DRIVERS="base=/path/a/index_build new=build-bench/bench/index_build" bench/index_phases.sh TREE
# Default driver: $BUILD_DIR/bench/index_build (make bench); default trees: a
# copy of the Python standard library and of binutils gas + libiberty.
# INDEX_PHASES_ROUNDS (default 5), INDEX_PHASES_PINS (default "all 0,1").
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
DRIVERS=${INDEX_PHASES_DRIVERS:-"ours=${BUILD_DIR:-$HERE/../build-bench}/bench/index_build"}
ROUNDS=${INDEX_PHASES_ROUNDS:-5}
PINS=${INDEX_PHASES_PINS:-"all 0,1"}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "index_phases: INDEX_PHASES_ROUNDS must be a positive number" >&2; exit 2; }
read -r -a DRIVER_LIST <<< "$DRIVERS"
for driver in "${DRIVER_LIST[@]}"; do
  [ -x "${driver#*=}" ] || { echo "index_phases: ${driver#*=} not built (-DTARVELLINE_BENCH=ON)" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/lib/trees.sh"

if [ $# -gt 0 ]; then
  TREES=("$@")
else
  mapfile -t TREES < <(stdlib_and_binutils_trees)
fi

echo "index_phases: nproc=$(nproc), pinned nproc=$(taskset -c 0,1 nproc); median of $ROUNDS rounds, drivers in turn;" \
     "seconds, wall / CPU of every thread"
for tree in "${TREES[@]}"; do
  : > "$WORK/runs"
  for _ in $(seq "$ROUNDS"); do
    for cpus in $PINS; do
      for driver in "${DRIVER_LIST[@]}"; do
        pin=()
        [ "$cpus" = all ] || pin=(taskset -c "$cpus")
        echo "${driver%%=*} $cpus $("${pin[@]}" "${driver#*=}" "$tree")" >> "$WORK/runs"
      done
    done
  done
  echo "$(basename "$tree"):"
  python3 - "$WORK/runs" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    label, cpus, *fields = line.split()
    wall, cpu = {}, {}
    section = wall
    for field in fields:
        if field == "cpu:":
            section = cpu
        elif "=" in field:
            key, value = field.split("=", 1)
            section[key] = value
    runs.setdefault((cpus, label), []).append((wall, cpu))
def median(rows, part, key):
    values = [float(r[part][key]) for r in rows if key in r[part]]
    return statistics.median(values) if values else None
phases = ["walk", "parse", "number", "graph", "references", "rank", "save_index", "save_graph", "seconds"]
for (cpus, label), rows in runs.items():
    cells = []
    for p in phases:
        w, c = median(rows, 0, p), median(rows, 1, p)
        cells.append(f"{p}={w:.3f}" + (f"/{c:.3f}" if c is not None else ""))
    print(f"  cpus={cpus:4} {label:8} " + " ".join(cells))
PY
done

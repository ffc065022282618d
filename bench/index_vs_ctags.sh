#!/usr/bin/env bash
# build_index(path, force=True), a whole Python process, against `ctags -R` over
# the same files, with all CPUs and pinned to two (taskset -c 0,1): wall and CPU
# time of each side, the ratios, and the core count. More than one build of the
# package can be timed in the same interleaved rounds, to compare a branch with
# a baseline:
#   bench/index_vs_ctags.sh [TREE...]
#   INDEX_VS_CTAGS_BUILDS="base=/path/to/base/build/python new=build/python" bench/index_vs_ctags.sh
# Default trees: a copy of the Python standard library and of the binutils gas
# and libiberty sources. INDEX_VS_CTAGS_ROUNDS (default 3) rounds run each side
# in turn; the best wall time and the least CPU time are kept.
# INDEX_VS_CTAGS_PINS (default "all 0,1") chooses the CPU sets.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
BUILDS=${INDEX_VS_CTAGS_BUILDS:-"ours=${BUILD_DIR:-$HERE/../build}/python"}
ROUNDS=${INDEX_VS_CTAGS_ROUNDS:-3}
PINS=${INDEX_VS_CTAGS_PINS:-"all 0,1"}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "index_vs_ctags: INDEX_VS_CTAGS_ROUNDS must be a positive number" >&2; exit 2; }
. "$HERE/lib/ctags.sh"
require_universal_ctags "index_vs_ctags"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/lib/trees.sh"

if [ $# -gt 0 ]; then
  TREES=()
  for src in "$@"; do TREES+=("$(cd "$src" && pwd)"); done
else
  mapfile -t TREES < <(stdlib_and_binutils_trees)
fi

read -r -a BUILD_LIST <<< "$BUILDS"
for build in "${BUILD_LIST[@]}"; do
  [ -f "${build#*=}/tarvelline/__init__.py" ] || { echo "index_vs_ctags: no package under ${build#*=}" >&2; exit 1; }
done

# run LABEL CPUS CMD...: appends "LABEL CPUS wall CPU call-wall call-CPU" to the runs file: the whole
# process, and the build_index call alone as the process prints it (ctags: the whole process again).
run() {
  local label=$1 cpus=$2; shift 2
  local pin=()
  [ "$cpus" = all ] || pin=(taskset -c "$cpus")
  /usr/bin/time -o "$WORK/time.txt" -f '%e %U %S' "${pin[@]}" "$@" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" ||
    { echo "index_vs_ctags: failed: $*" >&2; cat "$WORK/stderr.txt" >&2; return 1; }
  local wall cpu call
  read -r wall cpu < <(awk '{ print $1, $2 + $3 }' "$WORK/time.txt" | tail -n 1)
  call=$(tail -n 1 "$WORK/stdout.txt")
  [ -n "$call" ] || call="$wall $cpu"
  echo "$label $cpus $wall $cpu $call" >> "$WORK/runs"
}

# The interpreter's own start takes 0.3 to 1 s of this machine's time; the call is timed apart as well.
BUILD_CODE='
import resource, sys, time, tarvelline
def cpu():
    r = resource.getrusage(resource.RUSAGE_SELF)
    return r.ru_utime + r.ru_stime
w, c = time.perf_counter(), cpu()
tarvelline.build_index(sys.argv[1], force=True)
print(f"{time.perf_counter() - w:.3f} {cpu() - c:.3f}")'
echo "index_vs_ctags: nproc=$(nproc), pinned nproc=$(taskset -c 0,1 nproc); $ROUNDS rounds, sides interleaved;" \
     "best wall, least CPU (user+sys);" \
     "process = the whole python3 process, call = build_index() alone"
for tree in "${TREES[@]}"; do
  name=$(basename "$tree")
  # The files the index takes, in its order: ctags is given the same list.
  env PYTHONPATH="${BUILD_LIST[0]#*=}" "$PYTHON" "$HERE/index_outputs.py" "$tree" --list "$WORK/files" --list-only
  files=$(wc -l < "$WORK/files")
  mb=$(tr '\n' '\0' < "$WORK/files" | du -cm --files0-from=- | tail -1 | cut -f1)
  tr '\n' '\0' < "$WORK/files" | xargs -0 cat > /dev/null  # warm the page cache for every side
  : > "$WORK/runs"
  for _ in $(seq "$ROUNDS"); do
    for cpus in $PINS; do
      run ctags "$cpus" ctags -R -f "$WORK/tags" -L "$WORK/files"
      for build in "${BUILD_LIST[@]}"; do
        run "${build%%=*}" "$cpus" env PYTHONPATH="${build#*=}" "$PYTHON" -c "$BUILD_CODE" "$tree"
      done
    done
  done
  echo "$name: $files files, $mb MB"
  for cpus in $PINS; do
    awk -v cpus="$cpus" -v order="ctags ${BUILD_LIST[*]}" '
      function keep(arr, key, v) { if (!(key in arr) || v < arr[key]) arr[key] = v }
      $2 == cpus { keep(wall, $1, $3); keep(cpu, $1, $4); keep(cwall, $1, $5); keep(ccpu, $1, $6) }
      END {
        n = split(order, labels, " ")
        for (i = 1; i <= n; i++) {
          l = labels[i]; sub(/=.*/, "", l)
          if (l == "ctags") {
            printf "  cpus=%-4s %-8s %6.2fs wall %6.2fs CPU\n", cpus, l, wall[l], cpu[l]
            continue
          }
          printf "  cpus=%-4s %-8s process %6.2fs wall %6.2fs CPU (%5.2fx %5.2fx ctags)" \
                 "   call %6.2fs wall %6.2fs CPU (%5.2fx %5.2fx ctags)\n", cpus, l,
                 wall[l], cpu[l], wall[l] / wall["ctags"], cpu[l] / cpu["ctags"],
                 cwall[l], ccpu[l], cwall[l] / wall["ctags"], ccpu[l] / cpu["ctags"]
        }
      }' "$WORK/runs"
  done
done

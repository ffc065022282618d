#!/usr/bin/env bash
# build_index(incremental=True) after one file of a Python standard library
# copy changed, against build_index(force=True) of the same tree (target: at
# most 0.2x), with where the time goes in each; on all processors, then pinned
# to two. Run by `make bench` with BUILD_DIR set; INCREMENTAL_BENCH_TREE and
# INCREMENTAL_BENCH_FILE (below the tree) override the tree and the file, and
# INCREMENTAL_BENCH_LINE the line appended ("{n}" is the round's number), e.g.
# 'fn extra_{n}() { helper_{n}(); }' for a Rust edit that changes the graph.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
PYTHON=${PYTHON:-/usr/bin/python3}
DRIVER="$BUILD_DIR/bench/index_incremental"
[ -x "$DRIVER" ] || { echo "incremental index bench: $DRIVER not built" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/lib/trees.sh"

if [ -n "${INCREMENTAL_BENCH_TREE:-}" ]; then
  TREE=$(make_tree tree "$INCREMENTAL_BENCH_TREE")
  FILE=${INCREMENTAL_BENCH_FILE:?INCREMENTAL_BENCH_FILE names the file to change below the tree}
else
  TREE=$(stdlib_tree stdlib)
  FILE=json/decoder.py
fi
ROUNDS=${INCREMENTAL_BENCH_ROUNDS:-5}
LINE=${INCREMENTAL_BENCH_LINE:-"# edited {n}"}
files=$(find "$TREE" -type f | wc -l)
mb=$(du -sm "$TREE" | cut -f1)
echo "incremental index bench: nproc=$(nproc), $files files, $mb MB, best of $ROUNDS rounds, each side in turn"
echo "all processors:"
"$DRIVER" "$TREE" "$FILE" "$ROUNDS" "$LINE" | sed 's/^/  /'
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
  echo "pinned to 2 processors:"
  taskset -c 0,1 "$DRIVER" "$TREE" "$FILE" "$ROUNDS" "$LINE" | sed 's/^/  /'
fi

#!/usr/bin/env bash
# Repository map build time on large real source trees. Run by `make bench`
# with BUILD_DIR set; REPOMAP_BENCH_ROOTS overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
DRIVER="$BUILD_DIR/bench/repomap"
[ -x "$DRIVER" ] || { echo "repomap bench: $DRIVER not built" >&2; exit 1; }
export REPOMAP_BENCH_ROOTS=${REPOMAP_BENCH_ROOTS:-"/usr/include /usr/lib/python3.11 /usr/lib/python3/dist-packages /usr/lib/node_modules"}
"$DRIVER" --benchmark_min_time=1 2>&1

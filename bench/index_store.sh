#!/usr/bin/env bash
# Index storage: save and load of a synthetic index of 20000 files and 200000
# symbols with its call graph. Run by `make bench` with BUILD_DIR set.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
DRIVER="$BUILD_DIR/bench/index_store"
[ -x "$DRIVER" ] || { echo "index_store bench: $DRIVER not built" >&2; exit 1; }
echo "index_store bench on $(nproc) processors"
"$DRIVER" --benchmark_min_time=1 2>&1

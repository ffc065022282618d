#!/usr/bin/env bash
# Forks 1,000 children while the parent's threads query, build, pack, chunk,
# embed and run git on a copy of the engine's sources; each child makes those
# calls on a small repository under a timeout. Prints forks, hung and failed
# children and seconds (0 hung and 0 failed expected). Run by `make bench` with
# BUILD_DIR set; FORK_STRESS_FORKS sets the number of forks.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
HERE=$(cd "$(dirname "$0")" && pwd)
"$PYTHON" "$HERE/../tests/python/fork_stress.py" "$BUILD_DIR/python" "$HERE/../engine/src" \
    --forks "${FORK_STRESS_FORKS:-1000}"

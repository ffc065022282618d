#!/usr/bin/env bash
# Packs a tree thousands of times while another process swaps a file and a
# directory for links to outside content, and counts the packs that show any
# of it (0 expected). Run by `make bench` with BUILD_DIR set; SWAP_RACE_PACKS
# sets the number of packs (default 10000).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
PACKS=${SWAP_RACE_PACKS:-10000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

PYTHONPATH="$BUILD_DIR/python:$ROOT/tests/python" "$PYTHON" - "$WORK" "$PACKS" <<'PY'
import os, pathlib, subprocess, sys, time
import tarvelline
from test_swapped_files import SECRET, SWAPPER, make_tree

work, packs = pathlib.Path(sys.argv[1]), int(sys.argv[2])
root, outside = make_tree(work)
swapper = subprocess.Popen([sys.executable, "-c", SWAPPER, str(root), str(outside)])
while not (work / "started").exists():
    time.sleep(0.01)
leaks = swapped_seen = 0
start = time.monotonic()
try:
    for i in range(packs):
        document = tarvelline.pack(str(root), format="plain", redact_secrets=False, skip_symbols=i % 2 == 0)
        leaks += SECRET in document
        swapped_seen += "x = 1" not in document
finally:
    swapper.kill()
    swapper.wait()
print(f"swap race: {packs} packs in {time.monotonic() - start:.1f} s on {os.cpu_count()} cores, "
      f"{swapped_seen} caught the file mid-swap, {leaks} showed outside content")
sys.exit(1 if leaks else 0)
PY

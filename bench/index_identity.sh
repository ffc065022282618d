#!/usr/bin/env bash
# Whether two builds of the package give byte-identical index outputs: for each
# tree, bench/index_outputs.py runs under each build's PYTHONPATH on the same
# copy of the tree (at the same path, its state directory removed in between)
# and the hashes are compared: index.bin with its creation time zeroed,
# graph.bin, meta.json without time and size, pack output and query results.
#   bench/index_identity.sh PYTHONPATH_A PYTHONPATH_B [TREE...]
# Default trees: the Python standard library and binutils gas + libiberty.
# INDEX_IDENTITY_FORMATS (default xml,markdown,json) chooses the pack formats.
# IDENTITY_OUTPUTS=pack compares bench/outputs_digest.py's outputs instead (pack in six
# formats at seven levels, chunk, scan, scan_security, embed); IDENTITY_ONLY passes --only.
# Exits 1 when any hash differs.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
if [ $# -eq 0 ] && [ -n "${BUILD_DIR:-}" ]; then
  echo "index_identity: needs two builds to compare (run by hand: $0 PYTHONPATH_A PYTHONPATH_B)"
  exit 0
fi
[ $# -ge 2 ] || { echo "usage: $0 PYTHONPATH_A PYTHONPATH_B [TREE...]" >&2; exit 2; }
A=$1 B=$2
shift 2
FORMATS=${INDEX_IDENTITY_FORMATS:-xml,markdown,json}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/lib/trees.sh"

SOURCES=("$@")
[ ${#SOURCES[@]} -gt 0 ] || SOURCES=(/usr/lib/python3.11 "$(binutils_sources)")
status=0
for src in "${SOURCES[@]}"; do
  name=$(basename "$src")
  tree="$WORK/$name"
  rm -rf "$tree"
  cp -r "$src" "$tree"
  rm -rf "$tree/site-packages" "$tree/dist-packages" "$tree/.tarvelline"
  find "$tree" -name __pycache__ -type d -prune -exec rm -rf {} +
  for side in A B; do
    rm -rf "$tree/.tarvelline"
    path=$A
    [ $side = A ] || path=$B
    if [ "${IDENTITY_OUTPUTS:-index}" = pack ]; then
      env PYTHONPATH="$path" "$PYTHON" "$HERE/outputs_digest.py" "$tree" --only "${IDENTITY_ONLY:-}" > "$WORK/$side.json"
    else
      env PYTHONPATH="$path" "$PYTHON" "$HERE/index_outputs.py" "$tree" --formats "$FORMATS" > "$WORK/$side.json"
    fi
  done
  "$PYTHON" - "$name" "$WORK/A.json" "$WORK/B.json" <<'PY' || status=1
import json, sys
name, a, b = sys.argv[1], json.load(open(sys.argv[2])), json.load(open(sys.argv[3]))
differ = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))
print(f"{name}: {len(a)} outputs, " + ("all identical" if not differ else "DIFFER: " + ", ".join(differ)))
for k in sorted(a):
    print(f"  {k:30} {a[k]} {'==' if a.get(k) == b.get(k) else '!='} {b.get(k)}")
sys.exit(1 if differ else 0)
PY
  rm -rf "$tree"
done
exit $status

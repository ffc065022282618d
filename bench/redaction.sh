#!/usr/bin/env bash
# What secret masking changes in real source trees that hold no secrets: each
# tree is packed (json, no compression, masking on), every file's packed text
# is compared with the file on disk, and the lines that differ are counted and
# shown. On these trees every masked line is a false alarm, so the expected
# count is 0. Also prints the time of pack and of scan_security per tree.
# Run by `make bench` with BUILD_DIR set; REDACTION_BENCH_TREES overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

. "$(dirname "$0")/lib/trees.sh"
if [ -n "${REDACTION_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$REDACTION_BENCH_TREES"
else
  TREES=()
  for tree_source in "requests /usr/lib/python3/dist-packages/requests" \
                     "flask /usr/lib/python3/dist-packages/flask" \
                     "stdlib /usr/lib/python3.11" \
                     "gas-config $(binutils_sources)/gas/config" \
                     "libiberty $(binutils_sources)/libiberty"; do
    read -r name src <<< "$tree_source"
    if [ -d "$src" ]; then TREES+=("$(make_tree "$name" "$src")"); else echo "redaction bench: $src missing, skipped" >&2; fi
  done
fi

echo "redaction bench: $(nproc) cores; lines masked by pack that differ from the file on disk"
printf '%-11s %6s %8s | %7s %9s | %7s %8s\n' tree files lines changed scan_hits pack_s scan_s
for tree in "${TREES[@]}"; do
  PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$tree" <<'PY'
import json, os, sys, time
import tarvelline

tree = sys.argv[1]
start = time.perf_counter()
document = tarvelline.pack(tree, format="json", compression="none")
pack_s = time.perf_counter() - start
start = time.perf_counter()
findings = tarvelline.scan_security(tree)
scan_s = time.perf_counter() - start

files = json.loads(document)["repository"]["files"]
lines = changed = 0
shown = []
for entry in files:
    packed = entry.get("content")
    if packed is None:
        continue
    with open(entry["path"], encoding="utf-8", newline="") as f:
        disk = f.read()
    packed_lines, disk_lines = packed.split("\n"), disk.split("\n")
    lines += len(disk_lines)
    if len(packed_lines) != len(disk_lines):
        changed += max(len(packed_lines), len(disk_lines))
        shown.append(f"  {entry['relative_path']}: line count differs")
        continue
    for number, (a, b) in enumerate(zip(disk_lines, packed_lines), 1):
        if a != b:
            changed += 1
            shown.append(f"  {entry['relative_path']}:{number}: {a.strip()[:70]!r} -> {b.strip()[:70]!r}")
name = os.path.basename(tree)
print(f"{name:<11} {len(files):>6} {lines:>8} | {changed:>7} {len(findings):>9} | {pack_s:7.2f} {scan_s:8.2f}")
for line in shown[:20]:
    print(line)
if len(shown) > 20:
    print(f"  ... {len(shown) - 20} more")
PY
done

#!/usr/bin/env bash
# What the manifest costs embed: a first run (no manifest), a rerun on the
# unchanged tree and a rerun after editing one file, each the best of several
# alternating rounds, with the reruns' ratios to the first run, as whole Python
# calls and split in-process into the chunking and the manifest steps (this
# machine is shared, so whole calls vary by tens of percent between rounds);
# then the read and write of a 100,000-entry manifest. Run by `make bench` with BUILD_DIR set;
# EMBED_MANIFEST_BENCH_TREES overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
DRIVER="$BUILD_DIR/bench/manifest_io"
[ -x "$DRIVER" ] || { echo "embed manifest bench: $DRIVER not built" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The trees of bench/pack.sh: this project's engine (small), the crate sources
# Debian ships (medium) and those with Python packages and C++ headers (large).
. "$(dirname "$0")/lib/trees.sh"
if [ -n "${EMBED_MANIFEST_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$EMBED_MANIFEST_BENCH_TREES"
else
  TREES=(
    "$(make_tree small "$ROOT/engine/src")"
    "$(make_tree medium /usr/share/cargo/registry)"
    "$(make_tree large /usr/share/cargo/registry /usr/lib/python3/dist-packages /usr/include/unicode /usr/include/tbb)"
  )
fi
ROUNDS=${EMBED_MANIFEST_BENCH_ROUNDS:-3}

echo "embed manifest bench: nproc $(nproc), best of $ROUNDS rounds (first run, rerun, rerun after one edit in turn)"
printf '%-8s %7s %7s | %8s %8s %8s | %8s %8s\n' tree chunks entries first_s rerun_s edit_s rerun/1st edit/1st
for tree in "${TREES[@]}"; do
  PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$tree" "$ROUNDS" "$WORK/manifest.bin" "$WORK/victim" <<'PY'
import os, pathlib, sys, time
import tarvelline

tree, rounds, manifest, victim_note = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

def timed():
    start = time.perf_counter()
    result = tarvelline.embed(tree, manifest_path=manifest)
    return time.perf_counter() - start, result

# The edit: rename the first function of the run throughout its file.
_, probe = timed()
target = next(c for c in probe["chunks"] if c["kind"] == "function" and c["source"]["symbol"].isidentifier())
victim = pathlib.Path(tree) / target["source"]["file"]
original = victim.read_bytes()
name = target["source"]["symbol"].encode()
pathlib.Path(victim_note).write_text(target["source"]["file"])
best = {"first": float("inf"), "rerun": float("inf"), "edit": float("inf")}
for _ in range(rounds):
    tarvelline.delete_embed_manifest(manifest)
    first, result = timed()
    rerun, again = timed()
    assert again["summary"]["has_changes"] is False, again["summary"]
    victim.write_bytes(original.replace(name, name + b"_edited"))
    try:
        edit, edited = timed()
    finally:
        victim.write_bytes(original)
    assert edited["summary"]["has_changes"] is True
    best["first"] = min(best["first"], first)
    best["rerun"] = min(best["rerun"], rerun)
    best["edit"] = min(best["edit"], edit)
entries = tarvelline.load_embed_manifest(manifest)["chunk_count"]
print(f'{os.path.basename(tree):<8} {result["summary"]["total_chunks"]:>7} {entries:>7} | '
      f'{best["first"]:>8.3f} {best["rerun"]:>8.3f} {best["edit"]:>8.3f} | '
      f'{best["rerun"] / best["first"]:>8.2f}x {best["edit"] / best["first"]:>7.2f}x')
PY
  echo "         in-process: $("$DRIVER" steps "$tree" "$(cat "$WORK/victim")" "$ROUNDS")"
done
echo "targets: rerun and edited rerun at most 1.10x the first run"

echo "manifest read and write (target: under 100 ms each):"
"$DRIVER" io "$WORK"

#!/usr/bin/env bash
# embed against an embedding peer, @llamaindex/node-parser's CodeSplitter
# (tree-sitter based; installed from npm with node's tree-sitter and the
# Python, Rust and C grammars, for the benchmark only), over the same source
# files of a mid-size and a large tree: wall time, MB/s, peak memory. Our side
# also counts tokens, hashes, tags and finds callers for every chunk. Run by
# `make bench` with BUILD_DIR set; EMBED_BENCH_TREES overrides the trees.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
PEER_DIR="$BUILD_DIR/peers-embed"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if [ ! -f "$PEER_DIR/node_modules/@llamaindex/node-parser/package.json" ]; then
  echo "embed bench: installing @llamaindex/node-parser@2.0.23 and tree-sitter (the peer) into $PEER_DIR"
  mkdir -p "$PEER_DIR"
  npm install --silent --no-audit --no-fund --prefix "$PEER_DIR" \
    @llamaindex/node-parser@2.0.23 @llamaindex/core@0.6.23 @llamaindex/env@0.1.31 \
    tree-sitter@0.22.4 web-tree-sitter@0.24.3 \
    tree-sitter-python@0.23.6 tree-sitter-rust@0.23.2 tree-sitter-c@0.23.6 >/dev/null
fi
cp "$ROOT/bench/embed_peer.mjs" "$PEER_DIR/embed_peer.mjs"  # resolves the peer's modules from there

if [ -n "${EMBED_BENCH_TREES:-}" ]; then
  read -r -a TREES <<< "$EMBED_BENCH_TREES"
else
  TREES=(/usr/share/cargo/registry
         "/usr/share/cargo/registry /usr/lib/python3/dist-packages /usr/include/unicode /usr/include/tbb")
fi
ROUNDS=${EMBED_BENCH_ROUNDS:-3}
DRIVER="$BUILD_DIR/bench/embed_driver"  # the pipeline without Python, when built
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "embed bench: EMBED_BENCH_ROUNDS must be a positive number" >&2; exit 2; }

# Appends "<label> <seconds> <peak KiB>" of one whole-process run to $WORK/runs.
run() {
  local label=$1; shift
  /usr/bin/time -o "$WORK/time.txt" -f '%e %M' "$@" >"$WORK/out.txt" 2>"$WORK/stderr.txt" ||
    { echo "embed bench: failed: $*" >&2; cat "$WORK/stderr.txt" >&2; return 1; }
  echo "$label $(tail -n 1 "$WORK/time.txt")" >> "$WORK/runs"
}
best() { awk -v l="$1" '$1 == l { if (t == "" || $2 < t) t = $2; if ($3 > m) m = $3 } END { print t, m }' "$WORK/runs"; }

EMBED_CODE='import sys, tarvelline
r = tarvelline.embed(sys.argv[1], include_tests=True, manifest_path=sys.argv[2])
print(len(r["chunks"]))'

echo "embed bench: nproc $(nproc); best time and highest peak memory of $ROUNDS rounds, each side in turn"
printf '%-7s %6s %7s %6s | %8s %7s %8s %7s | %8s %7s %8s %7s | %7s\n' tree files MB skipped \
  ours_s MB/s ours_MiB chunks peer_s MB/s peer_MiB chunks speedup
n=0
for roots in "${TREES[@]}"; do
  n=$((n + 1))
  set_dir="$WORK/set$n"
  # Python, Rust and C sources both sides read: valid UTF-8, at most 10 MiB,
  # no line over 10000 bytes (the embedder leaves those out by design).
  # shellcheck disable=SC2086
  "$PYTHON" - "$set_dir" $roots > "$WORK/candidates" <<'PY'
import os, shutil, sys
dest, roots = sys.argv[1], sys.argv[2:]
for root in roots:
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            if name.startswith(".") or name.rsplit(".", 1)[-1] not in ("py", "rs", "c", "h"):
                continue
            src = os.path.join(folder, name)
            if os.path.islink(src) or not os.path.isfile(src) or os.path.getsize(src) > 10485760:
                continue
            data = open(src, "rb").read()
            try:
                text = data.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if any(len(line) > 10000 for line in data.split(b"\n")) or "\0" in text:
                continue
            target = os.path.join(dest, os.path.basename(root.rstrip("/")), os.path.relpath(src, root))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(src, target)
            print(target)
PY
  # Files the peer cannot split are left out of both sides.
  node "$PEER_DIR/embed_peer.mjs" probe "$WORK/candidates" > "$WORK/files" 2> "$WORK/peer_failed"
  skipped=$(tail -n 1 "$WORK/peer_failed")
  sort "$WORK/files" > "$WORK/keep"
  sort "$WORK/candidates" | comm -23 - "$WORK/keep" | while read -r f; do rm -f "$f"; done
  files=$(wc -l < "$WORK/files")
  bytes=$(tr '\n' '\0' < "$WORK/files" | du -cb --files0-from=- | tail -1 | cut -f1)
  : > "$WORK/runs"
  for _ in $(seq "$ROUNDS"); do
    run peer node "$PEER_DIR/embed_peer.mjs" run "$WORK/files"
    peer_chunks=$(sed -n 's/.*chunks=\([0-9]*\).*/\1/p' "$WORK/out.txt")
    run ours env PYTHONPATH="$BUILD_DIR/python" "$PYTHON" -c "$EMBED_CODE" "$set_dir" "$WORK/manifest.bin"
    rm -f "$WORK/manifest.bin"
    our_chunks=$(tail -n 1 "$WORK/out.txt")
    if [ -x "$DRIVER" ]; then
      run engine "$DRIVER" "$set_dir" 0
      run engine1 "$DRIVER" "$set_dir" 1
    fi
  done
  read -r ours_s ours_kb < <(best ours)
  read -r peer_s peer_kb < <(best peer)
  "$PYTHON" - "$n" "$files" "$bytes" "$skipped" "$ours_s" "$ours_kb" "$our_chunks" "$peer_s" "$peer_kb" "$peer_chunks" <<'PY'
import sys
n, files, size, skipped, os_, ok, oc, ps, pk, pc = sys.argv[1:]
mb = int(size) / 1e6
os_, ok, ps, pk = float(os_), float(ok), float(ps), float(pk)
name = "medium" if n == "1" else "large" if n == "2" else f"tree{n}"
print(f"{name:<7} {files:>6} {mb:7.1f} {skipped:>6} | {os_:8.2f} {mb/os_:7.1f} {ok/1024:8.1f} {oc:>7} | "
      f"{ps:8.2f} {mb/ps:7.1f} {pk/1024:8.1f} {pc:>7} | {ps/os_:6.1f}x")
PY
  if [ -x "$DRIVER" ]; then
    read -r e_s e_kb < <(best engine)
    read -r e1_s e1_kb < <(best engine1)
    echo "        pipeline alone (no Python): ${e_s}s on $(nproc) threads, ${e1_s}s on 1 thread; peak $((e_kb / 1024)) MiB"
  fi
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) (other work on this machine slows both sides)"

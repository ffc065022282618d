#!/usr/bin/env bash
# Exact token counting vs the reference tokenizer (tiktoken@1.0.22 under node) on
# the same 12 MB of real source text, one thread each; plus encoder build cost and
# the cached-count path. Run by `make bench` with BUILD_DIR set.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DRIVER="$BUILD_DIR/bench/tokenizer"
TIKTOKEN="${TARVELLINE_DEPS_DIR:-$ROOT/.deps}/tiktoken"
PY=/usr/bin/python3
[ -x "$DRIVER" ] || { echo "tokenizer bench: $DRIVER not built" >&2; exit 1; }
command -v node >/dev/null || { echo "tokenizer bench: node is needed for the reference" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# C and C++ headers, then Python sources, in sorted path order; UTF-8 files only,
# 6 MB of each.
"$PY" - "$work/corpus.txt" <<'PY'
import os, sys
def take(roots, exts, budget):
    paths = []
    for root in roots:
        for d, dirs, files in os.walk(root):
            dirs.sort()
            paths += [os.path.join(d, f) for f in sorted(files) if f.endswith(exts)]
    out = []
    for p in paths:
        if budget <= 0:
            break
        try:
            with open(p, "rb") as f:
                data = f.read()
            data.decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        out.append(data)
        budget -= len(data)
    return out
parts = take(["/usr/include"], (".h", ".hpp", ".hh", ".hxx"), 6_000_000)
parts += take(["/usr/lib/python3", "/usr/lib/python3.11"], (".py",), 6_000_000)
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(parts))
PY

node "$ROOT/bench/tokenizer_reference.js" "$TIKTOKEN" "$work/corpus.txt" > "$work/reference.json"
TARVELLINE_TOKENIZER_CORPUS="$work/corpus.txt" "$DRIVER" --benchmark_format=json > "$work/ours.json"

"$PY" - "$work/ours.json" "$work/reference.json" <<'PY'
import json, sys
ours = json.load(open(sys.argv[1]))
ref = json.load(open(sys.argv[2]))
ctx = ours["context"]
runs = {b["name"].split("/min_time")[0].replace("/real_time", ""): b for b in ours["benchmarks"]}
mb = ref["bytes"] / 1e6
print(f"Tokenizer: {mb:.1f} MB of source text from /usr/include and /usr/lib/python3, one thread")
print(f"{'':22}{'ours MB/s':>12}{'reference MB/s':>16}{'ratio':>8}   tokens (ours / reference)")
ok = True
for enc in ("o200k_base", "cl100k_base"):
    r = runs[f"BM_ExactCount/{enc}"]
    ours_mbs = r["bytes_per_second"] / 1e6
    ref_mbs = ref[enc]["mb_per_s"]
    tokens, ref_tokens = int(r["tokens"]), ref[enc]["tokens"]
    ok &= tokens == ref_tokens
    print(f"{enc + ' exact':22}{ours_mbs:12.1f}{ref_mbs:16.1f}{ours_mbs / ref_mbs:7.1f}x   {tokens} / {ref_tokens}"
          + ("" if tokens == ref_tokens else "   MISMATCH"))
for enc in ("o200k_base", "cl100k_base"):
    build = runs[f"BM_EncoderBuild/{enc}"]["real_time"]
    first = float(ctx[f"{enc}_first_use_ms"])
    print(f"{enc} encoder: first use in the process {first:.1f} ms, rebuild {build:.1f} ms"
          f" (reference get_encoding {ref[enc]['build_ms']:.0f} ms)")
for name, label in (("BM_CachedCount", "cached count (hit), one model"),
                    ("BM_CachedAllModels", "cached count, all ten fields")):
    r = runs[name]
    print(f"{label}: {r['real_time']:.0f} ns per ~4 KiB text, {r['bytes_per_second'] / 1e9:.1f} GB/s")
if not ok:
    sys.exit("tokenizer bench: token counts differ from the reference")
PY

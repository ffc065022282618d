#!/usr/bin/env bash
# How right the index's graph is on real repositories of several languages,
# measured by graph_truth.py (shared tools, beside the project root), which
# resolves imports and calls independently with universal-ctags and each
# language's own import rules: callers precision/recall and dependents recall.
# Run by `make bench` with BUILD_DIR set; GRAPH_TRUTH overrides the tool's path
# and GRAPH_TRUTH_TREES the trees (directories, copied first).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GRAPH_TRUTH=${GRAPH_TRUTH:-$ROOT/../shared/tools/graph_truth.py}
[ -f "$GRAPH_TRUTH" ] || { echo "graph truth bench: $GRAPH_TRUTH missing" >&2; exit 1; }
. "$(dirname "$0")/lib/ctags.sh"
require_universal_ctags "graph truth bench"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/lib/trees.sh"

# Java sources: $JDK_SOURCES (an extracted src.zip) when set, else java.util and
# java.io from the JDK's src.zip (openjdk-17-source).
java_tree() {
  local corpus=${JDK_SOURCES:-} zip=/usr/lib/jvm/openjdk-17/lib/src.zip
  if [ -d "$corpus/java.base/java" ]; then
    make_tree jdk "$corpus/."
  elif [ -f "$zip" ]; then
    mkdir -p "$WORK/jdk"
    "$PYTHON" - "$zip" "$WORK/jdk" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    z.extractall(sys.argv[2], [n for n in z.namelist() if n.startswith(("java.base/java/util/", "java.base/java/io/"))])
PY
    echo "$WORK/jdk"
  fi
}

# Each tree's contents sit at its root, as a checkout would: Python (the
# package's own folder), Rust (a crate), Go (a module) and Java (java.util and
# java.io under their source folder). A tree whose
# Debian package is missing is left out.
if [ -n "${GRAPH_TRUTH_TREES:-}" ]; then
  read -r -a SOURCES <<< "$GRAPH_TRUTH_TREES"
  TREES=()
  for src in "${SOURCES[@]}"; do TREES+=("$(make_tree "$(basename "$src")" "$src/.")"); done
else
  TREES=()
  [ -d /usr/lib/python3/dist-packages/flask ] && TREES+=("$(make_tree flask /usr/lib/python3/dist-packages/flask/.)")
  tokio=$(ls -d /usr/share/cargo/registry/tokio-1.* 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$tokio" ] && TREES+=("$(make_tree tokio "$tokio/.")")
  [ -d /usr/share/gocode/src/github.com/spf13/cobra ] &&
    TREES+=("$(make_tree cobra /usr/share/gocode/src/github.com/spf13/cobra/.)")
  jdk=$(java_tree || true)
  [ -n "$jdk" ] && TREES+=("$jdk")
fi
[ "${#TREES[@]}" -gt 0 ] || { echo "graph truth bench: no tree found" >&2; exit 1; }

echo "graph truth bench: nproc=$(nproc)"
for tree in "${TREES[@]}"; do
  echo "== $(basename "$tree") ($(find "$tree" -type f | wc -l) files)"
  PYTHONPATH="$BUILD_DIR/python" "$PYTHON" "$GRAPH_TRUTH" "$tree"
done

#!/usr/bin/env bash
# What the default pack keeps of each file's lines, checked against the files
# on disk (bench/pack_lines.py says how):
#   numbers:  every numbered line of the xml, markdown, toon and plain documents
#             of flask's package and libiberty is the line of that number in its
#             file; expected 0 mismatches.
#   comments: every line missing from the pack of binutils' gas and libiberty,
#             tokio, flask's package and documentation and the Python standard
#             library is blank or, by the file's own language, a whole-line
#             comment (tree-sitter's parse where the language has a grammar);
#             expected 0 lost. With PACK_LINES_BEFORE=<python dir of another
#             build>, the same figures for that build first.
# Run by `make bench` with BUILD_DIR set (a build with -DTARVELLINE_BENCH=ON);
# PACK_LINES_TREES overrides the trees of both checks.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
DRIVER="$BUILD_DIR/bench/comment_lines"
PYTHON=${PYTHON:-/usr/bin/python3}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
[ -x "$DRIVER" ] || { echo "pack lines bench: $DRIVER missing" >&2; exit 2; }

. "$HERE/lib/trees.sh"
if [ -n "${PACK_LINES_TREES:-}" ]; then
  read -r -a TREES <<< "$PACK_LINES_TREES"
  NUMBER_TREES=("${TREES[@]}")
else
  TREES=() NUMBER_TREES=()
  binutils=$(binutils_sources || true)
  tokio=$(ls -d /usr/share/cargo/registry/tokio-1.* 2>/dev/null | sort -V | tail -n 1 || true)
  for tree_source in "gas ${binutils:+$binutils/gas}" "libiberty ${binutils:+$binutils/libiberty}" \
                     "tokio $tokio" "flask /usr/lib/python3/dist-packages/flask" \
                     "flask-docs /usr/share/doc/python3-flask/rst"; do
    read -r name src <<< "$tree_source"
    if [ -n "${src:-}" ] && [ -d "$src" ]; then
      TREES+=("$(make_tree "$name" "$src/.")")
    else
      echo "pack lines bench: no $name tree, skipped" >&2
    fi
  done
  TREES+=("$(stdlib_tree stdlib)")
  for tree in "${TREES[@]}"; do
    case $(basename "$tree") in flask|libiberty) NUMBER_TREES+=("$tree") ;; esac
  done
fi

echo "pack lines bench: numbered lines of the default pack against the files"
"$PYTHON" "$HERE/pack_lines.py" numbers --build "$BUILD_DIR/python" "${NUMBER_TREES[@]}"
echo
echo "pack lines bench: lines missing from the default pack (blank, comments, LOST: neither)"
"$PYTHON" "$HERE/pack_lines.py" comments --build "$BUILD_DIR/python" --comment-lines "$DRIVER" \
  ${PACK_LINES_BEFORE:+--before "$PACK_LINES_BEFORE"} "${TREES[@]}"

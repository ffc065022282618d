#!/usr/bin/env bash
# The balanced level's comment scan on hostile texts: for each dialect, short
# units (runs of one quote, strings nested in interpolations a million deep,
# block openers, C#'s raw strings with closes as long as the text) repeated to
# 1 MB and 8 MB on one line. Each scan must be linear: the 8 MB time about 8x
# the 1 MB time; a shape is flagged above 12x (when its 8 MB time is long
# enough to be measured, 20 ms). Also prints the longest scan against the parse
# budget of a file of that size. COMMENT_SCAN_ONLY=<part of a shape's name>
# picks shapes. Run by `make bench` (BUILD_DIR a build with -DTARVELLINE_BENCH=ON).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
DRIVER="$BUILD_DIR/bench/comment_scan"
[ -x "$DRIVER" ] || { echo "comment scan bench: $DRIVER missing" >&2; exit 2; }
echo "comment scan bench: processor time of one scan (best of 3)"
out=$("$DRIVER" 1 8)
echo "$out"
echo "$out" | awk '
  / s +[0-9.]+$/ { if ($NF > 12 && $(NF-2) > 0.02) { print "superlinear: " $0; bad = 1 } }
  END { exit bad }'

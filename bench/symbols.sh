#!/usr/bin/env bash
# Symbol pass against universal-ctags over the same files of a large mixed tree,
# then, per language, against a bare tree-sitter parse of the same texts.
# Run by `make bench` with BUILD_DIR set. Settings:
#   SYMBOLS_BENCH_ROOTS            trees of the ctags comparison
#   SYMBOLS_BENCH_LANGUAGE_ROOTS   trees of the per-language table
#   SYMBOLS_BENCH_LANGUAGE_FILES   a ready file list for that table (roots ignored)
#   SYMBOLS_BENCH_LANGUAGE_MB      at most this many MB of each language (default 12)
#   SYMBOLS_BENCH_ROUNDS           rounds of each side (default 3)
#   SYMBOLS_BENCH_LANGUAGES_ONLY=1 skip the ctags comparison
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build with -DTARVELLINE_BENCH=ON}
DRIVER="$BUILD_DIR/bench/symbols"
[ -x "$DRIVER" ] || { echo "symbols bench: $DRIVER not built" >&2; exit 1; }
. "$(dirname "$0")/lib/ctags.sh"

ROOTS=${SYMBOLS_BENCH_ROOTS:-"/usr/include /usr/lib/python3 /usr/lib/python3.11 /usr/lib/node_modules /usr/src"}
LANGUAGE_ROOTS=${SYMBOLS_BENCH_LANGUAGE_ROOTS:-"/usr/lib/python3.11 /usr/include /usr/src /usr/share/cargo/registry /usr/share/nodejs /usr/lib/node_modules /usr/share/gocode/src /usr/lib/jvm"}
LANGUAGE_MB=${SYMBOLS_BENCH_LANGUAGE_MB:-12}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
echo "symbols bench: nproc=$(nproc)"

# This machine's speed varies with its neighbours' load, so each side runs
# ROUNDS times, in turn, and the best time of each is compared.
ROUNDS=${SYMBOLS_BENCH_ROUNDS:-3}
[ "$ROUNDS" -ge 1 ] 2>/dev/null || { echo "symbols bench: SYMBOLS_BENCH_ROUNDS must be a positive number" >&2; exit 2; }

# Per language: the first LANGUAGE_MB of its files in path order, so that a
# run takes minutes even on a loaded machine.
if [ -n "${SYMBOLS_BENCH_LANGUAGE_FILES:-}" ]; then
  cp "$SYMBOLS_BENCH_LANGUAGE_FILES" "$WORK/language-files"
else
  for root in $LANGUAGE_ROOTS; do
    [ -d "$root" ] && find "$root" -type f -size -51200k -regextype posix-extended \
      -regex '.*\.(py|c|h|rs|js|mjs|cjs|ts|go|java)' -printf '%s %p\n' 2>/dev/null
  done | grep -v -e '[[:cntrl:]]' | sort -k2 -u | awk -v cap="$LANGUAGE_MB" '
    { path = $0; sub(/^[0-9]+ /, "", path); ext = path; sub(/.*\./, "", ext)
      lang = (ext == "h") ? "c" : (ext ~ /^[mc]?js$/) ? "js" : ext
      if (used[lang] + $1 <= cap * 1048576) { used[lang] += $1; print path } }' \
    > "$WORK/language-files"
fi
SOURCE=${SYMBOLS_BENCH_LANGUAGE_FILES:-"up to ${LANGUAGE_MB} MB each from: $LANGUAGE_ROOTS"}
echo "symbols bench, per language: $(wc -l < "$WORK/language-files") files, $SOURCE"
"$DRIVER" --languages "$WORK/language-files" 0 "$ROUNDS" | sed 's/^/  /'
echo "  (ratio = symbol pass / bare parse, processor time; target <= 1.40x)"
[ "${SYMBOLS_BENCH_LANGUAGES_ONLY:-0}" = 1 ] && exit 0

require_universal_ctags "symbols bench"

# Regular files with an extension both tools know, up to 50 MiB, no symlinks.
EXTS='py|js|mjs|cjs|ts|rs|go|java|c|h|cc|hh|cpp|cxx|hpp|hxx|cs|rb|sh|bash|php|kt|swift|scala|hs|ex|exs|clj|ml|mli|lua|r'
for root in $ROOTS; do
  [ -d "$root" ] && find "$root" -type f -size -51200k 2>/dev/null
done | grep -E "\.($EXTS)\$" | grep -v -e '[[:cntrl:]]' | sort -u > "$WORK/files"
N=$(wc -l < "$WORK/files")
SIZE=$(tr '\n' '\0' < "$WORK/files" | du -ch --files0-from=- 2>/dev/null | tail -1 | cut -f1)
echo "symbols bench: $N files ($SIZE) from: $ROOTS"

# Warm the page cache so neither side pays for the first read.
tr '\n' '\0' < "$WORK/files" | xargs -0 cat > /dev/null

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
min() { awk -v a="$1" -v b="$2" 'BEGIN{print (a == "" || b < a) ? b : a}'; }
rate() { awk -v n="$N" -v s="$1" 'BEGIN{printf "%.0f", n/s}'; }
CTAGS_S=""; PAR_S=""; ONE_S=""; PAR=""
for _ in $(seq "$ROUNDS"); do
  /usr/bin/time -f '%e' -o "$WORK/ctags.time" ctags -R -f "$WORK/tags" -L "$WORK/files" >/dev/null 2>&1
  CTAGS_S=$(min "$CTAGS_S" "$(tail -1 "$WORK/ctags.time")")
  RUN=$("$DRIVER" "$WORK/files" 0)
  [ -n "$PAR" ] || PAR=$RUN
  PAR_S=$(min "$PAR_S" "$(field seconds "$RUN")")
  ONE_S=$(min "$ONE_S" "$(field seconds "$("$DRIVER" "$WORK/files" 1)")")
done
CTAGS_TAGS=$(grep -vc '^!_' "$WORK/tags" || true)
echo "  best of $ROUNDS rounds each"
echo "  ctags -R (1 thread):      ${CTAGS_S}s  $(rate "$CTAGS_S") files/s  ($CTAGS_TAGS tags)"
echo "  symbol pass, $(field threads "$PAR") threads:   ${PAR_S}s  $(rate "$PAR_S") files/s  ($(field symbols "$PAR") symbols)"
echo "  symbol pass, 1 thread:    ${ONE_S}s  $(rate "$ONE_S") files/s"
awk -v c="$CTAGS_S" -v p="$PAR_S" -v o="$ONE_S" \
  'BEGIN{printf "  speed-up over ctags: %.2fx parallel, %.2fx single thread\n", c/p, c/o}'

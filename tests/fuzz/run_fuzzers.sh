#!/usr/bin/env bash
# Runs every fuzz target found in DIR for SECONDS, all at once, each from a
# fresh copy of its seeds (tests/fuzz/seeds/<target>/, left unchanged).
# Fails when any target reports a crash, a leak, a timeout or a sanitizer
# finding; the input that caused it is kept in DIR/findings/.
#   usage: run_fuzzers.sh DIR SECONDS
set -uo pipefail
dir=$1
seconds=$2
seeds_root="$(cd "$(dirname "$0")" && pwd)/seeds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/findings"

names=()
pids=()
for target in "$dir"/*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/corpus-$name"
  mkdir -p "$corpus"
  if [ -d "$seeds_root/$name" ]; then cp "$seeds_root/$name"/* "$corpus"/; fi
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$name-" "$corpus" >"$work/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no targets in $dir" >&2
  exit 1
fi

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)
    echo "fuzz $name: clean after ${runs:-?} runs in ${seconds}s"
  else
    echo "fuzz $name: FAILED (inputs kept in $dir/findings/)"
    tail -n 80 "$work/$name.log"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Fetches the pinned npm tarballs named in scripts/deps.lock into .deps/,
# checks each against its recorded sha256 and unpacks it as .deps/<name>/,
# then applies the patches in scripts/patches/<name>/. A package already
# unpacked with a matching stamp is left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lock="$root/scripts/deps.lock"
dest="${DEPS_DIR:-$root/.deps}"
mkdir -p "$dest/tarballs"

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch_deps: npm is needed to fetch the pinned tarballs (apt-get install npm)" >&2
  exit 1
fi

fetch_one() {
  local spec=$1 sum=$2 name=$3
  local stamp="$dest/$name/.sha256"
  # Our own changes to a package, applied in name order after unpacking it;
  # the stamp holds their digests too, so that a changed one unpacks again.
  local patches=() patch want=$sum
  for patch in "$root/scripts/patches/$name"/*.patch; do
    [ -f "$patch" ] || continue
    patches+=("$patch"); want="$want $(sha256sum "$patch" | cut -d' ' -f1)"
  done
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  local tgz="$dest/tarballs/$name.tgz"
  if [ ! -f "$tgz" ] || ! echo "$sum  $tgz" | sha256sum -c --status; then
    local tmp; tmp=$(mktemp -d "$dest/tarballs/tmp.XXXXXX")
    if ! (cd "$tmp" && npm pack --silent "$spec" >/dev/null 2>"$tmp/err"); then
      echo "fetch_deps: could not fetch $spec from the npm registry:" >&2
      cat "$tmp/err" >&2; rm -rf "$tmp"; return 1
    fi
    mv "$tmp"/*.tgz "$tgz"; rm -rf "$tmp"
  fi
  if ! echo "$sum  $tgz" | sha256sum -c --status; then
    echo "fetch_deps: $spec does not match its pinned sha256 $sum; refusing it" >&2
    rm -f "$tgz"; return 1
  fi
  rm -rf "$dest/$name"; mkdir -p "$dest/$name"
  # Unpacked files take the time of unpacking, not the tarball's: the build
  # then recompiles what they feed, as after any change to a source file,
  # also when a patch was removed and a file is back to its old text.
  tar -xzf "$tgz" -C "$dest/$name" --strip-components=1 --no-same-owner --touch
  for patch in "${patches[@]}"; do
    if ! patch -p1 -s --forward --no-backup-if-mismatch -d "$dest/$name" < "$patch"; then
      echo "fetch_deps: $patch does not apply to $spec" >&2; return 1
    fi
  done
  echo "$want" > "$stamp"
}

pids=(); specs=()
while IFS=$'\t' read -r spec sum name _src _sym; do
  case "$spec" in ''|'#'*) continue;; esac
  fetch_one "$spec" "$sum" "$name" & pids+=($!); specs+=("$spec")
done < "$lock"
fail=0
for i in "${!pids[@]}"; do wait "${pids[$i]}" || { echo "fetch_deps: failed: ${specs[$i]}" >&2; fail=1; }; done
exit $fail

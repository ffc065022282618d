# Sourced by the bench scripts (kept out of bench/*.sh so `make bench` does not run it).

# make_tree NAME SRC...: copies each SRC (following links) to $WORK/NAME/<basename of SRC>,
# so that both sides of a benchmark see the same plain directory, and prints $WORK/NAME.
# Unreadable entries are skipped.
make_tree() {
  local name=$1; shift
  mkdir -p "$WORK/$name"
  for src in "$@"; do cp -rL "$src" "$WORK/$name/$(basename "$src")" 2>/dev/null || true; done
  echo "$WORK/$name"
}

# binutils_sources: prints a directory holding binutils' gas/ and libiberty/ (C
# trees of a real project): $BINUTILS_SOURCES when set, else both extracted into
# $WORK from the binutils-source package's tarball. Prints nothing and returns 1
# when neither is there.
binutils_sources() {
  if [ -n "${BINUTILS_SOURCES:-}" ]; then
    [ -d "$BINUTILS_SOURCES/gas" ] && [ -d "$BINUTILS_SOURCES/libiberty" ] && { echo "$BINUTILS_SOURCES"; return 0; }
    echo "binutils_sources: $BINUTILS_SOURCES holds no gas/ and libiberty/" >&2; return 1
  fi
  local out="$WORK/binutils-sources" tarball
  if [ ! -d "$out/gas" ]; then
    tarball=$(ls /usr/src/binutils/binutils-*.tar.* 2>/dev/null | head -1)
    [ -n "$tarball" ] || { echo "binutils_sources: no tarball (apt-get install binutils-source)" >&2; return 1; }
    mkdir -p "$out"
    tar -xf "$tarball" -C "$out" --strip-components=1 --wildcards '*/gas/*' '*/libiberty/*' || return 1
  fi
  echo "$out"
}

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

# stdlib_tree NAME [SRC]: copies the Python standard library (SRC, else the one of
# $PYTHON or python3) to $WORK/NAME without site-packages, dist-packages and
# __pycache__, and prints $WORK/NAME.
stdlib_tree() {
  local out="$WORK/$1" src=${2:-}
  [ -n "$src" ] || src=$("${PYTHON:-python3}" -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')
  mkdir -p "$out"
  tar -C "$src" --exclude=site-packages --exclude=dist-packages --exclude=__pycache__ -cf - . | tar -C "$out" -xf -
  echo "$out"
}

# stdlib_and_binutils_trees: the two default trees of the index benchmarks, one
# path a line: a standard library copy and a copy of binutils' gas and libiberty.
stdlib_and_binutils_trees() {
  local binutils
  stdlib_tree stdlib
  binutils=$(binutils_sources) || return 1
  mkdir -p "$WORK/binutils"
  cp -r "$binutils/gas" "$binutils/libiberty" "$WORK/binutils/"
  echo "$WORK/binutils"
}

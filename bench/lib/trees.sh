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

# Sourced by the bench scripts that compare against repomix (kept out of
# bench/*.sh so `make bench` does not run it). One pinned version for all.

# ensure_repomix LABEL: installs the pinned repomix into $BUILD_DIR/peers when
# missing (for the benchmark only) and sets PEER to its executable.
ensure_repomix() {
  local label=$1 version=1.14.0 dir="$BUILD_DIR/peers"
  if [ ! -x "$dir/node_modules/.bin/repomix" ]; then
    echo "$label bench: installing repomix@$version (the peer) into $dir"
    mkdir -p "$dir"
    npm install --silent --no-audit --no-fund --prefix "$dir" "repomix@$version" >/dev/null
  fi
  PEER="$dir/node_modules/.bin/repomix"
}

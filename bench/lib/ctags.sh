# Sourced by the bench scripts that compare against universal-ctags (kept out
# of bench/*.sh so `make bench` does not run it).

# require_universal_ctags LABEL: exits with a message naming LABEL unless
# universal-ctags is the `ctags` on PATH.
require_universal_ctags() {
  if ! command -v ctags >/dev/null || ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
    echo "$1: universal-ctags missing (apt-get install universal-ctags)" >&2
    exit 1
  fi
}

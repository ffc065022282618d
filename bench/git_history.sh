#!/usr/bin/env bash
# How far ordinary work on a large history stays from the bounds of every git
# child (ended after 60 seconds without processor time or after 20 minutes, a
# data limit of 4 GiB). The history: binutils
# (gas and libiberty, 13,000 files, 160 MB) committed, then GIT_HISTORY_COMMITS
# commits (20,000 by default, an hour apart) that each edit one to four files as
# a developer would: a quarter touch the 15,000-line gas/config/tc-i386.c, a tenth
# add an entry at the top of libiberty/ChangeLog, every 400th renames a C file.
# Each GitRepo call runs in a Python of its own, which prints its wall time and
# the peak resident size of the git processes it waited for (pages of the pack
# files that git maps read-only included, which the data limit leaves out); for
# the heaviest
# commands the peak address space is read from /proc, and the smallest data limit
# git still succeeds under is found by halving (prlimit --data). Run by
# `make bench` with BUILD_DIR set.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
COMMITS=${GIT_HISTORY_COMMITS:-20000}
SOURCE=${GIT_HISTORY_TREE:-/work/corpora/binutils}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=b@example.com \
  GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=b@example.com LC_ALL=C

repo="$WORK/history"
cp -r "$SOURCE" "$repo"
cd "$repo"
git init -q -b main
git add -A
GIT_AUTHOR_DATE=2010-01-01T00:00:00Z GIT_COMMITTER_DATE=2010-01-01T00:00:00Z git commit -qm base
started=$(date +%s)
"$PYTHON" - "$COMMITS" <<'PY' | git fast-import --quiet
import random, subprocess, sys
rng = random.Random(7)
files = subprocess.run(["git", "ls-files", "-z", "--", "*.c"], capture_output=True, check=True).stdout.split(b"\0")[:-1]
files.sort()
hot, log = b"gas/config/tc-i386.c", b"libiberty/ChangeLog"
content = {}
def lines(path):
    if path not in content:
        with open(path, "rb") as f:
            content[path] = f.read().split(b"\n")
    return content[path]
def edit(path, n):
    text = lines(path)
    at = rng.randrange(len(text))
    kind = rng.random()
    if kind < 0.5:
        text[at] = text[at] + b" /* revised in %d */" % n
    elif kind < 0.8:
        text[at:at] = [b"  /* added in %d, line %d */" % (n, k) for k in range(rng.randint(1, 3))]
    elif len(text) > 10:
        del text[at]
out = sys.stdout.buffer
when = 1262304000 + 3600
for n in range(1, int(sys.argv[1]) + 1):
    touched = []
    if rng.random() < 0.25:
        touched.append(hot)
    if rng.random() < 0.10:
        content[log] = [b"2010-01-01  Bench  <b@example.com>", b"", b"\t* change %d." % n, b""] + lines(log)
        touched.append(log)
    while len(touched) < rng.randint(1, 4):
        touched.append(files[rng.randrange(len(files))])
    renamed = None
    if n % 400 == 0:
        old = files[rng.randrange(len(files))]
        renamed = (old, old[:-2] + b"_renamed%d.c" % n)
        files[files.index(old)] = renamed[1]
        if old in content:
            content[renamed[1]] = content.pop(old)
        else:
            with open(old, "rb") as f:
                content[renamed[1]] = f.read().split(b"\n")
    message = b"change %d" % n
    out.write(b"commit refs/heads/main\ncommitter Bench <b@example.com> %d +0000\ndata %d\n%s\n" % (when, len(message), message))
    if n == 1:
        out.write(b"from refs/heads/main^0\n")
    if renamed:
        out.write(b"R %s %s\n" % renamed)
    for path in dict.fromkeys(touched):
        if renamed and path == renamed[0]:
            continue
        if path != log:
            edit(path, n)
        data = b"\n".join(lines(path))
        out.write(b"M 100644 inline %s\ndata %d\n%s\n" % (path, len(data), data))
    when += 3600
PY
git reset -q --hard
echo "git history bench: $(git rev-list --count HEAD) commits on $(git ls-files | wc -l) files, built in" \
  "$(( $(date +%s) - started )) s; nproc $(nproc); load average $(cut -d' ' -f1-3 /proc/loadavg)"
renamed=$(git log --diff-filter=R --name-only --format= -1)
# A thousand files changed in the work tree.
git ls-files -- '*.c' | awk 'NR % 5 == 0' | head -n 1000 | while read -r f; do printf '/* local */\n' >> "$f"; done

call() {
  PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$repo" "$1" <<'PY'
import resource, sys, time
import tarvelline
repo, expression = sys.argv[1], sys.argv[2]
r = tarvelline.GitRepo(repo)
start = time.perf_counter()
try:
    result = eval(expression)
    size = f"{len(result) if hasattr(result, '__len__') else result} items"
except tarvelline.TarvellineError as e:
    size = str(e)[:70]
took = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"{expression[:62]:62} {took:7.2f} s  git peak RSS {peak:6.0f} MiB  ({size})")
PY
}
first=$(git rev-list --max-parents=0 HEAD)
call "r.log(10)"
call "r.log(100000)"
call "r.file_log('gas/config/tc-i386.c', 10)"
call "r.file_change_frequency('gas/config/tc-i386.c', 10000)"
call "r.file_change_frequency('$renamed', 10000)"
call "r.blame('gas/config/tc-i386.c')"
call "r.blame('libiberty/ChangeLog')"
call "r.diff_files('$first', 'HEAD')"
call "r.diff_hunks('$first', 'HEAD')"
call "r.diff_hunks('$first', 'HEAD', 'gas/config/tc-i386.c')"
call "r.diff_content('$first', 'HEAD', 'gas/config/tc-i386.c')"
call "r.status()"
call "r.all_uncommitted_diffs()"
call "tarvelline.get_diff_context(repo, '$first', 'HEAD', include_diff=True)['total_tokens']"

# The smallest data limit under which git still succeeds, to within 1/16.
least_data() {
  local low=1 high=$((8 << 30)) mid
  prlimit --data=$high "$@" >/dev/null 2>&1 || { echo "fails even at 8 GiB"; return; }
  while (( high - low > high / 16 )); do
    mid=$(( (low + high) / 2 ))
    if prlimit --data=$mid "$@" >/dev/null 2>&1; then high=$mid; else low=$mid; fi
  done
  echo "$(( high >> 20 )) MiB"
}
# The peak address space (VmPeak) of a git command: what an address-space limit
# would have to allow, pack files mapped included.
peak_address_space() {
  "$@" >/dev/null 2>&1 &
  local pid=$! peak=0 now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(awk '/^VmPeak/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.1
  done
  wait "$pid" || true
  echo "$(( peak >> 10 )) MiB"
}
echo "peak address space:"
echo "  blame tc-i386.c:              $(peak_address_space git blame --porcelain -- gas/config/tc-i386.c)"
echo "  log -100000 (whole history):  $(peak_address_space git log -100000 --format=%H%n%an%n%s)"
echo "smallest data limit git succeeds under:"
echo "  blame tc-i386.c:              $(least_data git blame --porcelain -- gas/config/tc-i386.c)"
echo "  log --follow tc-i386.c:       $(least_data git log --oneline --follow -- gas/config/tc-i386.c)"
echo "  diff -U3 first..HEAD:         $(least_data git diff -U3 "$first" HEAD --)"
echo "  diff --numstat first..HEAD:   $(least_data git diff --numstat "$first" HEAD --)"
echo "  status --porcelain:           $(least_data git status --porcelain)"
echo "  log -100000 (whole history):  $(least_data git log -100000 --format=%H%n%an%n%s)"

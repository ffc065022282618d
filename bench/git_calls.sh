#!/usr/bin/env bash
# The time of one GitRepo call on a tree of 3,000 files (the first 3,000 of
# binutils, committed, then a commit changing 50 of them and 20 more changed in
# the work tree): current_branch, status, log(10), diff_hunks between the two
# commits, uncommitted_hunks and blame: the wall time, and the processor time
# of the call and of the git processes it ran. With GIT_CALLS_PEER set to
# another build's python directory, rounds alternate between that build and
# this one and both are printed with the difference, to show what a call costs
# more.
# Run by `make bench` with BUILD_DIR set.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
ROUNDS=${GIT_CALLS_ROUNDS:-7}
CALLS=${GIT_CALLS_PER_ROUND:-20}
SOURCE=${GIT_CALLS_TREE:-/work/corpora/binutils}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=b@example.com \
  GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=b@example.com LC_ALL=C

repo="$WORK/repo"
mkdir -p "$repo"
(cd "$SOURCE" && find . -type f -print0 | LC_ALL=C sort -z > "$WORK/all")
head -z -n 3000 "$WORK/all" > "$WORK/list"
tar -C "$SOURCE" --null -T "$WORK/list" -cf - | tar -xf - -C "$repo"
(
  cd "$repo"
  git init -q -b main && git add -A && git commit -qm base
  mapfile -t files < <(git ls-files | LC_ALL=C sort)
  for ((k = 0; k < ${#files[@]}; k += 60)); do printf 'bench change\n' >> "${files[$k]}"; done
  git commit -qam change
  for ((k = 30; k < ${#files[@]}; k += 150)); do printf 'work tree change\n' >> "${files[$k]}"; done
)

echo "git calls bench: $(cd "$repo" && git ls-files | wc -l) files, median of $CALLS calls per round," \
  "$ROUNDS rounds; nproc $(nproc); load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$PYTHON" - "$BUILD_DIR/python" "${GIT_CALLS_PEER:-}" "$repo" "$ROUNDS" "$CALLS" <<'PY'
import statistics, subprocess, sys

ours, peer, repo, rounds, calls = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
# One round in a fresh interpreter: the median time of each call, in milliseconds.
ROUND = r'''
import resource, statistics, sys, time
sys.path.insert(0, sys.argv[1])
import tarvelline
repo = tarvelline.GitRepo(sys.argv[2])
blamed = sorted(f for f in repo.ls_files() if f.endswith(".c"))[0]
calls = {
    "current_branch": lambda: repo.current_branch(),
    "status": lambda: repo.status(),
    "log(10)": lambda: repo.log(10),
    "diff_hunks": lambda: repo.diff_hunks("HEAD~1", "HEAD"),
    "uncommitted_hunks": lambda: repo.uncommitted_hunks(),
    "blame": lambda: repo.blame(blamed),
}
def cpu():
    own, kids = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + kids.ru_utime + kids.ru_stime
for name, call in calls.items():
    call()
    times = []
    spent = cpu()
    for _ in range(int(sys.argv[3])):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    print(name, statistics.median(times) * 1000, (cpu() - spent) / int(sys.argv[3]) * 1000)
'''
builds = [("peer", peer), ("this", ours)] if peer else [("this", ours)]
results = {label: {} for label, _ in builds}
for _ in range(rounds):
    for label, path in builds:
        out = subprocess.run([sys.executable, "-c", ROUND, path, repo, str(calls)], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            name, wall, cpu = line.rsplit(" ", 2)
            results[label].setdefault(name, []).append((float(wall), float(cpu)))
print("median over rounds of the median wall time and of the mean processor time (ours and git's) of a call, ms")
header = f"{'call':20}" + "".join(f"{label + ' wall':>12}{label + ' cpu':>11}" for label, _ in builds)
print(header + ("     wall and cpu, this - peer" if peer else ""))
for name in results["this"]:
    row = {label: [statistics.median(v[k] for v in results[label][name]) for k in (0, 1)] for label, _ in builds}
    line = f"{name:20}" + "".join(f"{row[label][0]:12.2f}{row[label][1]:11.2f}" for label, _ in builds)
    if peer:
        line += "".join(f"  {row['this'][k] - row['peer'][k]:+7.2f} ({(row['this'][k] / row['peer'][k] - 1) * 100:+4.0f}%)"
                        for k in (0, 1))
    print(line)
PY

#!/usr/bin/env bash
# Queries an index thousands of times while another process rebuilds it over
# and over between two versions of a tree, and counts the answers that are
# neither version's (a new index.bin read with an old graph.bin; 0 expected).
# Run by `make bench` with BUILD_DIR set; INDEX_RACE_QUERIES sets the number of
# queries (default 20000).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
QUERIES=${INDEX_RACE_QUERIES:-20000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

PYTHONPATH="$BUILD_DIR/python" "$PYTHON" - "$WORK" "$QUERIES" <<'PY'
import os, pathlib, subprocess, sys, time
import tarvelline

work, queries = pathlib.Path(sys.argv[1]), int(sys.argv[2])
root = work / "repo"
root.mkdir()


def version(n):
    # Version 1 puts 40 more functions in front of the target, so every symbol id
    # differs between the two builds and a mixed pair points at other symbols.
    extra = "".join(f"def pad{i}():\n    return {i}\n\n\n" for i in range(40 * n))
    return (extra + "def target():\n    return 1\n\n\n"
            + "".join(f"def caller{n}_{i}():\n    return target()\n\n\n" for i in range(3)))


def write(n):
    (root / "app.py").write_text(version(n))


write(0)
tarvelline.build_index(str(root), force=True)
answers = set()
for n in (1, 0):
    write(n)
    tarvelline.build_index(str(root), force=True)
    answers.add(tuple(sorted(c["name"] for c in tarvelline.get_callers(str(root), "target"))))

BUILDER = f"""
import pathlib, sys, time
sys.path.insert(0, {str(pathlib.Path(tarvelline.__file__).parent.parent)!r})
import tarvelline
root = pathlib.Path({str(root)!r})
versions = {[version(0), version(1)]!r}
(root.parent / "started").write_text("")
n = builds = 0
while True:
    n ^= 1
    (root / "app.py").write_text(versions[n])
    tarvelline.build_index(str(root), force=True)
    builds += 1
    (root.parent / "builds.new").write_text(str(builds))
    (root.parent / "builds.new").replace(root.parent / "builds")
"""
builder = subprocess.Popen([sys.executable, "-c", BUILDER])
while not (work / "started").exists():
    time.sleep(0.01)
torn = failed = 0
start = time.monotonic()
try:
    for _ in range(queries):
        try:
            got = tuple(sorted(c["name"] for c in tarvelline.get_callers(str(root), "target")))
        except Exception:  # a damaged or missing file is reported, not mixed
            failed += 1
            continue
        torn += got not in answers
finally:
    builder_alive = builder.poll() is None
    builder.kill()
    builder.wait()
builds = int((work / "builds").read_text()) if (work / "builds").exists() else 0
if not builder_alive or builds == 0:
    sys.exit("the rebuilding process stopped")
print(f"index rebuild race: {queries} queries in {time.monotonic() - start:.1f} s on {os.cpu_count()} cores, "
      f"{builds} builds meanwhile, {torn} mixed answers ({100 * torn / queries:.2f}%), {failed} errors")
sys.exit(1 if torn else 0)
PY

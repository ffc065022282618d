#!/usr/bin/env bash
# Index builds of repositories whose calls name one name defined thousands of
# times: functions nested in functions under one name (Python, JavaScript),
# the same with a built-in name, a C file calling a name that thousands of
# C++ namespaces define, and a built-in name defined at the top of thousands
# of files and called in each. A call's rules must stay near linear on them:
# the time of the largest size over the smallest, per build, is printed
# beside each size's seconds, with the count of call edges (equal across
# builds where the rules agree).
#   bench/hostile_calls.sh                     # $BUILD_DIR's build
#   HOSTILE_CALLS_BUILDS="main=/a/build new=/b/build" bench/hostile_calls.sh
# HOSTILE_CALLS_SIZES (MB, default "1 4 8"), HOSTILE_CALLS_SHAPES (default all).
set -euo pipefail
BUILDS=${HOSTILE_CALLS_BUILDS:-"ours=${BUILD_DIR:?BUILD_DIR must point at a build}"}
SIZES=${HOSTILE_CALLS_SIZES:-"1 4 8"}
SHAPES=${HOSTILE_CALLS_SHAPES:-"py_helper py_builtin js_helper js_helper_lines c_boundary py_builtin_files java_builtin_files"}
PYTHON=${PYTHON:-/usr/bin/python3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
read -r -a BUILD_LIST <<< "$BUILDS"

# make_shape SHAPE MB DIR: writes a repository of about MB megabytes into DIR.
make_shape() {
  "$PYTHON" - "$1" "$2" "$3" <<'PY'
import pathlib, sys
shape, mb, root = sys.argv[1], int(sys.argv[2]), pathlib.Path(sys.argv[3])
size = mb << 20
root.mkdir(parents=True)
def one_file(rel, piece):
    parts, total, i = [], 0, 0
    while total < size:
        s = piece(i); parts.append(s); total += len(s); i += 1
    (root / rel).write_text("".join(parts))
if shape == "py_helper":
    one_file("a.py", lambda i: f"def f_{i}():\n    def helper():\n        pass\n    helper()\n")
elif shape == "py_builtin":
    one_file("a.py", lambda i: f"def f_{i}():\n    def set():\n        pass\n    set()\n")
elif shape == "js_helper":
    one_file("a.js", lambda i: f"function f_{i}(){{ function helper(){{}} helper(); }}\n")
elif shape == "js_helper_lines":
    one_file("a.js", lambda i: f"function f_{i}() {{\n  function helper() {{\n  }}\n  helper();\n}}\n")
elif shape == "c_boundary":
    half = size // 2
    parts, total, i = [], 0, 0
    while total < half:
        s = f"namespace n_{i} {{\nvoid helper() {{\n}}\n}}\n"; parts.append(s); total += len(s); i += 1
    (root / "a.cpp").write_text("".join(parts))
    parts, total, i = [], 0, 0
    while total < half:
        s = f"void c_{i}(void) {{\n    helper();\n}}\n"; parts.append(s); total += len(s); i += 1
    (root / "b.c").write_text("".join(parts))
elif shape in ("py_builtin_files", "java_builtin_files"):
    java = shape.startswith("java")
    for i in range(max(1, size // 500)):
        folder = root / f"p{i // 1000}"
        folder.mkdir(exist_ok=True)
        if java:
            body = f"class C{i} {{\n    void get() {{\n    }}\n" + "".join(
                f"    void use{k}() {{\n        get();\n    }}\n" for k in range(12)) + "}\n"
            (folder / f"C{i}.java").write_text(body)
        else:
            body = "def set():\n    pass\n\n" + "".join(f"def use_{k}():\n    set()\n\n" for k in range(20))
            (folder / f"m{i}.py").write_text(body)
else:
    sys.exit(f"unknown shape {shape}")
PY
}

# build LABEL BUILD REPO: prints the seconds of a forced index build and its call edge count.
build() {
  "$PYTHON" - "$2/python" "$3" <<'PY'
import sys, time
sys.path.insert(0, sys.argv[1])
import tarvelline
start = time.monotonic()
tarvelline.build_index(sys.argv[2], force=True)
seconds = time.monotonic() - start
graph = tarvelline.get_call_graph(sys.argv[2], max_nodes=10**9, max_edges=10**9)
print(f"{seconds:.2f} {len(graph['edges'])}")
PY
}

echo "hostile_calls: $(nproc) cores; forced index build, seconds (call edges)"
for shape in $SHAPES; do
  for mb in $SIZES; do make_shape "$shape" "$mb" "$WORK/$shape-$mb"; done
  for entry in "${BUILD_LIST[@]}"; do
    label=${entry%%=*}
    line=$(printf '%-18s %-6s' "$shape" "$label")
    first='' last=''
    for mb in $SIZES; do
      result=$(build "$label" "${entry#*=}" "$WORK/$shape-$mb")
      read -r secs edges <<< "$result"
      line+=$(printf ' %3s MB %8.2f s (%d)' "$mb" "$secs" "$edges")
      [ -n "$first" ] || first=$secs
      last=$secs
    done
    echo "$line   ratio $(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", (a > 0 ? b / a : 0) }')x"
  done
  rm -rf "${WORK:?}/$shape"-*
done

#!/usr/bin/env bash
# Hostile repositories at full size: nesting 100,000 deep in several languages
# (JavaScript arrow functions calling on `this` also indexed), one-line files
# of 2 MB that grammars' scanners cannot bound on their own,
# eight 10 MB minified JavaScript files, a 15 MB ignore file of 406,000 rules
# beside 3,000 long names, a planted 64 MiB index.bin, a Go import block of
# 5,000 to 80,000 paths, and git repositories whose settings name or that hold
# FIFOs and endless or huge files. Prints each call's time and peak memory;
# every call must finish (no crash) within its budget.
# Run by `make bench`.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:?BUILD_DIR must point at a build}
PYTHON=${PYTHON:-/usr/bin/python3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$PYTHON" - "$WORK" <<'PY'
import os, pathlib, sys
work = pathlib.Path(sys.argv[1]); n = 100000
shapes = {
    "clojure/a.clj": "(defn f [] " + "(" * n + "1" + ")" * n + ")\n",
    "scala/a.scala": "object A { def f(): Int = " + "[" * n + "1" + "]" * n + " }\n",
    "javascript/a.js": "function a(){" * n + "}" * n + "\n",
    "javascript_arrows/a.js": "var o = { f: function(){\n" + "(() => { this.x();\n" * n + "})\n" * n + "} };\n",
    "java/A.java": "class A {" * n + "}" * n + "\n",
    "python_openers/a.py": "def f():\n    x = " + "(" * n + "\n",
}
for rel, text in shapes.items():
    p = work / "nesting" / rel; p.parent.mkdir(parents=True, exist_ok=True); p.write_text(text)
# One line of 2 MB each: open heredocs whose scanner state outgrows the
# runtime's buffer (bash, Ruby), comments nested a million deep (OCaml), and
# runs that a scanner reads to their end at every byte (Swift, Scala). Each
# file's symbols are cut at its deadline, 2 s plus 4 s a megabyte of
# processor time.
lines = {
    "bash_heredocs/a.sh": "$((1)) <<a ", "ruby_heredocs/a.rb": "x <<AAAAAAA ", "ocaml_comments/a.ml": "(*",
    "swift_hashes/a.swift": "#", "scala_backticks/a.scala": "`",
}
for rel, piece in lines.items():
    p = work / "lines" / rel; p.parent.mkdir(parents=True, exist_ok=True)
    p.write_text(piece * (2 * 1024 * 1024 // len(piece)) + "\n")
minified = work / "minified"; minified.mkdir()
for k in range(8):
    parts, size, i = [], 0, 0
    while size < 10 * 1024 * 1024:
        s = f"var a{i}=function(b,c){{if(b>c){{return b.map(function(x){{return x*{i % 97}}})}}else{{return {{k:c,v:[b,c,{i}]}}}}}};"
        parts.append(s); size += len(s); i += 1
    (minified / f"bundle{k}.js").write_text("".join(parts) + "\n")
ignore = work / "ignore"; (ignore / "src").mkdir(parents=True)
(ignore / ".git").mkdir()
(ignore / ".gitignore").write_text("".join("*a" * 16 + f"*b{i}\n" for i in range(406000)))
for i in range(3000):
    (ignore / "src" / ("a" * 100 + f"{i}.txt")).write_text("x\n")
PY

run() {
  local label=$1; shift
  /usr/bin/time -o "$WORK/time" -f '%e %M' "$PYTHON" -c "$@" >/dev/null
  read -r secs kib < "$WORK/time"
  printf '%-28s %8.2f s %8d MiB\n' "$label" "$secs" $((kib / 1024))
}
echo "hostile bench on $(nproc) cores"
for d in "$WORK"/nesting/*; do
  run "pack nesting $(basename "$d")" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.pack('$d')"
done
# Calls on `this` in arrow functions nested in a property's function, each
# naming the object the function belongs to.
run "build_index nesting javascript_arrows" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.build_index('$WORK/nesting/javascript_arrows')"
for d in "$WORK"/lines/*; do
  run "pack line $(basename "$d")" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.pack('$d')"
  run "build_index line $(basename "$d")" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.build_index('$d')"
done
run "pack 8 x 10 MB minified" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.pack('$WORK/minified')"
run "scan 406,000 ignore rules" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.scan('$WORK/ignore')"

# One-line minified sources: 8,000 functions on one line (chunk by symbol),
# 12,500 Java classes nested on one line, 290 KB (chunk by symbol), and 8,000
# callers of one function on one line (call sites with context). Each snippet
# or excerpt keeps its symbol or call, cut to its first and last 500 bytes when
# longer than 1,000, and a bounded margin of the line.
long_lines() {
  "$PYTHON" - "$WORK/long_lines" "$BUILD_DIR/python" <<'PY'
import pathlib, sys
sys.path.insert(0, sys.argv[2])
import tarvelline
root = pathlib.Path(sys.argv[1])
(root / "functions").mkdir(parents=True)
(root / "functions" / "min.js").write_text("".join(f"function f{i}(a){{return a+{i}}}" for i in range(8000)) + "\n")
(root / "nested").mkdir()
(root / "nested" / "N.java").write_text(
    "".join(f"class C{i}{{int v{i};" for i in range(12500)) + "}" * 12500 + "\n")
(root / "callers").mkdir()
(root / "callers" / "min.js").write_text(
    "function target(x){return x}\n" + "".join(f"function c{i}(a){{return target(a)}}" for i in range(8000)) + "\n")
tarvelline.build_index(str(root / "callers"))
PY
  run "chunk symbol 8,000 fns 1 line" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.chunk('$WORK/long_lines/functions', strategy='symbol')"
  run "chunk symbol 12,500 nested" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.chunk('$WORK/long_lines/nested', strategy='symbol')"
  run "call sites 8,000 on 1 line" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.get_call_sites_with_context('$WORK/long_lines/callers', 'target')"
}
long_lines

# A repository that commits its own .tarvelline: index.bin is a header and
# 64 MiB of zeros, with a huge count of files in front, or with a count of
# empty symbols (12 zero bytes each) that the zeros hold exactly. Every query
# loads it; the huge count fails where the zeros end, the empty symbols (a file
# the writer could have written) load, and each stays within 32 times the file.
planted_index() {
  local repo
  for shape in huge-count minimal-symbols; do
    repo="$WORK/planted-$shape"
    mkdir -p "$repo/.tarvelline"
    printf 'def f():\n    return 1\n' > "$repo/a.py"
    "$PYTHON" - "$repo/.tarvelline/index.bin" "$shape" <<'PY'
import sys
size = 64 << 20
def uint(v):
    return bytes([v]) if v <= 250 else bytes([253]) + v.to_bytes(8, "little")
head = b"\x01\x01x\x00\x00"  # version 1, repository x, no commit, time 0
body = uint(1 << 40) if sys.argv[2] == "huge-count" else b"\x00" + uint(size // 12)
open(sys.argv[1], "wb").write(head + body + bytes(size))
PY
    run "index_status planted $shape" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.index_status('$repo')"
    run "find_symbol planted $shape" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline
try: tarvelline.find_symbol('$repo', 'f')
except OSError: pass"
  done
}
planted_index

# Git calls on repositories whose settings name, or that hold, a FIFO where git
# reads a file, or an endless or huge file: each must end at once, or once git
# has used no processor time for 60 seconds (the FIFO below the root, which only
# that limit finds), with its result or the error printed after the figures, and
# within git's data limit of 4 GiB.
git_fifos() {
  export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=b@example.com \
    GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=b@example.com
  local n=0 what how call repo key value
  while IFS='|' read -r what how call; do
    n=$((n + 1))
    repo="$WORK/git-$n"
    mkdir -p "$repo/sub"
    (cd "$repo" && git init -q -b main && echo one > a.txt && echo one > sub/b.txt && git add -A &&
      git commit -qm first && echo two > a.txt)
    case "$how" in
      setting)
        key=${what%%=*}
        value=${what#*=}
        [ "$value" = "$what" ] && { value="$WORK/fifo-$n"; mkfifo "$value"; }
        case "$value" in sparse) value="$WORK/sparse-$n"; truncate -s 16G "$value" ;; esac
        git -C "$repo" config "$key" "$value" ;;
      plant)
        rm -f "$repo/$what"
        mkfifo "$repo/$what" ;;
    esac
    /usr/bin/time -o "$WORK/time" -f '%e %M' timeout 300 "$PYTHON" -c "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline
try: print(repr(tarvelline.GitRepo('$repo').$call)[:60])
except tarvelline.TarvellineError as e: print(str(e)[:150])" > "$WORK/out" 2>&1 || true
    read -r secs kib < "$WORK/time"
    printf '%-34s %8.2f s %8d MiB  %s: %s\n' "git $what" "$secs" $((kib / 1024)) "$call" "$(tr '\n' ' ' < "$WORK/out")"
  done <<'CASES'
core.excludesFile|setting|status()
core.attributesFile|setting|all_uncommitted_diffs()
diff.orderFile|setting|all_uncommitted_diffs()
diff.orderFile=/dev/zero|setting|uncommitted_hunks()
diff.orderFile=sparse|setting|uncommitted_hunks()
mailmap.file|setting|log()
blame.ignoreRevsFile|setting|blame('a.txt')
include.path|setting|current_branch()
.git/info/exclude|plant|status()
.git/info/attributes|plant|all_uncommitted_diffs()
.git/objects/info/alternates|plant|current_commit()
.gitattributes|plant|all_uncommitted_diffs()
.gitignore|plant|status()
.mailmap|plant|log()
sub/.gitignore|plant|status()
CASES
}
git_fifos

# One Go file whose import block holds 5,000 to 80,000 paths (80,000: 1.8 MB),
# embedded with its imports: the block is cut into parts, and time and memory
# must grow with the block, not with the block once per part.
go_import_block() {
  local dir
  for n in 5000 10000 20000 40000 80000; do
    dir="$WORK/go-imports-$n"
    mkdir -p "$dir"
    "$PYTHON" - "$dir/main.go" "$n" <<'PY'
import sys
paths = "".join(f'\t"example.com/pkg{i}"\n' for i in range(int(sys.argv[2])))
open(sys.argv[1], "w").write("package main\n\nimport (\n" + paths + ")\n\nfunc main() {}\n")
PY
    run "embed Go import block $n" "import sys; sys.path.insert(0, '$BUILD_DIR/python'); import tarvelline; tarvelline.embed('$dir', manifest_path='$WORK/go-imports-$n.bin')"
  done
}
go_import_block

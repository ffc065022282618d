#!/usr/bin/env bash
# Builds the wheel as pip does (offline, with Debian's setuptools and wheel),
# installs it into a fresh virtual environment of another CPython (3.10 or later)
# when the machine has one, imports it there and packs a small fixture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PYTHON=${PYTHON:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$PYTHON" -m pip wheel --quiet --no-build-isolation --no-deps -w "$work/dist" "$root"
wheel=$(ls "$work"/dist/tarvelline-*-cp310-abi3-*.whl)
echo "check_wheel: built $(basename "$wheel")"

# Another interpreter proves the abi3 tag; fall back to the build interpreter.
build_version=$("$PYTHON" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
target=$PYTHON
for candidate in $(compgen -c python3. | sort -u) /root/.pyenv/versions/3.*/bin/python3; do
  command -v "$candidate" >/dev/null 2>&1 || [ -x "$candidate" ] || continue
  version=$("$candidate" -c 'import sys; print("%d.%d" % sys.version_info[:2]) if sys.version_info >= (3, 10) else None' 2>/dev/null) || continue
  if [ "$version" != "None" ] && [ "$version" != "$build_version" ] && "$candidate" -c 'import venv' 2>/dev/null; then
    target=$candidate; break
  fi
done
"$target" -m venv "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index "$wheel"

mkdir -p "$work/repo/src"
printf 'def greet(name):\n    return "hello " + name\n' > "$work/repo/src/app.py"
cd "$work"
"$work/venv/bin/python" - "$work/repo" <<'PY'
import sys, pathlib, tarvelline
package = pathlib.Path(tarvelline.__file__).parent
assert "site-packages" in str(package), package
assert (package / "py.typed").is_file() and (package / "__init__.pyi").is_file()
document = tarvelline.pack(sys.argv[1], format="markdown")
assert "def greet(name):" in document, document[:500]
print("check_wheel: Python %d.%d imported %s and packed the fixture" % (sys.version_info[:2] + (package,)))
PY

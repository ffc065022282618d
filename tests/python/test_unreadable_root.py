"""A root that the process may not list raises TarvellineError with the system's reason; a
subdirectory that cannot be listed is passed over. Permissions do not bind root, so the calls run in
a child process that drops to an unprivileged user when the tests run as root."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import pytest

import tarvelline

CHILD = r"""
import json, sys
import tarvelline
from tarvelline import Tarvelline, TarvellineError

def outcome(call):
    try:
        result = call()
    except TarvellineError as e:
        return ["error", str(e)]
    if isinstance(result, str):
        return ["ok", result]
    return ["ok", sorted(f["path"] if isinstance(f, dict) and "path" in f else str(f) for f in result)]

root = sys.argv[1]
print(json.dumps({
    "pack": outcome(lambda: tarvelline.pack(root, format="plain")),
    "scan": outcome(lambda: tarvelline.scan(root)),
    "scan_security": outcome(lambda: tarvelline.scan_security(root)),
    "files": outcome(lambda: Tarvelline(root).files()),
    "stats": outcome(lambda: [Tarvelline(root).stats()]),
}))
"""

UNPRIVILEGED = 65534


def run_child(root):
    """Runs the calls on `root` as an unprivileged user and returns their outcomes."""
    package_parent = os.path.dirname(os.path.dirname(os.path.abspath(tarvelline.__file__)))
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1", PYTHONPATH=package_parent)
    kwargs = {"user": UNPRIVILEGED, "group": UNPRIVILEGED, "extra_groups": []} if os.geteuid() == 0 else {}
    done = subprocess.run([sys.executable, "-c", CHILD, root], env=env, capture_output=True, text=True,
                          timeout=120, cwd="/", **kwargs)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.fixture
def base():
    # Outside pytest's private temporary directory, which the unprivileged user cannot enter.
    path = tempfile.mkdtemp(prefix="tarvelline-perm-")
    os.chmod(path, 0o755)
    yield path
    for dirpath, dirnames, _ in os.walk(path):
        for d in dirnames:
            os.chmod(os.path.join(dirpath, d), 0o755)
    shutil.rmtree(path)


def make_tree(base, files):
    root = os.path.join(base, "repo")
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    for dirpath, dirnames, filenames in os.walk(root):
        os.chmod(dirpath, 0o755)
        for name in filenames:
            os.chmod(os.path.join(dirpath, name), 0o644)
    return root


def test_unreadable_root_raises_with_the_reason(base):
    root = make_tree(base, {"app.py": "def f():\n    return 1\n"})
    os.chmod(root, 0o311)  # may be entered but not listed
    outcomes = run_child(root)
    expected = ["error", "Cannot list repository root: " + root + ": Permission denied (os error 13)"]
    assert outcomes == {"pack": expected, "scan": expected, "scan_security": expected, "files": expected,
                        "stats": expected}


def test_unreadable_subdirectory_is_passed_over(base):
    root = make_tree(base, {"app.py": "def f():\n    return 1\n", "locked/hidden.py": "x = 1\n"})
    os.chmod(os.path.join(root, "locked"), 0o311)
    outcomes = run_child(root)
    assert outcomes["files"] == ["ok", ["app.py"]]
    assert outcomes["scan"][0] == "ok"
    assert outcomes["pack"][0] == "ok" and "app.py" in outcomes["pack"][1]
    assert outcomes["scan_security"] == ["ok", []]

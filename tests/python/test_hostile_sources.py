"""One-line sources that crashed the interpreter or ran far past the parse deadline. Each call
runs in a child process with a timeout, so that a broken build fails the test instead of taking
pytest down or holding it up. The file is kept in every output, with no symbols."""
import os
import subprocess
import sys

import pytest

CALL = """
import sys, tarvelline
call, root, name = sys.argv[1:]
result = getattr(tarvelline, call)(root)
print("kept" if call != "pack" or name in result else "lost")
"""

HOSTILE = [
    # Scanner states longer than the runtime's buffer, written past its end.
    ("a.sh", "$((1)) <<a " * 3000),
    ("a.rb", "x <<AAAAAAA " * 3000),
    # Comments nested a million deep, which the scanner follows by recursion.
    ("a.ml", "(*" * 1_000_000),
    # Runs that the scanner reads to their end at every byte, within one request for a token.
    ("a.swift", "#" * 200_000),
    ("a.scala", "`" * 200_000),
    # Runs that the parser's error recovery cannot settle: it merges as many versions of its parse
    # stack as there are tokens, chained, which it once freed by recursion.
    ("a.java", "{(" * 262_144),
    ("a.kt", "<a" * 262_144),
    ("a.go", "{[" * 262_144),
]


@pytest.mark.parametrize("call", ["pack", "build_index"])
@pytest.mark.parametrize("name,text", HOSTILE, ids=[name for name, _ in HOSTILE])
def test_hostile_line_neither_crashes_nor_runs_away(tmp_path, call, name, text):
    (tmp_path / name).write_text(text + "\n")
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}
    try:
        run = subprocess.run([sys.executable, "-c", CALL, call, str(tmp_path), name], env=env,
                             capture_output=True, text=True, timeout=90)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{call} of {name} ran past 90 s")
    assert run.returncode == 0, f"{call} of {name} ended with {run.returncode}: {run.stderr[-500:]}"
    assert run.stdout.strip() == "kept"

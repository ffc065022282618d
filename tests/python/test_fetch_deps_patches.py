"""The dependency fetcher follows the project's patches: adding, changing or removing one unpacks
its package again, and the unpacked files are newer than anything built from them before, so
that the build compiles them again (a tarball's own file times are years old)."""
import os
import pathlib
import shutil
import subprocess
import time

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TARBALL = ROOT / ".deps" / "tarballs" / "runtime.tgz"
STACK = "vendor/tree-sitter/lib/src/stack.c"
# A line the project's patches to the runtime add.
PATCHED = "static StackNode *stack_node_free("


def fetch(project, deps):
    subprocess.run(["bash", str(project / "scripts" / "fetch_deps.sh")], check=True,
                   env={**os.environ, "DEPS_DIR": str(deps)}, capture_output=True)


@pytest.mark.skipif(not TARBALL.exists(), reason="the runtime's tarball is fetched by make")
def test_patches_added_changed_or_removed_unpack_the_package_again(tmp_path):
    project, deps = tmp_path / "project", tmp_path / "deps"
    (project / "scripts").mkdir(parents=True)
    shutil.copy(ROOT / "scripts" / "fetch_deps.sh", project / "scripts")
    runtime = next(line for line in (ROOT / "scripts" / "deps.lock").read_text().splitlines()
                   if line.startswith("tree-sitter@"))
    (project / "scripts" / "deps.lock").write_text(runtime + "\n")
    shutil.copytree(ROOT / "scripts" / "patches" / "runtime", project / "scripts" / "patches" / "runtime")
    (deps / "tarballs").mkdir(parents=True)
    shutil.copy(TARBALL, deps / "tarballs")
    stack = deps / "runtime" / STACK
    patches = sorted((project / "scripts" / "patches" / "runtime").glob("*.patch"))

    def unpacked_after(step):
        start = time.time()
        step()
        fetch(project, deps)
        assert stack.stat().st_mtime >= start - 1
        return stack.read_text()

    assert PATCHED in unpacked_after(lambda: None)
    kept = {patch: patch.read_bytes() for patch in patches}
    assert PATCHED not in unpacked_after(lambda: [patch.unlink() for patch in patches])
    assert PATCHED in unpacked_after(lambda: [patch.write_bytes(text) for patch, text in kept.items()])
    # A patch added, then changed: each adds a line of its own after the others.
    extra = project / "scripts" / "patches" / "runtime" / "zz-extra.patch"
    first = stack.read_text().splitlines(keepends=True)[0]

    def write_extra(line):
        extra.write_text(f"--- a/{STACK}\n+++ b/{STACK}\n@@ -1,1 +1,2 @@\n {first}+{line}\n")

    assert "// added" in unpacked_after(lambda: write_extra("// added"))
    text = unpacked_after(lambda: write_extra("// changed"))
    assert "// changed" in text and "// added" not in text
    assert "// changed" not in unpacked_after(extra.unlink)

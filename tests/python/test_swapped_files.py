"""A tree that changes while it is read: a file or directory swapped for a link
to somewhere outside the repository never brings outside content in."""
import subprocess
import sys
import textwrap
import time

import tarvelline

SECRET = "OUTSIDE_MARKER_7f3a"
AWS_KEY = "AKIA" + "Z7QW3RT5YU8IOP2A"

# Swaps, in a loop until killed, a file and a directory between their real
# selves and links to the outside.
SWAPPER = textwrap.dedent("""
    import os, sys
    root, outside = sys.argv[1], sys.argv[2]
    file_path, dir_path = os.path.join(root, "swap.py"), os.path.join(root, "swapdir")
    open(os.path.join(root, "..", "started"), "w").close()
    while True:
        for path, target, real in ((file_path, os.path.join(outside, "secret.py"), "file"),
                                   (dir_path, os.path.join(outside, "dir"), "dir")):
            tmp = path + ".tmp"
            try:
                os.symlink(target, tmp)
                os.replace(tmp, path)          # now a link out
                os.unlink(path)
                if real == "file":
                    with open(tmp, "w") as f:
                        f.write("x = 1\\n")
                    os.replace(tmp, path)      # a regular file again
                else:
                    os.mkdir(path)
                    with open(os.path.join(path, "inner.py"), "w") as f:
                        f.write("y = 2\\n")
            except OSError:
                pass
""")


def make_tree(tmp_path):
    outside = tmp_path / "outside"
    (outside / "dir").mkdir(parents=True)
    (outside / "secret.py").write_text(f'TOKEN = "{SECRET}"\naws = "{AWS_KEY}"\n')
    (outside / "dir" / "inner.py").write_text(f'TOKEN = "{SECRET}"\naws = "{AWS_KEY}"\n')
    root = tmp_path / "repo"
    (root / "swapdir").mkdir(parents=True)
    (root / "main.py").write_text("def main():\n    return 0\n")
    (root / "swap.py").write_text("x = 1\n")
    (root / "swapdir" / "inner.py").write_text("y = 2\n")
    return root, outside


def test_swapping_files_for_outside_links_never_leaks(tmp_path):
    root, outside = make_tree(tmp_path)
    swapper = subprocess.Popen([sys.executable, "-c", SWAPPER, str(root), str(outside)])
    try:
        while not (tmp_path / "started").exists():
            time.sleep(0.01)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            assert SECRET not in tarvelline.pack(str(root), format="plain", redact_secrets=False)
            assert SECRET not in tarvelline.pack(str(root), format="plain", skip_symbols=True, redact_secrets=False)
            assert not [f for f in tarvelline.scan_security(str(root)) if "AKIA" in f["pattern"] or "OUTSIDE" in f["pattern"]]
    finally:
        swapper.kill()
        swapper.wait()


def test_links_that_stay_inside_are_still_read(tmp_path):
    root, outside = make_tree(tmp_path)
    (root / "alias.py").symlink_to("main.py")
    (root / "out.py").symlink_to(outside / "secret.py")
    document = tarvelline.pack(str(root), format="plain", redact_secrets=False)
    assert document.count("def main():") == 2
    assert SECRET not in document

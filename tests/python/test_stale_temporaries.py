"""A writer killed while it publishes a file leaves its temporary file "<name>.<pid>-<16 hex>.tmp"
behind: the next writer of that folder removes those whose process is gone, and keeps those of a
living process (another writer may be at work), anything that only looks like one, and every link."""
import os
import subprocess

import pytest
from scan_fixtures import quiet_home, write_tree  # noqa: F401  (quiet_home is an autouse fixture)

import tarvelline

HEX = "0123456789abcdef"


@pytest.fixture(scope="module")
def pids():
    """The pid of a process that has ended, and of one that lives while the module's tests run."""
    ended = subprocess.Popen(["true"])
    ended.wait()
    living = subprocess.Popen(["sleep", "600"])
    yield {"dead": ended.pid, "live": living.pid}
    living.kill()
    living.wait()


# Which writer publishes into the folder: an index build into the state directory, which is the
# library's own (every name of the form goes), an embed into the repository's root beside its
# manifest (only the manifest's own name goes: the other files there are the repository's).
WRITERS = {
    "state directory": (".tarvelline", lambda root: tarvelline.build_index(str(root), force=True)),
    "repository root": ("", lambda root: tarvelline.embed(str(root), min_tokens=0)),
}

# (folder, entry name with {pid}, owner, removed)
PLANTED = [
    ("state directory", "file_cache.bin.{pid}-" + HEX + ".tmp", "dead", True),
    ("state directory", "index.bin.{pid}-" + HEX + ".tmp", "dead", True),
    ("state directory", "meta.json.{pid}-" + HEX + ".tmp", "dead", True),
    ("state directory", "file_cache.bin.{pid}-" + HEX + ".tmp", "live", False),
    ("state directory", "graph.bin.{pid}-" + HEX + ".tmp", "live", False),
    ("repository root", ".tarvelline-embed.bin.{pid}-" + HEX + ".tmp", "dead", True),
    ("repository root", ".tarvelline-embed.bin.{pid}-" + HEX + ".tmp", "live", False),
    # Another name in the repository's own folder is not the library's.
    ("repository root", "notes.txt.{pid}-" + HEX + ".tmp", "dead", False),
    # Names of another form: upper-case or too few hex digits, no pid, a pid with a leading zero.
    ("state directory", "index.bin.{pid}-" + HEX.upper() + ".tmp", "dead", False),
    ("state directory", "index.bin.{pid}-" + HEX[:15] + ".tmp", "dead", False),
    ("state directory", "index.bin.-" + HEX + ".tmp", "dead", False),
    ("state directory", "index.bin.0{pid}-" + HEX + ".tmp", "dead", False),
    ("state directory", ".{pid}-" + HEX + ".tmp", "dead", False),
]


def plant(root, folder, name):
    path = root / folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\0" * 4096)
    return path


@pytest.mark.parametrize("writer", sorted(WRITERS))
def test_the_next_writer_removes_the_temporary_files_of_ended_processes(tmp_path, pids, writer):
    root = tmp_path / "repo"
    write_tree(root, {"pkg/tools.py": "def first(x):\n    return x + 1\n"})
    folder, write = WRITERS[writer]
    planted = [(plant(root, folder, name.format(pid=pids[owner])), removed)
               for where, name, owner, removed in PLANTED if where == writer]
    write(root)
    left = {path.name: path.exists() for path, _ in planted}
    assert left == {path.name: not removed for path, removed in planted}


@pytest.mark.parametrize("writer", sorted(WRITERS))
def test_links_and_folders_named_as_temporary_files_stay(tmp_path, pids, writer):
    root = tmp_path / "repo"
    write_tree(root, {"pkg/tools.py": "def first(x):\n    return x + 1\n"})
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "victim").write_text("keep me")
    folder, write = WRITERS[writer]
    name = (".tarvelline-embed.bin" if folder == "" else "index.bin") + f".{pids['dead']}-{HEX}.tmp"
    link = root / folder / name
    link.parent.mkdir(parents=True, exist_ok=True)
    os.symlink(outside / "victim", link)
    directory = root / folder / name.replace(HEX, HEX[::-1])
    (directory / "inner").mkdir(parents=True)
    write(root)
    assert os.path.islink(link) and os.readlink(link) == str(outside / "victim")
    assert (outside / "victim").read_text() == "keep me"
    assert (directory / "inner").is_dir()

"""A query reads index.bin and graph.bin of one build, never a new index beside an old graph:
build_index publishes under an exclusive lock on the state directory .tarvelline and readers of
more than one state file hold a shared one; the lock file .tarvelline/index.lock, which earlier
releases lock instead, is locked as well. The lock holder here stands in for the other process."""
import fcntl
import os
import threading

import pytest

import tarvelline

SOURCE = "def helper():\n    return 1\n\n\ndef caller():\n    return helper()\n"


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    (root / "app.py").write_text(SOURCE)
    tarvelline.build_index(str(root))
    return root


class Held:
    """The state directory, or the lock file an earlier release locks, locked with `operation`
    until the block ends."""

    def __init__(self, repo, operation, target="directory"):
        state = repo / ".tarvelline"
        self.path = state if target == "directory" else state / "index.lock"
        self.operation = operation

    def __enter__(self):
        if self.path.is_dir():
            self.fd = os.open(self.path, os.O_RDONLY | os.O_DIRECTORY)
        else:
            self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT, 0o666)
        fcntl.flock(self.fd, self.operation)
        return self

    def __exit__(self, *exc):
        os.close(self.fd)


def in_thread(call):
    outcome = {}

    def run():
        try:
            outcome["value"] = call()
        except Exception as error:  # noqa: BLE001  (asserted by the caller)
            outcome["error"] = error

    thread = threading.Thread(target=run)
    thread.start()
    return thread, outcome


READERS = {
    "get_callers": lambda root: [c["name"] for c in tarvelline.get_callers(root, "helper")],
    "get_callees": lambda root: [c["name"] for c in tarvelline.get_callees(root, "caller")],
    "analyze_impact": lambda root: tarvelline.analyze_impact(root, ["app.py"])["summary"],
    "index_status": lambda root: tarvelline.index_status(root)["symbol_count"],
    "build_index reusing": lambda root: tarvelline.build_index(root)["symbol_count"],
}


# Who holds the lock: this release (the state directory), with or without a directory a repository
# planted at the lock file's name, or an earlier release (the lock file).
HOLDERS = ["state directory", "state directory, index.lock planted as a directory", "index.lock"]


def held_by(repo, holder, operation):
    if "planted" in holder:
        lock = repo / ".tarvelline" / "index.lock"
        lock.unlink()
        (lock / "x").mkdir(parents=True)
    return Held(repo, operation, "file" if holder == "index.lock" else "directory")


@pytest.mark.parametrize("holder", HOLDERS)
@pytest.mark.parametrize("reader", READERS)
def test_readers_of_both_files_wait_while_a_build_publishes(repo, reader, holder):
    expected = READERS[reader](str(repo))
    with held_by(repo, holder, fcntl.LOCK_EX):
        thread, outcome = in_thread(lambda: READERS[reader](str(repo)))
        thread.join(0.5)
        assert thread.is_alive(), "the reader did not wait for the publishing build"
    thread.join(30)
    assert outcome == {"value": expected}


@pytest.mark.parametrize("holder", HOLDERS)
def test_a_build_publishes_only_once_readers_are_done(repo, holder):
    state = repo / ".tarvelline"
    before = {name: (state / name).read_bytes() for name in ("index.bin", "graph.bin")}
    (repo / "app.py").write_text(SOURCE + "\n\ndef third():\n    return caller()\n")
    with held_by(repo, holder, fcntl.LOCK_SH):
        thread, outcome = in_thread(lambda: tarvelline.build_index(str(repo), force=True))
        thread.join(0.5)
        assert thread.is_alive(), "the build published while a reader held the lock"
        assert {name: (state / name).read_bytes() for name in before} == before
    thread.join(60)
    assert outcome["value"]["symbol_count"] == 3
    assert [c["name"] for c in tarvelline.get_callers(str(repo), "caller")] == ["third"]


def test_a_link_planted_at_the_lock_file_is_never_followed(repo, tmp_path):
    lock = repo / ".tarvelline" / "index.lock"
    if lock.exists():
        lock.unlink()
    os.symlink(tmp_path / "made-through-the-link", lock)
    assert [c["name"] for c in tarvelline.get_callers(str(repo), "helper")] == ["caller"]
    assert tarvelline.index_status(str(repo))["exists"] is True
    assert not (tmp_path / "made-through-the-link").exists()
    tarvelline.build_index(str(repo), force=True)
    assert not (tmp_path / "made-through-the-link").exists()
    assert lock.is_file() and not lock.is_symlink()


# Entries at the lock file's name that nothing can lock: every call goes on unlocked, none fails,
# and a FIFO, which an open could wait on for a writer, holds up none of them.
UNLOCKABLE = {
    "a directory": (os.mkdir, lambda path: path.is_dir()),
    "a FIFO": (os.mkfifo, lambda path: path.is_fifo()),
}


@pytest.mark.parametrize("planted", UNLOCKABLE.values(), ids=UNLOCKABLE.keys())
def test_a_lock_that_cannot_be_had_leaves_every_call_working(repo, planted):
    make, still_there = planted
    lock = repo / ".tarvelline" / "index.lock"
    if lock.exists():
        lock.unlink()
    make(lock)
    assert [c["name"] for c in tarvelline.get_callers(str(repo), "helper")] == ["caller"]
    assert tarvelline.index_status(str(repo))["exists"] is True
    assert tarvelline.build_index(str(repo), force=True)["symbol_count"] == 2
    assert still_there(lock)


def test_reading_a_never_indexed_repository_creates_nothing(tmp_path):
    assert tarvelline.index_status(str(tmp_path))["exists"] is False
    with pytest.raises(Exception):
        tarvelline.get_callers(str(tmp_path), "x")
    assert not (tmp_path / ".tarvelline").exists()

"""index_status from Python: what a state directory holds, never raising for a missing or damaged index."""
import os

import pytest

import tarvelline
from index_fixtures import (MISSING_STATUS, STATUS_KEYS, index_bytes, meta_text, text, two_file_index, uint,
                            write_state)


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    return root


def test_never_indexed_reports_nothing_and_creates_nothing(repo):
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS
    assert list(repo.iterdir()) == []
    assert tarvelline.index_status(str(repo / "missing")) == MISSING_STATUS
    assert not (repo / "missing").exists()


def test_counts_come_from_the_index_and_times_from_the_meta(repo):
    # meta.json claims other counts: the loaded index wins.
    write_state(repo, index=two_file_index(), meta=meta_text(created_at=300, file_count=9, symbol_count=9), graph=None)
    status = tarvelline.index_status(str(repo))
    assert list(status) == STATUS_KEYS
    assert status == {"exists": True, "file_count": 2, "symbol_count": 3,
                      "last_built": "1970-01-01T00:05:00Z", "version": "v1"}


def test_empty_index_and_relative_path(repo, monkeypatch):
    write_state(repo, index=index_bytes(), meta=meta_text(created_at=1700000000))
    monkeypatch.chdir(repo.parent)
    assert tarvelline.index_status("repo") == {"exists": True, "file_count": 0, "symbol_count": 0,
                                               "last_built": "2023-11-14T22:13:20Z", "version": "v1"}


EMPTY = index_bytes()
DAMAGED_INDEXES = {
    "empty file": b"",
    "cut inside a text": b"\x01\x05ab",
    "cut inside a number": b"\x01\x01x\x00\xfc\x2c",
    "cut inside a list": b"\x01\x01x\x00\x00\x02",
    "language out of range": b"\x01\x01x\x00\x00\x01\x00\x01a\x16",
    "bool 2": (b"\x01\x01x\x00\x00\x01" + uint(0) + text("a") + uint(1) + bytes(32) + b"\x00\x00\x01" + text("os")
               + b"\x00\x00" + b"\x00" * 4 + b"\x02\x00\x00\x00"),
    "option tag 2": b"\x01\x01x\x02",
    "invalid utf-8": b"\x01\x02a\xff",
    "length far beyond the file": b"\x01\xfc\xff\xff\xff\x7fab",
    "marker 254": b"\x01\x01x\x00\xfe",
    "marker 255": b"\x01\x01x\x00\xff",
    "another version": b"\x02" + EMPTY[1:],
}


@pytest.mark.parametrize("damage", sorted(DAMAGED_INDEXES))
def test_damaged_index_reports_no_index(repo, damage):
    write_state(repo, index=DAMAGED_INDEXES[damage], meta=meta_text())
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS


DAMAGED_METAS = {
    "missing key": '{"version": 1, "repo_name": "x", "commit_hash": null, "created_at": 300, "file_count": 0,'
                   ' "index_size_bytes": 17}',
    "not json": "{",
    "deep nesting": '{"extra": ' + "[" * 100000,
    "not utf-8": b'{"repo_name": "\xff"}',
    "version beyond u32": meta_text(version=2**32),
}


@pytest.mark.parametrize("damage", sorted(DAMAGED_METAS))
def test_damaged_meta_reports_no_index(repo, damage):
    write_state(repo, index=EMPTY, meta=DAMAGED_METAS[damage])
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS


def test_meta_with_extra_keys_and_array_form_is_read(repo):
    write_state(repo, index=EMPTY, meta='[1, "x", null, 300, 0, 0, 17]')
    assert tarvelline.index_status(str(repo))["exists"] is True
    write_state(repo, index=EMPTY, meta='{"extra": [1, {"a": null}], ' + meta_text()[1:])
    assert tarvelline.index_status(str(repo))["exists"] is True


def test_missing_meta_or_index_reports_no_index(repo):
    state = write_state(repo, index=EMPTY, meta=meta_text())
    os.remove(state / "meta.json")
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS
    write_state(repo, meta=meta_text())
    os.remove(state / "index.bin")
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS


def test_odd_entries_and_paths_never_raise(repo, monkeypatch):
    monkeypatch.chdir(repo.parent)
    state = write_state(repo, meta=meta_text())
    (state / "index.bin").mkdir()
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS
    os.rmdir(state / "index.bin")
    os.mkfifo(state / "index.bin")  # a pipe without a writer must not hang the call
    assert tarvelline.index_status(str(repo)) == MISSING_STATUS
    assert tarvelline.index_status(str(repo) + "\0hidden") == MISSING_STATUS
    assert tarvelline.index_status("") == MISSING_STATUS


def test_arguments_are_checked(repo):
    with pytest.raises(TypeError):
        tarvelline.index_status()
    with pytest.raises(TypeError):
        tarvelline.index_status(repo)  # a path object is not a str
    assert tarvelline.index_status(path=str(repo)) == MISSING_STATUS


def test_extreme_meta_values_are_shown_as_stored(repo):
    write_state(repo, index=index_bytes(created_at=2**64 - 1), meta=meta_text(created_at=2**64 - 1, version=2**32 - 1))
    assert tarvelline.index_status(str(repo)) == {"exists": True, "file_count": 0, "symbol_count": 0,
                                                  "last_built": "584554051223-11-09T07:00:15Z",
                                                  "version": "v4294967295"}

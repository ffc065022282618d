"""A repository may commit its own .tarvelline with symbolic links in it: building the index never
writes through them, and nothing outside the repository is created or changed."""
import os

import pytest

import tarvelline
from tarvelline import TarvellineError


@pytest.fixture
def hostile(tmp_path):
    repo = tmp_path / "repo"
    (repo / "src").mkdir(parents=True)
    (repo / "src" / "app.py").write_text("def greet(name):\n    return name\n")
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "victim").write_text("keep me")
    return repo, outside


def outside_state(outside):
    return {p.name: p.read_bytes() for p in outside.iterdir()}


def test_links_planted_inside_the_state_directory_are_replaced_not_followed(hostile):
    repo, outside = hostile
    state = repo / ".tarvelline"
    state.mkdir()
    for name in ("index.bin.tmp", "graph.bin.tmp", "meta.json", "index.bin"):
        os.symlink(outside / "victim", state / name)
    os.symlink(outside / "made-by-gitignore", state / ".gitignore")   # dangling
    os.symlink(outside / "made-by-meta-tmp", state / "meta.json.tmp")  # dangling
    before = outside_state(outside)

    result = tarvelline.build_index(str(repo))
    assert result["exists"] is True and result["file_count"] == 1

    assert outside_state(outside) == before
    for name in ("index.bin", "graph.bin", "meta.json"):
        assert (state / name).is_file() and not (state / name).is_symlink()
    assert (state / ".gitignore").is_symlink()  # an existing entry is left as it is
    assert tarvelline.index_status(str(repo))["exists"] is True
    assert not [p.name for p in state.iterdir() if p.name.endswith(".tmp") and not p.is_symlink()]


def test_a_state_directory_that_is_a_link_is_refused(hostile):
    repo, outside = hostile
    os.symlink(outside, repo / ".tarvelline")
    with pytest.raises(TarvellineError, match=r"^IO error: Too many levels of symbolic links \(os error 40\)$"):
        tarvelline.build_index(str(repo), force=True)
    assert outside_state(outside) == {"victim": b"keep me"}
    assert tarvelline.index_status(str(repo))["exists"] is False

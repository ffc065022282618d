"""embed() against its manifest: reruns, diff_only, the manifest file and its safety; load and delete."""
import os
import pathlib

import pytest
from scan_fixtures import quiet_home, write_tree  # noqa: F401  (quiet_home is an autouse fixture)

MANIFEST = ".tarvelline-embed.bin"
FIRST_RUN_SUMMARY = ["total_chunks", "total_tokens"]
RERUN_SUMMARY = FIRST_RUN_SUMMARY + ["added", "modified", "removed", "unchanged", "has_changes"]

# Two classes with a method of one name each, and two plain functions, spaced
# so that with no context lines every chunk holds its own symbol only.
SHAPES = """class Alpha:
    def run(self):
        return "alpha"


class Beta:
    def run(self):
        return "beta"
"""
TOOLS = """def first(x):
    return x + 1


def second(y):
    return y * 2
"""


def embed(tv, root, **options):
    options.setdefault("context_lines", 0)
    options.setdefault("min_tokens", 0)
    options.setdefault("include_top_level", False)
    return tv.embed(str(root), **options)


@pytest.fixture
def repo(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, {"pkg/shapes.py": SHAPES, "pkg/tools.py": TOOLS})
    return root


def chunk_named(chunks, symbol, kind, line=None):
    found = [c for c in chunks if c["source"]["symbol"] == symbol and c["kind"] == kind
             and (line is None or c["source"]["lines"][0] <= line <= c["source"]["lines"][1])]
    assert len(found) == 1, (symbol, kind, [(c["source"]["symbol"], c["kind"], c["source"]["lines"]) for c in chunks])
    return found[0]


def test_first_run_writes_the_default_manifest(tv, repo):
    result = embed(tv, repo, diff_only=True)  # nothing to compare with: like diff_only=False
    assert list(result) == ["version", "settings", "chunks", "summary"]
    assert result["version"] == 2
    assert list(result["summary"]) == FIRST_RUN_SUMMARY
    assert result["summary"]["total_chunks"] == len(result["chunks"]) > 0

    manifest = tv.load_embed_manifest(str(repo / MANIFEST))
    assert list(manifest) == ["version", "repo_path", "chunk_count", "updated_at", "checksum", "settings"]
    assert manifest["version"] == 2
    assert manifest["repo_path"] == str(repo)
    assert manifest["chunk_count"] == len(result["chunks"])  # one entry per chunk, same-named methods included
    assert len(manifest["checksum"]) == 64
    assert manifest["settings"] == {"max_tokens": 1000, "min_tokens": 0, "context_lines": 0}


def test_rerun_on_an_unchanged_repository(tv, repo):
    first = embed(tv, repo)
    again = embed(tv, repo)
    assert list(again["summary"]) == RERUN_SUMMARY
    assert again["summary"] | {"total_tokens": 0} == {
        "total_chunks": len(first["chunks"]), "total_tokens": 0, "added": 0, "modified": 0, "removed": 0,
        "unchanged": len(first["chunks"]), "has_changes": False}
    assert again["chunks"] == first["chunks"]

    only = embed(tv, repo, diff_only=True)
    assert list(only) == ["version", "settings", "diff", "chunks", "summary"]
    assert only["diff"] == {"added": [], "modified": [], "removed": [], "unchanged_count": len(first["chunks"])}
    assert only["chunks"] == []


def test_reruns_report_added_modified_and_removed(tv, repo):
    old_first = chunk_named(embed(tv, repo)["chunks"], "first", "function")
    (repo / "pkg/tools.py").write_text(TOOLS.replace("x + 1", "x + 10"))
    (repo / "pkg/extra.py").write_text("def third(z):\n    return z\n")
    (repo / "pkg/shapes.py").unlink()

    result = embed(tv, repo, diff_only=True)
    diff = result["diff"]
    assert [c["source"]["symbol"] for c in diff["added"]] == ["third"]
    assert [c["source"]["symbol"] for c in diff["modified"]] == ["first"]
    modified = diff["modified"][0]
    assert list(modified)[-1] == "old_id"
    assert modified["old_id"] == old_first["id"] != modified["id"]
    removed_keys = [r["location_key"] for r in diff["removed"]]
    assert removed_keys == sorted(removed_keys)
    assert all(key.startswith("pkg/shapes.py::") for key in removed_keys)
    assert all(list(r) == ["id", "location_key"] and r["id"].startswith("ec_") for r in diff["removed"])
    assert "pkg/shapes.py::Alpha::class" in removed_keys
    summary = result["summary"]
    assert (summary["added"], summary["modified"], summary["removed"]) == (1, 1, len(removed_keys))
    assert summary["unchanged"] == diff["unchanged_count"] == summary["total_chunks"] - 2
    assert summary["has_changes"] is True


@pytest.mark.parametrize("edited", ["alpha", "beta"])
def test_same_named_methods_in_one_file_are_tracked_each(tv, repo, edited):
    first = embed(tv, repo)["chunks"]
    (repo / "pkg/shapes.py").write_text(SHAPES.replace(f'return "{edited}"', f'return "{edited}!"'))
    diff = embed(tv, repo, diff_only=True)["diff"]

    line = 2 if edited == "alpha" else 7
    old = chunk_named(first, "run", "method", line)
    changed = [c for c in diff["modified"] if c["kind"] == "method"]
    assert [(c["source"]["symbol"], c["source"]["lines"], c["old_id"]) for c in changed] == [
        ("run", old["source"]["lines"], old["id"])]
    assert diff["added"] == [] and diff["removed"] == []


def test_a_damaged_manifest_stops_embed_and_stays_as_it_was(tv, repo):
    embed(tv, repo)
    path = repo / MANIFEST
    good = path.read_bytes()
    flipped = good[:-1] + (b"0" if good[-1:] != b"0" else b"1")
    cases = [
        (flipped, "Manifest corrupted or tampered\n  Path: " + str(path) + "\n  Expected checksum: "),
        (good + b"x", "Deserialization error: Slice had bytes remaining after deserialization\n"),
        (b"\x03" + good[1:], "Manifest version 3 is newer than supported version 2\n"),
        (b"", "Deserialization error: "),
    ]
    for data, prefix in cases:
        path.write_bytes(data)
        with pytest.raises(tv.TarvellineError) as raised:
            embed(tv, repo)
        assert raised.value.args[0].startswith(prefix)
        assert path.read_bytes() == data
        with pytest.raises(tv.TarvellineError) as loaded:
            tv.load_embed_manifest(str(path))
        assert loaded.value.args == raised.value.args


def test_a_manifest_keeps_its_stored_settings_and_version(tv, repo):
    embed(tv, repo, max_tokens=500)
    embed(tv, repo)
    assert tv.load_embed_manifest(str(repo / MANIFEST))["settings"]["max_tokens"] == 500

    # A version 1 file without a checksum is taken as it is and keeps its version.
    path = repo / MANIFEST
    data = path.read_bytes()
    assert data[-66:-64] == b"\x01\x40"
    path.write_bytes(b"\x01" + data[1:-66] + b"\x00")
    assert embed(tv, repo)["version"] == 2
    assert tv.load_embed_manifest(str(path))["version"] == 1


def test_a_stored_commit_hash_is_shown_and_kept(tv, repo):
    embed(tv, repo)
    path = repo / MANIFEST
    data = path.read_bytes()
    at = 2 + data[1]  # after the version and repo_path (a path shorter than 251 bytes)
    assert data[at] == 0
    path.write_bytes(data[:at] + b"\x01\x03abc" + data[at + 1:])  # not covered by the checksum

    manifest = tv.load_embed_manifest(str(path))
    assert list(manifest) == ["version", "repo_path", "chunk_count", "commit_hash", "updated_at", "checksum", "settings"]
    assert manifest["commit_hash"] == "abc"
    embed(tv, repo)
    assert tv.load_embed_manifest(str(path))["commit_hash"] == "abc"


def test_manifest_path_is_created_where_asked(tv, repo, tmp_path, monkeypatch):
    nested = tmp_path / "state" / "deep" / "m.bin"
    embed(tv, repo, manifest_path=str(nested))
    assert nested.is_file()
    assert not (repo / MANIFEST).exists()

    monkeypatch.chdir(tmp_path)
    embed(tv, repo, manifest_path="relative.bin")
    assert (tmp_path / "relative.bin").is_file()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["home", "relative.bin", "repo", "state"]


def test_a_planted_link_at_the_manifest_path_is_never_written_through(tv, repo, tmp_path):
    victim = tmp_path / "victim.bin"
    embed(tv, repo, manifest_path=str(victim))  # a valid manifest elsewhere
    before = victim.read_bytes()
    link = repo / MANIFEST
    link.symlink_to(victim)
    embed(tv, repo)
    assert victim.read_bytes() == before
    assert link.is_file() and not link.is_symlink()

    link.unlink()
    link.symlink_to(tmp_path / "created-by-embed")
    embed(tv, repo)
    assert not (tmp_path / "created-by-embed").exists()
    assert link.is_file() and not link.is_symlink()


def test_load_embed_manifest_answers(tv, tmp_path):
    assert tv.load_embed_manifest(str(tmp_path / "absent.bin")) is None
    assert tv.load_embed_manifest(str(tmp_path / "a\0b")) is None
    (tmp_path / "empty.bin").write_bytes(b"")
    with pytest.raises(tv.TarvellineError) as empty:
        tv.load_embed_manifest(str(tmp_path / "empty.bin"))
    assert empty.value.args[0].startswith("Deserialization error: ")
    with pytest.raises(tv.TarvellineError) as directory:
        tv.load_embed_manifest(str(tmp_path))
    assert directory.value.args[0].startswith(f"I/O error: {tmp_path}\n  ")


def test_delete_embed_manifest_answers(tv, repo, tmp_path):
    embed(tv, repo)
    path = str(repo / MANIFEST)
    assert tv.delete_embed_manifest(path) is True
    assert tv.delete_embed_manifest(path) is False
    assert tv.delete_embed_manifest(path + "\0x") is False

    # A link is removed itself, never its target.
    target = tmp_path / "target.bin"
    target.write_bytes(b"keep")
    link = tmp_path / "link.bin"
    link.symlink_to(target)
    assert tv.delete_embed_manifest(str(link)) is True
    assert not os.path.lexists(link) and target.read_bytes() == b"keep"

    with pytest.raises(tv.TarvellineError) as directory:
        tv.delete_embed_manifest(str(repo / "pkg"))
    assert directory.value.args[0].startswith("Failed to delete manifest: Is a directory")
    assert (repo / "pkg" / "tools.py").is_file()

"""Stored files planted by a repository (a committed .tarvelline, a manifest) cost memory in
proportion to their size when loaded: zeros compress well, so a huge count must not allocate more
records than the bytes behind it hold, a file of minimal records costs at most 32 bytes of memory
for each byte (a std::string for each one-byte empty text, the most any record takes), and a
manifest larger than any manifest can be is refused before it is read. Peak memory is measured in
a child process."""
import json
import subprocess
import sys

import pytest

MIB = 1 << 20
# Decoded bytes for each stored byte at most, and what the interpreter itself may add to a call.
MEMORY_PER_STORED_BYTE = 32
CALL_SLACK = 64 * MIB


def peak_growth(package_root, call):
    """Runs `call` (Python source using `tv` and printing nothing) in a fresh interpreter and
    returns how much its peak resident memory grew, in bytes, and the call's outcome."""
    # The peak is the process's VmHWM, which starts afresh at exec (ru_maxrss would carry the
    # forked parent's peak over).
    script = f"""
import json, sys
sys.path.insert(0, {str(package_root)!r})
import tarvelline as tv
def peak():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))
before = peak()
try:
    {call}
    outcome = "ok"
except (tv.TarvellineError, OSError) as error:
    outcome = str(error)
print(json.dumps([peak() - before, outcome]))
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def uint(value):
    if value <= 250:
        return bytes([value])
    for marker, width in ((251, 2), (252, 4), (253, 8)):
        if value < 1 << (8 * width):
            return bytes([marker]) + value.to_bytes(width, "little")
    raise ValueError(value)


def planted_index(tmp_path, body):
    repo = tmp_path / "repo"
    (repo / ".tarvelline").mkdir(parents=True)
    (repo / "a.py").write_text("def f():\n    return 1\n")
    # version 1, repository x, no commit, time 0, then `body`
    (repo / ".tarvelline" / "index.bin").write_bytes(b"\x01\x01x\x00\x00" + body)
    return repo


PLANTED_BODIES = {
    # No files, then as many empty symbols (12 zero bytes each) as 16 MiB holds.
    "minimal symbols": lambda: b"\x00" + uint((16 * MIB) // 12) + bytes(16 * MIB),
    # A huge count of files in front of 16 MiB of zeros.
    "huge count": lambda: uint(1 << 40) + bytes(16 * MIB),
    # One file with one import whose items are 4 MiB of empty texts, one byte each.
    "empty items": lambda: b"\x01\x00\x01a\x01" + bytes(32) + b"\x00\x00\x01\x00\x00"
    + uint(4 * MIB) + bytes(4 * MIB) + bytes(5) + b"\x00\x00\x00",
}


@pytest.mark.parametrize("name", PLANTED_BODIES)
def test_a_planted_index_costs_memory_in_proportion_to_its_size(package_root, tmp_path, name):
    body = PLANTED_BODIES[name]()
    repo = planted_index(tmp_path, body)
    stored = len(body) + 5
    for call in (f"tv.index_status({str(repo)!r})", f"tv.find_symbol({str(repo)!r}, 'f')"):
        growth, outcome = peak_growth(package_root, call)
        assert growth < MEMORY_PER_STORED_BYTE * stored + CALL_SLACK, (name, call, growth // MIB)
        assert outcome == "ok" or "Serialization error" in outcome, outcome


def test_a_manifest_of_minimal_entries_costs_memory_in_proportion_to_its_size(package_root, tmp_path):
    # A new manifest's header (version 2, the default settings), then a million entries with
    # distinct seven-digit keys and empty ids and hashes: 13 bytes stored, a tree node decoded.
    settings = b"\xfb\xe8\x03\x32\x64\x05\x01\x01\x06claude\x01\x01\x00\x01\x00\x00\x00\x00\x02"
    count = 1_000_000
    entries = b"".join(b"\x07%07d\x00\x00\x00\x00\x00" % i for i in range(count))
    manifest = tmp_path / "m.bin"
    manifest.write_bytes(b"\x02\x01r\x00\x00" + settings + uint(count) + entries + b"\x00")
    stored = manifest.stat().st_size

    growth, outcome = peak_growth(
        package_root, f"assert tv.load_embed_manifest({str(manifest)!r})['chunk_count'] == {count}"
    )
    assert growth < MEMORY_PER_STORED_BYTE * stored + CALL_SLACK, growth // MIB
    assert outcome == "ok", outcome


def test_a_manifest_larger_than_any_manifest_is_refused_before_it_is_read(package_root, tmp_path):
    repo = tmp_path / "repo"
    repo.mkdir()
    (repo / "a.py").write_text("def f():\n    return 1\n")
    manifest = tmp_path / "m.bin"
    with open(manifest, "wb") as sparse:
        sparse.truncate(3 << 30)  # 3 GiB, none of it written
    for call in (
        f"tv.load_embed_manifest({str(manifest)!r})",
        f"tv.embed({str(repo)!r}, manifest_path={str(manifest)!r})",
    ):
        growth, outcome = peak_growth(package_root, call)
        assert growth < 64 * MIB, (call, growth // MIB)
        assert outcome.startswith("Deserialization error: the size limit has been reached\n"), outcome
    assert manifest.stat().st_size == 3 << 30 and manifest.stat().st_blocks == 0

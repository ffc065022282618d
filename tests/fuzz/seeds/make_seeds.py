"""Writes the seed inputs of the fuzz targets into seeds/<target>/ beside this file.

The seeds are the cases of the codec and damaged-file tables: every integer form and marker, a
list of 300, the empty index and graph, a full index, and each kind of damage; for meta.json,
the written form, the array form, extra keys, missing keys and deep nesting; for the embedding
manifest, written manifests with and without entries, checksum and patterns, and each check that
refuses one (their checksums come from b3sum); for the file cache, entries with and without
calls and words, a stale identity, layout or magic, a planted count and a cut-short file. Run it
again after changing a table; the files it writes are committed."""
import pathlib
import struct
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "python"))

from index_fixtures import index_bytes, meta_text, text, two_file_index, uint  # noqa: E402

INDEX, GRAPH = b"\x00", b"\x01"  # the first byte picks the record


def graph_bytes(edges=(), file_ranks=(), symbol_ranks=()):
    lists = [uint(len(edges)) + b"".join(uint(a) + uint(b) for a, b in edges)] * 6
    ranks = [uint(len(r)) + b"".join(struct.pack("<f", x) for x in r) for r in (file_ranks, symbol_ranks)]
    return b"".join(lists) + b"".join(ranks)


def index_codec_seeds():
    empty = index_bytes()
    seeds = {
        "empty_index": INDEX + empty,
        "empty_graph": GRAPH + bytes(8),
        "two_files": INDEX + two_file_index(),
        "commit": INDEX + index_bytes(commit="0123456789abcdef", created_at=2**64 - 1),
        "graph": GRAPH + graph_bytes([(0, 1), (65535, 65536), (2**32 - 1, 250)], [0.5, 1.0], [0.25]),
        "list_of_300": GRAPH + uint(300) + b"\x00\x00" * 300 + bytes(7),
        "non_shortest": INDEX + b"\xfb\x01\x00" + text("x") + b"\x00\xfd" + struct.pack("<Q", 7) + b"\x00\x00",
        "trailing": INDEX + empty + b"after",
        "another_version": INDEX + b"\x02" + empty[1:],
        "empty_file": INDEX,
        "cut_text": INDEX + b"\x01\x05ab",
        "cut_number": INDEX + b"\x01\x01x\x00\xfc\x2c",
        "cut_list": INDEX + b"\x01\x01x\x00\x00\x02",
        "language_22": INDEX + b"\x01\x01x\x00\x00\x01\x00\x01a\x16",
        "option_tag_2": INDEX + b"\x01\x01x\x02",
        "invalid_utf8": INDEX + b"\x01\x02a\xff",
        "huge_length": INDEX + b"\x01\xfc\xff\xff\xff\x7fab",
        "marker_254": INDEX + b"\x01\x01x\x00\xfe",
        "marker_255": INDEX + b"\x01\x01x\x00\xff",
        "u32_overflow": INDEX + b"\xfd" + struct.pack("<Q", 2**32),
    }
    for value in (0, 250, 251, 65535, 65536, 2**32 - 1, 2**32, 2**64 - 1):
        seeds[f"created_at_{value}"] = INDEX + index_bytes(created_at=value)
    return seeds


def meta_json_seeds():
    written = meta_text().encode()
    return {
        "written": written,
        "array": b'[1, "x", null, 300, 0, 0, 17]',
        "extra_key": b'{"extra": [1, 2.5e3, "s", true, false, null, {}], ' + written[1:],
        "missing_key": b'{"version": 1, "repo_name": "x", "commit_hash": null, "created_at": 300}',
        "duplicate_key": b'{"version": 1, ' + written[1:],
        "escapes": b'[1, "a\\"b\\\\c\\u0001\\ud83d\\ude00", "c", 300, 0, 0, 17]',
        "deep": b'{"extra": ' + b"[" * 200 + b"]" * 200 + b"}",
        "not_utf8": b'{"repo_name": "\xff"}',
    }


def json_string(raw):
    out = b'"'
    for byte in raw:
        if byte in b'"\\':
            out += b"\\" + bytes([byte])
        elif byte in (8, 9, 10, 12, 13):
            out += b"\\" + b"btn_fr"[byte - 8:byte - 7]
        elif byte < 0x20:
            out += b"\\u%04x" % byte
        else:
            out += bytes([byte])
    return out + b'"'


def manifest_bytes(entries=(), version=2, with_checksum=True, include=(), max_tokens=1000, commit=None):
    """An embedding manifest: the run's default settings, `entries` as (key, id, hash, tokens, start, end)."""
    entries = sorted(entries, key=lambda e: e[0].encode())
    numbers = [("max_tokens", max_tokens), ("min_tokens", 50), ("overlap_tokens", 100), ("context_lines", 5)]
    settings = b"".join(uint(v) for _, v in numbers) + b"\x01\x01" + text("claude") + uint(1) + b"\x01\x00\x01"
    settings += uint(len(include)) + b"".join(text(p) for p in include) + b"\x00" + b"\x00\x00" + uint(2)
    body = uint(version) + text("/repo") + (b"\x00" if commit is None else b"\x01" + text(commit)) + b"\x01" + uint(300)
    body += settings + uint(len(entries))
    for key, chunk_id, full_hash, tokens, start, end in entries:
        body += text(key) + text(chunk_id) + text(full_hash) + uint(tokens) + uint(start) + uint(end)
    if not with_checksum:
        return body + b"\x00"
    patterns = b"[" + b",".join(json_string(p.encode()) for p in include) + b"]"
    fields = [b'"max_tokens":%d' % max_tokens, b'"min_tokens":50', b'"overlap_tokens":100', b'"context_lines":5',
              b'"include_imports":true', b'"include_top_level":true', b'"token_model":"claude"',
              b'"algorithm_version":1', b'"scan_secrets":true', b'"fail_on_secrets":false', b'"redact_secrets":true',
              b'"include_patterns":' + patterns, b'"exclude_patterns":[]', b'"include_tests":false',
              b'"enable_hierarchy":false', b'"hierarchy_min_children":2']
    hashed = struct.pack("<I", version) + b"{" + b",".join(fields) + b"}"
    for key, chunk_id, full_hash, tokens, start, end in entries:
        hashed += key.encode() + chunk_id.encode() + full_hash.encode() + struct.pack("<III", tokens, start, end)
    digest = subprocess.run(["b3sum", "--no-names"], input=hashed, capture_output=True, check=True).stdout[:64]
    return body + b"\x01" + text(digest)


def embed_manifest_seeds():
    entries = [("src/a.py::f::function", "ec_" + "1" * 32, "1" * 64, 300, 1, 70000),
               ("src/a.py::f::function_part", "ec_" + "2" * 32, "2" * 64, 12, 3, 4),
               ("B.py::<top_level>::top_level", "ec_" + "3" * 32, "3" * 64, 0, 1, 1),
               ("src/a.py::run::method#1", "ec_" + "4" * 32, "4" * 64, 65536, 250, 251)]
    written = manifest_bytes(entries)
    return {
        "empty": manifest_bytes(),
        "entries": written,
        "patterns": manifest_bytes(entries[:1], include=["src/**", 'a"b\\c\td\x01'], commit="c0ffee"),
        "no_checksum": manifest_bytes(entries, version=1, with_checksum=False),
        "version_0": manifest_bytes(version=0),
        "version_3": manifest_bytes(entries, version=3),
        "bad_settings": manifest_bytes(max_tokens=100001),
        "edited_digit": written[:-1] + (b"0" if written[-1:] != b"0" else b"1"),
        "trailing": written + b"\x00",
        "cut": written[:-1],
        "empty_file": b"",
    }


def file_cache_bytes(entries=(), identity="fuzz-identity", layout=4, magic=b"TVFCACHE", stamp=bytes(64)):
    """A file cache, its graph stamp (two 32-byte digests) after the identity: entries of
    (language, calls [(caller, [callee...])], words, uses [(symbol, word)],
    qualifiers [(symbol, [name...], modules)])."""
    out = magic + uint(layout) + text(identity) + stamp + uint(len(entries))
    for n, (language, calls, words, uses, qualifiers) in enumerate(entries):
        out += bytes([n]) * 32 + uint(language) + bytes([0xd0 + n]) * 32
        out += uint(len(calls)) + b"".join(uint(c) + uint(len(names)) + b"".join(text(name) + uint(1) + uint(0) for name in names)
                                           for c, names in calls)
        out += uint(len(words)) + b"".join(map(text, words))
        out += uint(len(uses)) + b"".join(uint(a) + uint(b) for a, b in uses)
        out += uint(len(qualifiers)) + b"".join(uint(s) + uint(len(names)) + b"".join(map(text, names))
                                                + uint(modules) for s, names, modules in qualifiers)
    return out


def file_cache_seeds():
    python_file = (1, [(0, ["print", "helper"]), (2, ["len"])], ["helper", "Widget"], [(0, 0), (2, 1)], [])
    rust_file = (0, [(0, ["coop::budget", "Self::new"])], ["x"], [(0, 0)], [(0, ["Budget", "coop"], 1)])
    full = file_cache_bytes([python_file, rust_file])
    return {
        "empty": file_cache_bytes(),
        "two_entries": full,
        "cut_short": full[:-7],
        "other_identity": file_cache_bytes([python_file], identity="another build"),
        "other_layout": file_cache_bytes([python_file], layout=1),
        "wrong_magic": file_cache_bytes([python_file], magic=b"TVFCACHX"),
        "huge_count": file_cache_bytes()[:-1] + b"\xfc\xff\xff\xff\x7f",
        "language_out_of_range": file_cache_bytes([(250, [], [], [], [])]),
    }


def main():
    for target, seeds in (("index_codec", index_codec_seeds()), ("meta_json", meta_json_seeds()),
                          ("embed_manifest", embed_manifest_seeds()), ("file_cache", file_cache_seeds())):
        folder = HERE / target
        folder.mkdir(exist_ok=True)
        for name, content in seeds.items():
            (folder / name).write_bytes(content)


if __name__ == "__main__":
    main()

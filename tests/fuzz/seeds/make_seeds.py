"""Writes the seed inputs of the fuzz targets into seeds/<target>/ beside this file.

The seeds are the cases of the codec and damaged-file tables: every integer form and marker, a
list of 300, the empty index and graph, a full index, and each kind of damage; for meta.json,
the written form, the array form, extra keys, missing keys and deep nesting. Run it again after
changing a table; the files it writes are committed."""
import pathlib
import struct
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


def main():
    for target, seeds in (("index_codec", index_codec_seeds()), ("meta_json", meta_json_seeds())):
        folder = HERE / target
        folder.mkdir(exist_ok=True)
        for name, content in seeds.items():
            (folder / name).write_bytes(content)


if __name__ == "__main__":
    main()

"""Hashes of what a forced index build of one tree produces, for comparing two builds of the package.

    PYTHONPATH=<build>/python python3 bench/index_outputs.py TREE [--list FILE] [--formats xml,json]

Prints one JSON object: file name -> short SHA-256 of index.bin (its creation time zeroed), graph.bin and
meta.json (creation time and size left out), of pack output in the chosen formats, and of query results
(call graph, callers, callees, references, call sites, transitive callers, impact) for a sample of names
and files spread over the whole index. With --list, also writes the indexed files' absolute paths, one a
line, in index order (what ctags is given in bench/index_vs_ctags.sh); with --list-only, nothing else.
"""
import argparse
import hashlib
import json
import os
import sys

import tarvelline as t


def digest(value):
    if not isinstance(value, (str, bytes)):
        value = json.dumps(value, sort_keys=True, default=str)
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogatepass")
    return hashlib.sha256(value).hexdigest()[:16]


class Decoder:
    """Reads the compact encoding of the index files (see engine/src/codec/writer.hpp)."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def uint(self):
        first = self.data[self.at]
        self.at += 1
        width = {251: 2, 252: 4, 253: 8}.get(first)
        if width is None:
            return first
        value = int.from_bytes(self.data[self.at:self.at + width], "little")
        self.at += width
        return value

    def text(self):
        n = self.uint()
        value = self.data[self.at:self.at + n].decode("utf-8")
        self.at += n
        return value

    def skip(self, n):
        self.at += n


def index_header_and_paths(data):
    """(start, end) of the created_at field, and the file paths in order."""
    d = Decoder(data)
    d.uint()  # version
    d.text()  # repo name
    if d.data[d.at]:
        d.skip(1)
        d.text()
    else:
        d.skip(1)
    created = d.at
    d.uint()
    created_end = d.at
    paths = []
    for _ in range(d.uint()):
        d.uint()
        paths.append(d.text())
        d.uint()
        d.skip(32)
        d.uint()
        d.uint()
        for _ in range(d.uint()):
            d.text()
            if d.data[d.at]:
                d.skip(1)
                d.uint()
            else:
                d.skip(1)
            for _ in range(d.uint()):
                d.text()
            for _ in range(4):
                d.uint()
            d.skip(1)
        d.uint()
        d.uint()
    return (created, created_end), paths


def spread(items, count):
    items = sorted(items)
    if len(items) <= count:
        return items
    step = len(items) / count
    return [items[int(i * step)] for i in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("--list")
    parser.add_argument("--formats", default="xml,markdown,json")
    parser.add_argument("--names", type=int, default=60, help="symbol names sampled for the queries")
    parser.add_argument("--list-only", action="store_true", help="build and write the list, hash nothing")
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    out = {}

    t.build_index(tree, force=True)
    state = os.path.join(tree, ".tarvelline")
    with open(os.path.join(state, "index.bin"), "rb") as f:
        index = f.read()
    (start, end), paths = index_header_and_paths(index)
    out["index.bin"] = digest(index[:start] + bytes(end - start) + index[end:])
    with open(os.path.join(state, "graph.bin"), "rb") as f:
        out["graph.bin"] = digest(f.read())
    with open(os.path.join(state, "meta.json")) as f:
        meta = json.load(f)
    out["meta.json"] = digest({k: v for k, v in meta.items() if k not in ("created_at", "index_size_bytes")})
    if args.list:
        with open(args.list, "w") as f:
            for path in paths:
                f.write(os.path.join(tree, path) + "\n")
        if args.list_only:
            return

    graph = t.get_call_graph(tree, max_nodes=10**9, max_edges=10**9)
    out["call_graph"] = digest(graph)
    names = spread({n["name"] for n in graph["nodes"]}, args.names)
    for query in ("find_symbol", "get_callers", "get_callees", "get_references", "get_call_sites_with_context"):
        out[query] = digest([getattr(t, query)(tree, name) for name in names])
    out["get_transitive_callers"] = digest([t.get_transitive_callers(tree, name) for name in names[::4]])
    files = spread(paths, 20)
    out["analyze_impact"] = digest([t.analyze_impact(tree, [f]) for f in files])

    for fmt in filter(None, args.formats.split(",")):
        out["pack_" + fmt] = digest(t.pack(tree, format=fmt))
    json.dump(out, sys.stdout, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()

"""Reading a built state directory back, for the build_index tests.

An independent decoder of the compact format: unsigned integers in one byte up to 250, else a
251/252/253 marker and 2/4/8 little-endian bytes; texts and lists prefixed by their length;
optional values by a 0/1 tag; enumerations by their position."""
import struct

BUILD_KEYS = ["exists", "file_count", "symbol_count", "last_built", "version", "files_updated", "incremental"]
KINDS = ["function", "method", "class", "struct", "interface", "trait", "enum", "constant", "variable", "module",
         "import", "export", "type_alias", "macro"]
LANGUAGES = ["rust", "python", "javascript", "typescript", "go", "java", "c", "cpp", "csharp", "ruby", "bash", "php",
             "kotlin", "swift", "scala", "haskell", "elixir", "clojure", "ocaml", "lua", "r", "unknown"]


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        chunk = self.data[self.pos:self.pos + n]
        assert len(chunk) == n, "file ends early"
        self.pos += n
        return chunk

    def uint(self):
        first = self.take(1)[0]
        if first <= 250:
            return first
        size = {251: 2, 252: 4, 253: 8}[first]
        return int.from_bytes(self.take(size), "little")

    def text(self):
        return self.take(self.uint()).decode()

    def optional(self, read):
        return read() if self.take(1)[0] else None

    def list(self, read):
        return [read() for _ in range(self.uint())]

    def span(self):
        return (self.uint(), self.uint(), self.uint(), self.uint())

    def pair(self):
        return (self.uint(), self.uint())

    def f32(self):
        return struct.unpack("<f", self.take(4))[0]


def _import(r):
    return {"source": r.text(), "resolved_file": r.optional(r.uint), "items": r.list(r.text), "span": r.span(),
            "is_external": bool(r.take(1)[0])}


def _file(r):
    return {"id": r.uint(), "path": r.text(), "language": LANGUAGES[r.uint()], "content_hash": r.take(32),
            "symbols_start": r.uint(), "symbols_end": r.uint(), "imports": r.list(lambda: _import(r)),
            "lines": r.uint(), "tokens": r.uint()}


def _symbol(r):
    return {"id": r.uint(), "name": r.text(), "kind": KINDS[r.uint()], "file_id": r.uint(), "span": r.span(),
            "signature": r.optional(r.text), "parent": r.optional(r.uint), "visibility": r.uint(),
            "docstring": r.optional(r.text)}


def read_index(repo):
    r = Reader((repo / ".tarvelline" / "index.bin").read_bytes())
    index = {"version": r.uint(), "repo_name": r.text(), "commit_hash": r.optional(r.text), "created_at": r.uint()}
    index["files"] = r.list(lambda: _file(r))
    index["symbols"] = r.list(lambda: _symbol(r))
    assert r.pos == len(r.data)
    return index


GRAPH_LISTS = ["file_imports", "symbol_references", "file_imported_by", "symbol_referenced_by", "symbol_calls",
               "symbol_called_by"]


def read_graph(repo):
    r = Reader((repo / ".tarvelline" / "graph.bin").read_bytes())
    graph = {name: r.list(r.pair) for name in GRAPH_LISTS}
    graph["file_pagerank"] = r.list(r.f32)
    graph["symbol_pagerank"] = r.list(r.f32)
    assert r.pos == len(r.data)
    return graph


def symbol_id(index, path, name, kind="function"):
    """The id of the symbol `name` of `kind` in the file at `path`."""
    file_id = next(f["id"] for f in index["files"] if f["path"] == path)
    return next(s["id"] for s in index["symbols"] if s["file_id"] == file_id and s["name"] == name
                and s["kind"] == kind)


def write_files(root, files):
    for path, content in files.items():
        target = root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content.encode() if isinstance(content, str) else content)

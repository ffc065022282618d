"""Index state directories written byte by byte, for the index tests.

The encoder here is an independent reading of the compact format: unsigned integers in their
shortest form (one byte up to 250, else 251/252/253 and 2/4/8 little-endian bytes), texts and
lists prefixed by their length, optional values by a 0/1 tag."""
import json
import struct

STATUS_KEYS = ["exists", "file_count", "symbol_count", "last_built", "version"]
MISSING_STATUS = {"exists": False, "file_count": 0, "symbol_count": 0, "last_built": None, "version": None}


def uint(value):
    if value <= 250:
        return bytes([value])
    if value <= 0xFFFF:
        return b"\xfb" + struct.pack("<H", value)
    if value <= 0xFFFFFFFF:
        return b"\xfc" + struct.pack("<I", value)
    return b"\xfd" + struct.pack("<Q", value)


def text(value):
    raw = value.encode() if isinstance(value, str) else value
    return uint(len(raw)) + raw


def optional(encoded):
    return b"\x00" if encoded is None else b"\x01" + encoded


def span(line):
    return uint(line) + uint(0) + uint(line) + uint(0)


def index_file(file_id, path, language, symbols_start, symbols_end, lines=1, tokens=1):
    return (uint(file_id) + text(path) + uint(language) + bytes(32) + uint(symbols_start) + uint(symbols_end)
            + uint(0) + uint(lines) + uint(tokens))


def index_symbol(symbol_id, name, file_id, line, kind=0, visibility=0):
    return (uint(symbol_id) + text(name) + uint(kind) + uint(file_id) + span(line) + optional(None)
            + optional(None) + uint(visibility) + optional(None))


def index_bytes(repo_name="x", created_at=300, files=(), symbols=(), version=1, commit=None):
    return (uint(version) + text(repo_name) + optional(None if commit is None else text(commit)) + uint(created_at)
            + uint(len(files)) + b"".join(files) + uint(len(symbols)) + b"".join(symbols))


def two_file_index():
    """Two python files; the first defines two symbols, the second one."""
    files = [index_file(0, "a.py", 1, 0, 2), index_file(1, "b.py", 1, 2, 3)]
    symbols = [index_symbol(0, "f", 0, 1), index_symbol(1, "g", 0, 2), index_symbol(2, "h", 1, 1)]
    return index_bytes(files=files, symbols=symbols)


def meta_text(created_at=300, file_count=0, symbol_count=0, index_size_bytes=17, version=1, repo_name="x"):
    return json.dumps({"version": version, "repo_name": repo_name, "commit_hash": None, "created_at": created_at,
                       "file_count": file_count, "symbol_count": symbol_count,
                       "index_size_bytes": index_size_bytes}, indent=2)


def write_state(repo, index=None, meta=None, graph=b"\x00" * 8):
    """Writes the given files into repo/.tarvelline (None leaves a file out)."""
    state = repo / ".tarvelline"
    state.mkdir(parents=True, exist_ok=True)
    for name, content in (("index.bin", index), ("meta.json", meta), ("graph.bin", graph)):
        if content is not None:
            (state / name).write_bytes(content.encode() if isinstance(content, str) else content)
    return state

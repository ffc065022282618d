"""Hand-made symbol indexes for the query tests.

Writes index.bin and graph.bin in the stored compact encoding, so a test can
state exactly which symbols, spans, file paths and edges an index holds,
including what only a crafted index can hold (ids past the end of a list,
paths leading out of the repository).
"""
import os

from index_fixtures import text as _text, uint as _uint

KINDS = ["function", "method", "class", "struct", "interface", "trait", "enum", "constant", "variable",
         "module", "import", "export", "type_alias", "macro"]
VISIBILITIES = ["public", "private", "protected", "internal"]


def _optional(value, encode):
    return b"\x00" if value is None else b"\x01" + encode(value)


def _span(first, last):
    return _uint(first) + _uint(0) + _uint(last) + _uint(0)


def _pairs(pairs):
    return _uint(len(pairs)) + b"".join(_uint(a) + _uint(b) for a, b in pairs)


def sym(name, kind="function", file_id=0, line=1, end_line=None, signature=None, visibility="public"):
    """One symbol record of a hand-made index."""
    return {"name": name, "kind": kind, "file_id": file_id, "line": line,
            "end_line": line if end_line is None else end_line, "signature": signature,
            "visibility": visibility}


def _import(source, items, line):
    return (_text(source) + b"\x00" + _uint(len(items)) + b"".join(_text(i) for i in items) + _span(line, line)
            + b"\x00")


def write_index(root, files, symbols, calls=(), references=(), called_by=None, referenced_by=None, version=1,
                languages=None, imports=None, ranges=None):
    """Writes <root>/.tarvelline/index.bin and graph.bin.

    `files` is a list of paths; each file's symbol range covers the symbols that
    name it, which must therefore be grouped by file (symbols of a file id past
    the list are placed after the last file's range). `calls` and `references`
    are (source, target) symbol id pairs; their mirrors are derived in the same
    order unless given. Optional, per file id: `languages` (IndexLanguage
    positions; Python by default), `imports` (lists of (source, items, line))
    and `ranges` ((start, end) symbol ranges written in place of the derived
    ones).
    """
    state = os.path.join(root, ".tarvelline")
    os.makedirs(state, exist_ok=True)
    out = [_uint(version), _text("fixture"), b"\x00", _uint(300), _uint(len(files))]
    for file_id, path in enumerate(files):
        ids = [i for i, s in enumerate(symbols) if s["file_id"] == file_id]
        start = ids[0] if ids else 0
        end = ids[-1] + 1 if ids else 0
        if ranges and file_id in ranges:
            start, end = ranges[file_id]
        language = (languages or {}).get(file_id, 1)
        records = (imports or {}).get(file_id, [])
        out += [_uint(file_id), _text(path), _uint(language), bytes(32), _uint(start), _uint(end),
                _uint(len(records))] + [_import(*r) for r in records] + [_uint(0), _uint(0)]
    out.append(_uint(len(symbols)))
    for symbol_id, s in enumerate(symbols):
        out += [_uint(symbol_id), _text(s["name"]), _uint(KINDS.index(s["kind"])), _uint(s["file_id"]),
                _span(s["line"], s["end_line"]), _optional(s["signature"], _text), b"\x00",
                _uint(VISIBILITIES.index(s["visibility"])), b"\x00"]
    with open(os.path.join(state, "index.bin"), "wb") as f:
        f.write(b"".join(out))

    calls, references = list(calls), list(references)
    called_by = [(b, a) for a, b in calls] if called_by is None else list(called_by)
    referenced_by = [(b, a) for a, b in references] if referenced_by is None else list(referenced_by)
    graph = [_pairs([]), _pairs(references), _pairs([]), _pairs(referenced_by), _pairs(calls), _pairs(called_by),
             _uint(len(files)) + b"\x00\x00\x00\x00" * len(files),
             _uint(len(symbols)) + b"\x00\x00\x00\x00" * len(symbols)]
    with open(os.path.join(state, "graph.bin"), "wb") as f:
        f.write(b"".join(graph))
    return state


def write_source(root, path, text):
    """Writes a source file below root, creating its directories."""
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return full

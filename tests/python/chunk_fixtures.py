"""Small repositories for the chunk tests, and what the walk makes of them."""
import math

import tarvelline
from scan_fixtures import write_tree

STRATEGIES = ["fixed", "file", "module", "symbol", "semantic", "dependency"]
CHUNK_KEYS = ["index", "total", "focus", "tokens", "files", "content"]


def sized(tokens):
    """A text that the walk estimates at `tokens` claude tokens (size / 3.5, rounded down)."""
    return "x" * math.ceil(tokens * 3.5)


def sized_tree(root, counts):
    """Writes {relative path: claude token count} below root."""
    write_tree(root, {path: sized(tokens) for path, tokens in counts.items()})


def walk_order(root):
    """The relative paths in the order the walk lists them."""
    tarv = tarvelline.Tarvelline(str(root))
    tarv.load(False, True)
    return [f["path"] for f in tarv.files()]


def layout(chunks):
    """(files, tokens) of each chunk."""
    return [(c["files"], c["tokens"]) for c in chunks]


def greedy(paths, counts, budget):
    """Whole files packed in the given order under a budget, as Fixed packs them."""
    groups, group, total = [], [], 0
    for path in paths:
        t = counts[path]
        if group and total + t > budget:
            groups.append((group, total))
            group, total = [], 0
        group.append(path)
        total += t
    if group:
        groups.append((group, total))
    return groups


def assert_well_numbered(chunks):
    for position, c in enumerate(chunks):
        assert list(c) == CHUNK_KEYS
        assert c["index"] == position and c["total"] == len(chunks)

"""Runs of tokens that the parsers' error recovery cannot settle, in every language the index
parses: a few kilobytes of them once took gigabytes and minutes a file, or ended the process
when an allocation failed. Each row builds an index in a child process limited to 4 GB of
address space, and must return with every file listed and no symbols, within the files'
budgets of memory and processor time."""
import os

import pytest
import tarvelline

from forked_index_builds import build_indexes

# One file name per language the index parses.
EXTENSIONS = ["py", "js", "ts", "tsx", "rs", "go", "java", "c", "cpp", "cs", "rb", "sh", "php",
              "kt", "swift", "scala", "hs", "ex", "clj", "ml", "lua", "r"]

# (piece repeated, final newline)
SHAPES = [("x=>", True), ("<a", True), ("<a", False), (";-", True), (";->", True), ("a<b", True),
          ("a<b,", True), ("fn<", True), ("*a<", True), ("{(", True), ("{[", True)]

KIB = 1024
SIZES = [8 * KIB, 64 * KIB, 512 * KIB]

# The budgets of one file's parse (work_budget.hpp). The memory budget counts what the parsing
# library holds; the process holds more for it (the allocator's headers, and the blocks freed
# during the parse that each thread's arena keeps: up to as much again, seen on the grammars
# whose parses branch most), and the interpreter with the module loaded, the texts and the
# index around them besides.
MEMORY_FLOOR = 128 << 20
MEMORY_PER_BYTE = 256
ALLOCATOR_SHARE = 2.0
PROCESS_BESIDES = 256 << 20
TIME_FLOOR = 2.0
TIME_PER_BYTE = 4e-6
# Processor time a file may take past its budget (its tree taken down, its memory given back),
# and the child's own besides its files.
TIME_PAST_BUDGET = 1.0
PROCESS_SECONDS = 1.0


def row_fault(row, result, size, files):
    """What is wrong with one row, or None."""
    ended, answer, peak, seconds = result
    if ended != "exit 0" or answer is None:
        return f"{row}: {ended}"
    if answer != {"files": files, "symbols": 0}:
        return f"{row}: {answer}"
    memory = PROCESS_BESIDES + files * ALLOCATOR_SHARE * (MEMORY_FLOOR + MEMORY_PER_BYTE * size)
    if peak > memory:
        return f"{row}: peak {peak >> 20} MB over {int(memory) >> 20} MB"
    time = files * (TIME_FLOOR + TIME_PER_BYTE * size + TIME_PAST_BUDGET) + PROCESS_SECONDS
    if seconds > time:
        return f"{row}: {seconds:.1f} s of processor time over {time:.1f} s"
    return None


@pytest.mark.parametrize("files", [1, 4])
@pytest.mark.parametrize("size", SIZES, ids=[f"{size // KIB}KB" for size in SIZES])
def test_unsettled_recovery_is_bounded_in_every_language(tmp_path, size, files):
    rows = {}
    for extension in EXTENSIONS:
        for piece, newline in SHAPES:
            row = f"{extension} {piece!r}{'' if newline else ' (no final newline)'} {size // KIB} KB x{files}"
            root = tmp_path / f"row{len(rows)}"
            root.mkdir()
            text = piece * (size // len(piece)) + ("\n" if newline else "")
            for k in range(files):
                (root / f"f{k}.{extension}").write_text(text)
            rows[row] = str(root)
    # A few children at once: each may hold its files' budgets of memory.
    jobs = max(2, min(8, (os.cpu_count() or 2) // files))
    results = build_indexes(os.path.dirname(os.path.dirname(tarvelline.__file__)), rows.items(), jobs)
    faults = [row_fault(row, results[row], size, files) if row in results else f"{row}: no report"
              for row in rows]
    faults = [fault for fault in faults if fault]
    assert not faults, "\n".join(faults)

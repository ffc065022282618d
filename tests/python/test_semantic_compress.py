"""semantic_compress from Python."""
import math

import pytest

import tarvelline


@pytest.mark.parametrize("text,ratio,expected", [
    ("short", 0.5, "short"),
    ("hello world, this is a test", 0.5, "hello world,\n/* ... truncated to 50% (12 of 27 chars) ... */"),
    ("ab" * 150, 0.5, "ababababab\n/* ... pattern repeated 150 times (showing 5) ... */"),
    ("ab" * 150 + "\n  tail  ", 0.5, "ababababab\n/* ... pattern repeated 150 times (showing 5) ... */\ntail"),
])
def test_examples(text, ratio, expected):
    assert tarvelline.semantic_compress(text, budget_ratio=ratio) == expected


def test_paragraph_selection_and_note():
    paragraphs = [chr(ord("a") + i) * 150 for i in range(10)]
    result = tarvelline.semantic_compress("\n\n".join(paragraphs), budget_ratio=0.5)
    assert result == "\n\n".join(paragraphs[0:10:2]) + "\n\n/* ... 5 chunks compressed (50% of original) ... */"


@pytest.mark.parametrize("ratio", [0.0, -1.0, math.nan, math.inf, -math.inf, 1e30])
def test_odd_ratios_do_not_crash(ratio):
    text = "\n\n".join("paragraph é %d " % i * 20 for i in range(5))
    assert isinstance(tarvelline.semantic_compress(text, budget_ratio=ratio), str)


def test_similarity_threshold_is_not_read():
    text = "hello world, this is a test"
    results = {tarvelline.semantic_compress(text, similarity_threshold=t) for t in (0.0, 1.0, math.nan, 0.7)}
    assert len(results) == 1


def test_multibyte_character_stays_whole():
    text = "é" * 40  # 80 bytes, the cut target falls inside a character
    result = tarvelline.semantic_compress(text, budget_ratio=0.33)
    result.encode("utf-8")  # a str from valid UTF-8 only
    assert result.startswith("é")

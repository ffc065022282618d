"""count_tokens from Python: routing, exact counts, errors."""
import pytest

import tarvelline

O200K = ["gpt-5.2", "gpt-5.2-pro", "gpt-5.1", "gpt-5.1-mini", "gpt-5.1-codex", "gpt-5", "gpt-5-mini", "gpt-5-nano",
         "o4-mini", "o3", "o3-mini", "o1", "o1-mini", "o1-preview", "gpt-4o", "gpt-4o-mini"]
CL100K = ["gpt-4", "gpt-3.5-turbo"]
ESTIMATED = ["claude", "gemini", "llama", "codellama", "mistral", "deepseek", "qwen", "cohere", "grok"]


@pytest.mark.parametrize("model", O200K + CL100K + ESTIMATED)
def test_empty_text_is_zero(model):
    assert tarvelline.count_tokens("", model) == 0


def test_families_share_their_encoding():
    text = "def main():\n    return fibonacci(10)  # héllo wörld 你好\n"
    o200k = {tarvelline.count_tokens(text, m) for m in O200K}
    cl100k = {tarvelline.count_tokens(text, m) for m in CL100K}
    assert len(o200k) == 1 and len(cl100k) == 1


@pytest.mark.parametrize("text,o200k,cl100k", [
    ("hello world", 2, 2),
    ("<|endoftext|>", 7, 7),  # special-token text counts as ordinary text
])
def test_exact_counts(text, o200k, cl100k):
    assert tarvelline.count_tokens(text, "gpt-4o") == o200k
    assert tarvelline.count_tokens(text, "gpt-4") == cl100k


def test_estimates_follow_the_byte_statistics():
    # 40 letters: ceil(40 / 3.5) = 12 for claude, ceil(40 / 3.8) = 11 for gemini.
    text = "a" * 40
    assert tarvelline.count_tokens(text, "claude") == 12
    assert tarvelline.count_tokens(text, "gemini") == 11
    # Spaces only: the whitespace term drives the estimate below zero, and the floor is 1.
    assert tarvelline.count_tokens(" " * 10, "claude") == 1


def test_model_names():
    assert tarvelline.count_tokens("hello world", "GPT-4O") == tarvelline.count_tokens("hello world", "gpt-4o")
    assert tarvelline.count_tokens("hello world") == tarvelline.count_tokens("hello world", "claude")
    with pytest.raises(ValueError, match="^Unknown model: gpt-4o-2024-08-06. Supported: "):
        tarvelline.count_tokens("x", "gpt-4o-2024-08-06")
    with pytest.raises(TypeError, match="^argument 'model': 'NoneType' object cannot be converted to "):
        tarvelline.count_tokens("x", None)
    with pytest.raises(TypeError, match="^argument 'text': "):
        tarvelline.count_tokens(b"x")


def test_long_single_letter_run_is_fast():
    import time
    start = time.monotonic()
    assert tarvelline.count_tokens("a" * 1_000_000, "gpt-4o") > 0
    assert time.monotonic() - start < 5

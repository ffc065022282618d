"""Argument matching, conversion and the option-name parsers, seen from Python."""
import pytest

import tarvelline

MISSING = "/does/not/exist/tarvelline-test"


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Text(str):
    pass


def accepts(function, *args, **kwargs):
    """True when the call gets past argument matching and conversion."""
    try:
        function(*args, **kwargs)
    except (TypeError, OverflowError, ValueError, UnicodeEncodeError):
        return False
    except Exception:  # the body's own outcome (a missing path, say) is not under test here
        return True
    return True


def message(excinfo):
    return str(excinfo.value)


@pytest.mark.parametrize("call,expected", [
    (lambda: tarvelline.pack(), "pack() missing 1 required positional argument: 'path'"),
    (lambda: tarvelline.find_symbol(), "find_symbol() missing 2 required positional arguments: 'path' and 'name'"),
    (lambda: tarvelline.Tarvelline(".").load(),
     "Tarvelline.load() missing 2 required positional arguments: 'include_hidden' and 'respect_gitignore'"),
    (lambda: tarvelline.pack(MISSING, format="xml", fmt="x"), "pack() got an unexpected keyword argument 'fmt'"),
    (lambda: tarvelline.pack(MISSING, "xml", format="xml"), "pack() got multiple values for argument 'format'"),
    (lambda: tarvelline.is_git_repo("a", "b"), "is_git_repo() takes 1 positional arguments but 2 were given"),
    (lambda: tarvelline.Tarvelline(".").pack(1, 2, 3, 4, 5, 6),
     "Tarvelline.pack() takes from 0 to 5 positional arguments but 6 were given"),
    (lambda: tarvelline.count_tokens("a", "claude", "x"),
     "count_tokens() takes from 1 to 2 positional arguments but 3 were given"),
])
def test_matching_messages(call, expected):
    with pytest.raises(TypeError) as excinfo:
        call()
    assert message(excinfo) == expected


def test_missing_three_arguments(tmp_path):
    (tmp_path / ".git").mkdir()
    with pytest.raises(TypeError) as excinfo:
        tarvelline.GitRepo(str(tmp_path)).diff_content()
    assert message(excinfo) == (
        "GitRepo.diff_content() missing 3 required positional arguments: 'from_ref', 'to_ref', and 'path'")


def test_matching_comes_before_conversion():
    # An unexpected keyword is reported even when a positional value is also of the wrong type.
    with pytest.raises(TypeError) as excinfo:
        tarvelline.pack(1, bogus=2)
    assert message(excinfo) == "pack() got an unexpected keyword argument 'bogus'"
    # The first bad argument in parameter order wins, whatever the keyword order.
    with pytest.raises(TypeError) as excinfo:
        tarvelline.pack(MISSING, skip_symbols=1, format=2)
    assert message(excinfo).startswith("argument 'format': ")


# Every integer parameter, whatever its range, and however far outside it the number is.
OUT_OF_RANGE = "out of range integral type conversion attempted"


@pytest.mark.parametrize("kwargs,error,text", [
    ({"map_budget": -1}, OverflowError, "argument 'map_budget': " + OUT_OF_RANGE),
    ({"map_budget": 4294967296}, OverflowError, "argument 'map_budget': " + OUT_OF_RANGE),
    ({"map_budget": 2**70}, OverflowError, "argument 'map_budget': " + OUT_OF_RANGE),
    ({"max_symbols": -1}, OverflowError, "argument 'max_symbols': " + OUT_OF_RANGE),
    ({"max_symbols": 2**64}, OverflowError, "argument 'max_symbols': " + OUT_OF_RANGE),
    ({"map_budget": 2.5}, TypeError, "argument 'map_budget': "),
    ({"map_budget": "5"}, TypeError, "argument 'map_budget': "),
    ({"redact_secrets": 1}, TypeError, "argument 'redact_secrets': 'int' object cannot be converted to '"),
    ({"redact_secrets": None}, TypeError, "argument 'redact_secrets': 'NoneType' object cannot be converted to '"),
    ({"format": None}, TypeError, "argument 'format': 'NoneType' object cannot be converted to '"),
    ({"format": b"xml"}, TypeError, "argument 'format': 'bytes' object cannot be converted to '"),
])
def test_pack_conversion_failures(kwargs, error, text):
    with pytest.raises(error) as excinfo:
        tarvelline.pack(MISSING, **kwargs)
    assert type(excinfo.value) is error
    if text is not None:
        assert message(excinfo).startswith(text)


# One row per kind of numeric parameter, given a number out of its range: the OverflowError names
# the parameter before the reason.
OUT_OF_RANGE_NUMBERS = [
    ("u32", lambda repo: tarvelline.chunk(MISSING, max_tokens=-1), "argument 'max_tokens': " + OUT_OF_RANGE),
    ("u32 beyond 64 bits", lambda repo: tarvelline.pack(MISSING, map_budget=-5 * 2**70),
     "argument 'map_budget': " + OUT_OF_RANGE),
    ("u32 by __index__", lambda repo: tarvelline.embed(MISSING, context_lines=Index(2**32)),
     "argument 'context_lines': " + OUT_OF_RANGE),
    ("u32 of a method", lambda repo: repo.file_change_frequency("a.txt", days=-3), "argument 'days': " + OUT_OF_RANGE),
    ("u32 of a Tarvelline method", lambda repo: tarvelline.Tarvelline(".").map(map_budget=2**32),
     "argument 'map_budget': " + OUT_OF_RANGE),
    ("u64 (the platform's size)", lambda repo: repo.log(-1), "argument 'count': " + OUT_OF_RANGE),
    ("u64 above 64 bits", lambda repo: tarvelline.get_call_sites_with_context(MISSING, "f", lines_after=2**64),
     "argument 'lines_after': " + OUT_OF_RANGE),
    ("optional u64", lambda repo: tarvelline.get_call_graph(MISSING, max_nodes=-1), "argument 'max_nodes': " + OUT_OF_RANGE),
    ("f64", lambda repo: tarvelline.semantic_compress("x", budget_ratio=10**400),
     "argument 'budget_ratio': int too large to convert to float"),
]


@pytest.mark.parametrize("kind,call,text", OUT_OF_RANGE_NUMBERS, ids=[row[0] for row in OUT_OF_RANGE_NUMBERS])
def test_a_number_out_of_range_names_its_parameter(tmp_path, kind, call, text):
    (tmp_path / ".git").mkdir()
    with pytest.raises(OverflowError) as excinfo:
        call(tarvelline.GitRepo(str(tmp_path)))
    assert type(excinfo.value) is OverflowError
    assert message(excinfo) == text


def test_text_conversion():
    with pytest.raises(TypeError) as excinfo:
        tarvelline.is_git_repo(["a"])
    assert message(excinfo).startswith("argument 'path': 'list' object cannot be converted to '")
    with pytest.raises(UnicodeEncodeError):
        tarvelline.is_git_repo("\udcff")
    assert tarvelline.is_git_repo(Text("/does/not/exist")) is False


@pytest.mark.parametrize("value,ok", [
    (0, True), (4294967295, True), (True, True), (Index(7), True), (Index(-1), False),
    (4294967296, False), (-1, False), (1.0, False), (None, False),
])
def test_u32_table(value, ok):
    assert accepts(tarvelline.pack, MISSING, map_budget=value) is ok


@pytest.mark.parametrize("value,ok", [
    (0, True), (2**64 - 1, True), (Index(3), True), (2**64, False), (-1, False), (3.0, False),
])
def test_u64_table(value, ok):
    assert accepts(tarvelline.pack, MISSING, max_symbols=value) is ok


@pytest.mark.parametrize("value,ok", [(True, True), (False, True), (0, False), (1, False), ("yes", False)])
def test_bool_table(value, ok):
    assert accepts(tarvelline.pack, MISSING, skip_symbols=value) is ok


def test_optional_values():
    assert accepts(tarvelline.scan, MISSING, exclude=None)
    assert accepts(tarvelline.build_index, MISSING, max_file_size=None)
    assert accepts(tarvelline.build_index, MISSING, max_file_size=10)
    with pytest.raises(OverflowError):
        tarvelline.build_index(MISSING, max_file_size=-1)


def test_text_list_conversion():
    assert accepts(tarvelline.scan, MISSING, exclude=("a", "b"))
    assert accepts(tarvelline.scan, MISSING, exclude=[Text("a")])
    assert accepts(tarvelline.scan, MISSING, exclude=[])
    with pytest.raises(TypeError) as excinfo:
        tarvelline.scan(MISSING, exclude="abc")
    assert message(excinfo).startswith("argument 'exclude': ")
    assert "str" in message(excinfo)
    with pytest.raises(TypeError) as excinfo:
        tarvelline.scan(MISSING, exclude=5)
    assert message(excinfo) == "argument 'exclude': 'int' object cannot be converted to 'Sequence'"
    with pytest.raises(TypeError) as excinfo:
        tarvelline.scan(MISSING, exclude=["a", 3])
    assert message(excinfo).startswith("argument 'exclude': 'int' object cannot be converted to '")
    with pytest.raises(TypeError) as excinfo:
        tarvelline.analyze_impact(MISSING, None)
    assert message(excinfo).startswith("argument 'files': 'NoneType' object")


def test_float_conversion():
    assert accepts(tarvelline.semantic_compress, "x", budget_ratio=1)
    assert accepts(tarvelline.semantic_compress, "x", budget_ratio=Index(1))
    with pytest.raises(TypeError) as excinfo:
        tarvelline.semantic_compress("x", similarity_threshold="high")
    assert message(excinfo).startswith("argument 'similarity_threshold': ")


def test_converter_cause_is_kept():
    class BadIndex:
        def __index__(self):
            try:
                raise KeyError("inner")
            except KeyError as inner:
                raise TypeError("bad index") from inner

    with pytest.raises(TypeError) as excinfo:
        tarvelline.pack(MISSING, map_budget=BadIndex())
    assert message(excinfo) == "argument 'map_budget': bad index"
    assert isinstance(excinfo.value.__cause__, KeyError)


@pytest.mark.parametrize("call,text", [
    (lambda: tarvelline.pack(MISSING, format="HTML"),
     "Unknown format: html. Use 'xml', 'markdown', 'json', 'yaml', 'toon', or 'plain'"),
    (lambda: tarvelline.pack(MISSING, compression="Max"),
     "Unknown compression: max. Use 'none', 'minimal', 'balanced', 'aggressive', 'extreme', 'focused', "
     "or 'semantic'"),
    (lambda: tarvelline.pack(MISSING, format="nope", model="nope"), "Unknown format: nope."),
    (lambda: tarvelline.pack(MISSING, model="gpt-4o mini"), "Unknown model: gpt-4o mini. Supported: "),
    (lambda: tarvelline.count_tokens("x", model=""), "Unknown model: . Supported: gpt-5.2, gpt-5.1, gpt-5, "
                                                     "o4-mini, o3, o1, gpt-4o, gpt-4, claude, gemini, llama, "
                                                     "codellama, mistral, deepseek, qwen, cohere, grok"),
    (lambda: tarvelline.count_tokens("x", model="code-llama"), "Unknown model: code-llama."),
])
def test_option_name_errors(call, text):
    with pytest.raises(ValueError) as excinfo:
        call()
    assert message(excinfo).startswith(text)


@pytest.mark.parametrize("kwargs", [
    {"format": "XML"}, {"format": "Markdown"}, {"format": "YML"}, {"format": "Plain"}, {"format": "txt"},
    {"model": "CLAUDE"}, {"model": "GPT-4O-MINI"}, {"model": "gpt"}, {"model": "gpt35turbo"},
    {"compression": "SEMANTIC"}, {"compression": "none"},
])
def test_option_names_accepted(kwargs):
    assert accepts(tarvelline.pack, MISSING, **kwargs)

"""pack's numbered formats at every compression level: each numbered line carries its own line number in
the file on disk, and the map's line of each symbol leads to the line that defines it. Also: the default
(balanced) level drops comments by each file's own language and keeps the code that only looks like one."""
import json
import pathlib
import re
import xml.etree.ElementTree as ET

import pytest

import tarvelline

LEVELS = ["none", "minimal", "balanced", "aggressive", "extreme", "focused", "semantic"]
NUMBERED_FORMATS = ["xml", "markdown", "toon", "plain"]

JOBS_PY = (
    "import os\n"
    "\n"
    "# Two jobs and nothing else.\n"
    "\n"
    "\n"
    "def first_job(path, *,\n"
    "              retries=3):\n"
    "    # open the file\n"
    "    return os.path.exists(path)\n"
    "\n"
    "\n"
    "# the second one\n"
    "def second_job(*args):\n"
    "    total = 0\n"
    "\n"
    "    for a in args:\n"
    "        total += a  # add\n"
    "    return total\n"
)
SHAPES_RS = (
    "// Shapes.\n"
    "\n"
    "#[derive(Debug)]\n"
    "pub struct Square {\n"
    "    /* its side */\n"
    "    pub side: u32,\n"
    "}\n"
    "\n"
    "/// The area.\n"
    "pub fn area(s: &Square) -> u32 {\n"
    "    s.side * s.side\n"
    "}\n"
)
FILES = {"jobs.py": JOBS_PY, "shapes.rs": SHAPES_RS}


@pytest.fixture(scope="module")
def repo(tmp_path_factory):
    root = tmp_path_factory.mktemp("lines") / "repo"
    for name, text in FILES.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    return root


def disk_lines(text):
    return text.split("\n")[:-1]


# --- the numbered content lines and the map of each format: {path: [(number or None, text)]}, [(name, file, line)] ---

def xml_parts(document):
    root = ET.fromstring(document.encode("utf-8"))
    files = {}
    for element in root.find("files"):
        lines = element.find("content").text.split("\n")[1:-1]
        files[element.get("path")] = [(int(m.group(1)), m.group(2)) if (m := re.match(r"^ *(\d+) \| (.*)$", l))
                                      else (None, l[len("     | "):]) for l in lines]
    symbols = [(s.get("name"), s.get("file"), int(s.get("line"))) for s in root.find("repository_map/key_symbols")]
    return files, symbols


def spaced_line(line):
    m = re.match(r"^ *(\d+) (.*)$", line) if not line.startswith("     ") else None
    return (int(m.group(1)), m.group(2)) if m else (None, line[5:])


def markdown_parts(document):
    files, symbols = {}, []
    for row in re.findall(r"^\| \d+ \| `([^`]+)` \| \w+ \| ([^|]+) \| (\d+) \|", document, re.M):
        symbols.append((row[0], row[1].strip(), int(row[2])))
    body = document[document.index("## Files\n"):]
    for path, block in re.findall(r"^### ([^\n]+)\n\n> [^\n]*\n\n```\w*\n(.*?)^```\n", body, re.M | re.S):
        files[path] = [spaced_line(l) for l in block.split("\n")[:-1]]
    return files, symbols


def toon_parts(document):
    files, symbols, current = {}, [], None
    lines = document.split("\n")
    start = lines.index("files:")
    for line in lines[:start]:
        if m := re.match(r"^    (\w+),\w+,([^,]+),(\d+),\d+,", line):
            symbols.append((m.group(1), m.group(2), int(m.group(3))))
    for line in lines[start + 1:]:
        if line.startswith("- "):
            current = files.setdefault(line[2:].split("|")[0], [])
        elif line.startswith("  "):
            # A row is "<number>:<text>"; a line the level wrote has an empty number.
            m = re.match(r"^(\d*):(.*)$", line[2:])
            current.append((int(m.group(1)) if m.group(1) else None, m.group(2)))
    return files, symbols


def plain_parts(document, repo, level):
    files = {}
    for path, block in re.findall(r"^File: ([^\n]+)\n(?:Language: [^\n]*\n)?Tokens: [^\n]*\n-{40}\n(.*?)^-{40}\n", document,
                                  re.M | re.S):
        files[path] = [spaced_line(l) for l in block.split("\n")[:-1]]
    # Plain text shows no key symbols: the map is the same one the JSON document carries.
    the_map = json.loads(tarvelline.pack(str(repo), format="json", compression=level))["map"]
    return files, [(s["name"], s["file"], s["line"]) for s in the_map["key_symbols"]]


def parts(fmt, repo, level):
    document = tarvelline.pack(str(repo), format=fmt, compression=level)
    if fmt == "plain":
        return plain_parts(document, repo, level)
    return {"xml": xml_parts, "markdown": markdown_parts, "toon": toon_parts}[fmt](document)


@pytest.mark.parametrize("level", LEVELS)
@pytest.mark.parametrize("fmt", NUMBERED_FORMATS)
def test_numbered_lines_are_the_files_own_lines(repo, fmt, level):
    files, symbols = parts(fmt, repo, level)
    assert sorted(files) == sorted(FILES)
    for path, shown in files.items():
        lines = disk_lines(FILES[path])
        numbered = [(n, text) for n, text in shown if n is not None]
        assert numbered, path
        for number, text in numbered:
            assert text == lines[number - 1], (path, number)
        # Lines without a number are the level's own: at most the focused and semantic levels write any.
        if level not in ("focused", "semantic"):
            assert len(numbered) == len(shown)
    # Every symbol of the map leads to the numbered line that defines it, wherever that line is shown.
    assert {name for name, _, _ in symbols} == {"first_job", "second_job", "Square", "area"}
    for name, path, line in symbols:
        at = {n: text for n, text in files[path] if n is not None}
        # Semantic compression may cut a definition away; "pub struct" is no declaration prefix.
        if level != "semantic" and not (level in ("aggressive", "extreme") and name == "Square"):
            assert line in at, (name, line)
        if line in at:
            assert re.search(rf"\b(def|fn|struct) {name}\b", at[line]), (name, line, at[line])


@pytest.mark.parametrize("level", ["none", "minimal", "balanced"])
@pytest.mark.parametrize("fmt", NUMBERED_FORMATS)
def test_lines_that_start_with_a_number_keep_their_text(tmp_path, fmt, level):
    # A file whose lines look numbered ("200: OK") is still shown whole under its own line numbers.
    root = tmp_path / "codes"
    root.mkdir()
    (root / "codes.yaml").write_text("200: OK\n404: Not found\n")
    files, _ = parts(fmt, root, level)
    assert files == {"codes.yaml": [(1, "200: OK"), (2, "404: Not found")]}


@pytest.mark.parametrize("level", ["balanced", "focused"])
def test_the_method_numbers_lines_as_the_function_does(repo, level):
    assert tarvelline.Tarvelline(str(repo)).pack(format="plain", compression=level) == \
        tarvelline.pack(str(repo), format="plain", compression=level)


def test_balanced_drops_only_blank_lines_and_comments(repo):
    shown = {path: [n for n, _ in block] for path, block in parts("plain", repo, "balanced")[0].items()}
    # Kept: the import, both signatures with their '*' lines, the code; dropped: blanks and comment lines.
    assert shown["jobs.py"] == [1, 6, 7, 9, 13, 14, 16, 17, 18]
    assert shown["shapes.rs"] == [3, 4, 6, 7, 10, 11, 12]


def test_balanced_keeps_code_that_looks_like_a_comment(tmp_path):
    files = {
        "io.c": "#include <stdio.h>\n/* a block\n * of comment */\nint main(void) {\n  int *p = 0;\n  *p = 5;\n"
                "  // gone\n  return 0;\n}\n",
        "README.md": "# Title\n\n* item\n// not a comment here\n",
        "notes.txt": "# kept\n\n* kept\n",
        "ci.yml": "# gone\nrun: |\n  # kept: part of the script\n  make\n",
    }
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    got = {f["relative_path"]: f["content"]
           for f in json.loads(tarvelline.pack(str(tmp_path), format="json"))["repository"]["files"]}
    assert got == {
        "io.c": "#include <stdio.h>\nint main(void) {\n  int *p = 0;\n  *p = 5;\n  return 0;\n}",
        "README.md": "# Title\n* item\n// not a comment here",
        "notes.txt": "# kept\n* kept",
        "ci.yml": "run: |\n  # kept: part of the script\n  make",
    }


# A mask hides the quote that opens a secret's value; the lines after it are still told as the file reads.
MASKED_SECRET_FILES = {
    "deploy.sh": ('TOKEN="ghp_1234567890abcdefghijklmnopqrstuvwxyzAB"\n# a comment\necho "usage:\n'
                  '# part of the message\n"\n', [1, 3, 4, 5]),
    "app.rb": ('API_KEY = "sk_live_4eC39HqLyjWDarjtT1zdp7dc"\nMSG = "a\n# part of the string\n"\n# a comment\n',
               [1, 2, 3, 4]),
}


@pytest.mark.parametrize("road", ["function", "method"])
def test_balanced_tells_comments_on_the_text_before_its_secrets_are_masked(tmp_path, road):
    for name, (text, _) in MASKED_SECRET_FILES.items():
        (tmp_path / name).write_text(text)
    document = tarvelline.pack(str(tmp_path), format="plain") if road == "function" else \
        tarvelline.Tarvelline(str(tmp_path)).pack(format="plain")
    assert "ghp_1234567890" not in document and "sk_live_4eC39" not in document
    files, _ = plain_parts(document, tmp_path, "balanced")
    assert {path: [n for n, _ in block] for path, block in files.items()} == \
        {name: kept for name, (_, kept) in MASKED_SECRET_FILES.items()}

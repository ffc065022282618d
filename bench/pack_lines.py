"""What the default pack keeps of each file's lines, checked against the files on disk.

    python3 bench/pack_lines.py numbers  --build PY TREE...
    python3 bench/pack_lines.py comments --build PY --comment-lines EXE [--before PY] TREE...

numbers: packs each tree with default settings in the four numbered formats (xml, markdown, toon,
plain) and checks every numbered line against the file on disk: its text must be the text of that
line of the file (where secret masking turned characters into '*', the line counts as masked and
must match everywhere else). Prints, per tree and format, the numbered lines checked, the masked
ones, the mismatches and the content lines that carry no number.

comments: packs each tree with default settings (balanced compression) and sorts every line of
every file that is missing from the pack: blank, a whole-line comment, or anything else, which is
a line of content lost. The lines a file keeps are those the plain format numbers (checked by
`numbers`), and their texts must join into the JSON document's content. What counts as a comment
is decided independently of the packer:
  - files whose language has a tree-sitter grammar: the parse (comment_lines, a driver of this
    repository, lists the lines whose bytes other than white space all lie in comment nodes);
  - TOML and YAML: the file parses to the same data (tomllib; PyYAML's node graph) with its
    missing non-blank lines blanked out, and each of them starts with '#' (the missing lines of a
    file that does not parse are counted apart, as unjudged);
  - CSS, SCSS and Less: a small tokenizer of strings and comments of the CSS syntax (and "//"
    lines in SCSS and Less);
  - every other file: none; only blank lines may be missing.
With --before, the same figures for a second build (the baseline), whose balanced level dropped
every line whose trimmed text starts with '#', '//', '/*' or '*': its kept lines are recomputed by
that rule and must join into its JSON content.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import tomllib
from collections import Counter

# Unicode White_Space, the set the packer trims.
WHITE_SPACE = "\t\n\v\f\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a" \
              "\u2028\u2029\u202f\u205f\u3000"
NUMBERED_FORMATS = ["xml", "markdown", "toon", "plain"]


def is_blank(line):
    return line.strip(WHITE_SPACE) == ""


def split_lines(text):
    """The packer's lines: split at "\\n", a "\\r" before it removed, no line after a final "\\n"."""
    if text == "":
        return []
    parts = text.split("\n")
    if parts[-1] == "":
        parts.pop()
        return [p[:-1] if p.endswith("\r") else p for p in parts]
    return [p[:-1] if p.endswith("\r") else p for p in parts[:-1]] + [parts[-1]]


def pack(build, tree, fmt):
    code = "import sys, tarvelline; sys.stdout.write(tarvelline.pack(sys.argv[1], format=sys.argv[2]))"
    env = dict(os.environ, PYTHONPATH=build)
    done = subprocess.run([sys.executable, "-c", code, tree, fmt], env=env, capture_output=True, check=True)
    return done.stdout.decode("utf-8", "surrogatepass")


def files_of(build, tree):
    """(relative path, language, content or None) of every packed file, in document order."""
    doc = json.loads(pack(build, tree, "json"))
    return [(f["relative_path"], f["language"], f["content"]) for f in doc["repository"]["files"]]


def disk_lines(tree, relative):
    with open(os.path.join(tree, relative), "rb") as handle:
        return split_lines(handle.read().decode("utf-8"))


# --- the numbered blocks of each format, one per file with content (plain: one per file) ---

NUMBERED_XML = re.compile(r"^ *(\d+) \| (.*)$", re.S)
NUMBERED_SPACED = re.compile(r"^ *(\d+) (.*)$", re.S)
NUMBERED_TOON = re.compile(r"^(\d+):(.*)$", re.S)


def xml_blocks(document):
    blocks, block = [], None
    for line in document.split("\n"):
        if line == '      <content line_numbers="original"><![CDATA[':
            block = []
        elif line == "]]></content>" and block is not None:
            blocks.append(block)
            block = None
        elif block is not None:
            line = line.replace("]]]]><![CDATA[>", "]]>")
            m = NUMBERED_XML.match(line)
            block.append((int(m.group(1)), m.group(2)) if m else (None, line[len("     | "):]))
    return blocks


def markdown_blocks(document):
    lines = document.split("\n")
    start = lines.index("## Files")
    blocks, block, i = [], None, start
    while i < len(lines):
        line = lines[i]
        if block is None and line.startswith("### "):
            i += 4  # blank, tokens, blank, then the opening fence
            block = []
        elif block is not None and line == "```":
            blocks.append(block)
            block = None
        elif block is not None:
            m = NUMBERED_SPACED.match(line) if not line.startswith("     ") else None
            block.append((int(m.group(1)), m.group(2)) if m else (None, line[5:]))
        i += 1
    return blocks


def toon_blocks(document):
    lines = document.split("\n")
    start = lines.index("files:")
    blocks = []
    for line in lines[start + 1:]:
        if line.startswith("- "):
            blocks.append([])
        elif line.startswith("  ") and blocks:
            m = NUMBERED_TOON.match(line[2:])
            blocks[-1].append((int(m.group(1)), m.group(2)) if m else (None, line[2:]))
    return blocks


def plain_blocks(document):
    lines = document.split("\n")
    start = lines.index("FILES")
    rule = "-" * 40
    blocks, block = [], None
    for line in lines[start + 2:]:
        if block is None and line == rule:
            block = []
        elif block is not None and line == rule:
            blocks.append(block)
            block = None
        elif block is not None:
            m = NUMBERED_SPACED.match(line) if not line.startswith("     ") else None
            block.append((int(m.group(1)), m.group(2)) if m else (None, line[5:]))
    return blocks


PARSERS = {"xml": xml_blocks, "markdown": markdown_blocks, "toon": toon_blocks, "plain": plain_blocks}


def xml_stand_ins(text):
    """The text as the XML formatter writes it: C0 controls other than tab, LF and CR as control
    pictures, U+FFFE and U+FFFF as U+FFFD."""
    out = []
    for ch in text:
        if ord(ch) < 32 and ch not in "\t\n\r":
            out.append(chr(0x2400 + ord(ch)))
        elif ch in "\ufffe\uffff":
            out.append("\ufffd")
        else:
            out.append(ch)
    return "".join(out)


def compare(shown, actual):
    """'same', 'masked' (differs only where the pack shows '*') or 'mismatch'."""
    if shown == actual:
        return "same"
    if len(shown) == len(actual) and all(a == b or a == "*" for a, b in zip(shown, actual)):
        return "masked"
    return "mismatch"


def numbered_blocks(build, tree, fmt, files):
    """{relative path: [(number or None, text)]} for the files with content."""
    blocks = PARSERS[fmt](pack(build, tree, fmt))
    entries = files if fmt == "plain" else [f for f in files if f[2] is not None]
    if len(blocks) != len(entries):
        raise SystemExit(f"{tree} {fmt}: {len(blocks)} content blocks for {len(entries)} files")
    return {path: block for (path, _, content), block in zip(entries, blocks) if content is not None}


def check_numbers(build, tree, show):
    files = files_of(build, tree)
    for fmt in NUMBERED_FORMATS:
        tally = Counter()
        for path, block in numbered_blocks(build, tree, fmt, files).items():
            lines = disk_lines(tree, path)
            for number, text in block:
                if number is None:
                    tally["unnumbered"] += 1
                    continue
                tally["checked"] += 1
                actual = lines[number - 1] if 0 < number <= len(lines) else None
                if fmt == "xml" and actual is not None:
                    actual = xml_stand_ins(actual)
                verdict = "mismatch" if actual is None else compare(text, actual)
                tally[verdict] += 1
                if verdict == "mismatch" and tally["mismatch"] <= show:
                    print(f"    mismatch {fmt} {path}:{number}: {text[:60]!r} vs {actual and actual[:60]!r}")
        print(f"{os.path.basename(tree):<11} {fmt:<9} {tally['checked']:>9} {tally['masked']:>7} "
              f"{tally['mismatch']:>10} {tally['unnumbered']:>11}")
        sys.stdout.flush()


# --- independent comment rules ---

def grammar_comment_lines(exe, tree, files):
    """{relative path: (set of comment-only lines, parse had errors)} by tree-sitter."""
    with tempfile.NamedTemporaryFile("w", suffix=".list", delete=False) as listing:
        for path, language, content in files:
            if content is not None and language:
                listing.write(f"{os.path.join(tree, path)}\t{language}\n")
    try:
        out = subprocess.run([exe, listing.name], capture_output=True, check=True).stdout.decode()
    finally:
        os.unlink(listing.name)
    result = {}
    for row in out.splitlines():
        path, error, ranges = row.split("\t")
        lines = set()
        for r in filter(None, ranges.split(",")):
            a, b = r.split("-")
            lines.update(range(int(a), int(b) + 1))
        result[os.path.relpath(path, tree)] = (lines, error == "1")
    return result


def yaml_shape(text):
    import yaml
    def shape(node):
        if isinstance(node, yaml.ScalarNode):
            return (node.tag, node.value)
        if isinstance(node, yaml.SequenceNode):
            return (node.tag, [shape(n) for n in node.value])
        return (node.tag, [(shape(k), shape(v)) for k, v in node.value])
    return [shape(doc) for doc in yaml.compose_all(text)]


def same_data(language, lines, missing):
    """Whether blanking out the `missing` lines (1-based) leaves the data of a TOML or YAML file unchanged;
    None when the file does not parse."""
    original = "\n".join(lines) + "\n"
    blanked = "\n".join("" if i + 1 in missing else l for i, l in enumerate(lines)) + "\n"
    try:
        if language == "toml":
            return repr(tomllib.loads(original)) == repr(tomllib.loads(blanked))  # repr: nan equals nan
        return yaml_shape(original) == yaml_shape(blanked)
    except Exception:
        return None


CSS_TOKENS = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|/\*.*?\*/|//[^\n]*|.', re.S)


def css_comment_lines(text, slash_comments):
    """1-based lines of a CSS-syntax text whose non-blank characters all lie in comments."""
    covered = [False] * len(text)
    for m in CSS_TOKENS.finditer(text):
        token = m.group(0)
        if token.startswith("/*") or (slash_comments and token.startswith("//")):
            covered[m.start():m.end()] = [True] * (m.end() - m.start())
    result, line, start = set(), 1, 0
    for i in range(len(text) + 1):
        if i == len(text) or text[i] == "\n":
            chars = [j for j in range(start, i) if text[j] not in WHITE_SPACE]
            if chars and all(covered[j] for j in chars):
                result.add(line)
            line, start = line + 1, i + 1
    return result


def old_balanced_keeps(line):
    t = line.strip(WHITE_SPACE)
    return t != "" and not t.startswith(("#", "//", "/*", "*"))


def kept_lines(build, tree, files, before):
    """{relative path: sorted kept line numbers} of the files with content."""
    contents = {path: content for path, _, content in files if content is not None}
    if before:
        kept = {}
        for path in contents:
            lines = disk_lines(tree, path)
            kept[path] = [i + 1 for i, l in enumerate(lines) if old_balanced_keeps(l)]
    else:
        blocks = numbered_blocks(build, tree, "plain", files)
        kept = {}
        for path, block in blocks.items():
            if any(number is None for number, _ in block):
                raise SystemExit(f"{tree}: {path} has a line without number")
            kept[path] = [number for number, _ in block]
    for path, numbers in kept.items():
        lines = disk_lines(tree, path)
        rebuilt = "\n".join(lines[n - 1] for n in numbers)
        if compare(contents[path], rebuilt) == "mismatch":
            raise SystemExit(f"{tree}: {path}: the kept lines do not make the packed content")
    return kept


def check_comments(build, exe, tree, before, show, show_kept):
    files = files_of(build, tree)
    kept = kept_lines(build, tree, files, before)
    by_grammar = grammar_comment_lines(exe, tree, files)
    tally, shown = Counter(), 0
    for path, language, content in files:
        if content is None:
            continue
        lines = disk_lines(tree, path)
        tally["files"] += 1
        tally["lines"] += len(lines)
        missing = set(range(1, len(lines) + 1)) - set(kept[path])
        missing_text = {n for n in missing if not is_blank(lines[n - 1])}
        tally["blank dropped"] += len(missing) - len(missing_text)
        if path in by_grammar:
            for n in sorted(by_grammar[path][0] & set(kept[path])):
                tally["comment kept"] += 1
                if tally["comment kept"] <= show_kept:
                    print(f"    kept comment {path}:{n}: {lines[n - 1][:70]!r}")
        if not missing_text:
            continue
        if path in by_grammar:
            comments, error = by_grammar[path]
            rule = "grammar" + (" (parse error)" if error else "")
            lost = missing_text - comments
        elif language in ("toml", "yaml"):
            same = same_data(language, lines, missing_text)
            hashed = all(lines[n - 1].lstrip(WHITE_SPACE).startswith("#") for n in missing_text)
            rule = language + ("" if same is not None else " (does not parse)")
            lost = set() if same and hashed else missing_text
            if same is None:
                # No truth to judge by: the lines are counted apart, neither as comments nor as lost.
                tally["unjudged"] += len(missing_text)
                tally["rule " + rule] += 1
                continue
        elif language in ("css", "scss", "less"):
            rule = language
            lost = missing_text - css_comment_lines("\n".join(lines), language != "css")
        else:
            rule = "no comments"
            lost = missing_text
        tally["comment dropped"] += len(missing_text) - len(lost)
        tally["LOST"] += len(lost)
        tally["rule " + rule] += 1
        for n in sorted(lost):
            shown += 1
            if shown <= show:
                print(f"    lost {path}:{n} [{rule}]: {lines[n - 1][:70]!r}")
    rules = ", ".join(f"{k[5:]} {v}" for k, v in sorted(tally.items()) if k.startswith("rule "))
    print(f"{os.path.basename(tree):<11} {'before' if before else 'after':<6} {tally['files']:>6} {tally['lines']:>8} "
          f"{tally['blank dropped']:>8} {tally['comment dropped']:>9} {tally['comment kept']:>13} {tally['LOST']:>6}"
          f" {tally['unjudged']:>8}   files judged: {rules}")
    sys.stdout.flush()
    return tally["LOST"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["numbers", "comments"])
    parser.add_argument("trees", nargs="+")
    parser.add_argument("--build", required=True, help="PYTHONPATH of the build to check")
    parser.add_argument("--before", help="PYTHONPATH of a build with the old balanced rule")
    parser.add_argument("--comment-lines", help="the comment_lines driver")
    parser.add_argument("--show", type=int, default=20, help="how many lost lines to print")
    parser.add_argument("--show-kept", type=int, default=0, help="how many kept comment lines to print")
    args = parser.parse_args()
    trees = [os.path.realpath(t) for t in args.trees]
    if args.mode == "numbers":
        print(f"{'tree':<11} {'format':<9} {'checked':>9} {'masked':>7} {'mismatches':>10} {'unnumbered':>11}")
        for tree in trees:
            check_numbers(args.build, tree, args.show)
        return
    print(f"{'tree':<11} {'build':<6} {'files':>6} {'lines':>8} {'blank':>8} {'comments':>9} {'comments kept':>13} "
          f"{'LOST':>6} {'unjudged':>8}")
    for tree in trees:
        if args.before:
            check_comments(args.before, args.comment_lines, tree, True, args.show, 0)
        check_comments(args.build, args.comment_lines, tree, False, args.show, args.show_kept)


if __name__ == "__main__":
    main()

"""Whether a build's pack documents are another build's bodies under a third build's header figures.

    python3 bench/pack_figures_identity.py --figures BUILD_A --bodies BUILD_B --new BUILD_C TREE...

Each BUILD is a build directory (its python/ holds the package). For every tree, format and
compression level, the three builds pack the tree (each in its own process). A document of the new
build must be the bodies build's document line for line, except:
- the lines of the header's Files, Lines and Tokens and the map summary's "N files, N lines" (in
  JSON the metadata's totals and the map's summary), which must be the figures build's;
- in YAML, a file's "content:" header (chomping and indentation indicators, or a quoted text) and
  the lines of the block it replaces; the new YAML document must give every file's packed text
  (the new build's JSON content) back exactly through PyYAML's C and pure loaders.
Prints per tree the short SHA-256 of the new documents, and of the bodies build's documents with the
figures build's header lines put in, which must be equal outside YAML.
"""
import argparse
import difflib
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

FORMATS = ["xml", "markdown", "json", "yaml", "toon", "plain"]
LEVELS = ["none", "minimal", "balanced", "aggressive", "extreme", "focused", "semantic"]
SUMMARY = r"Repository: .* \(\d+ files, \d+ lines\)$"
# The lines that hold the header's figures and the map summary's, each the first line that matches.
FIGURE_LINES = {
    "plain": [r"Files: \d+ \| Lines: \d+ \| Tokens: \d+$", SUMMARY],
    "markdown": [r"> \*\*Files\*\*: \d+ \| \*\*Lines\*\*: \d+ \| \*\*Tokens\*\*: \d+$", r"\| Files \| \d+ \|$",
                 r"\| Lines \| \d+ \|$", SUMMARY],
    "xml": [r"      <files>\d+</files>$", r"      <lines>\d+</lines>$", r'      <tokens model="[^"]*">\d+</tokens>$',
            r"    <summary><!\[CDATA\[" + SUMMARY],
    "toon": [r"  files: \d+$", r"  lines: \d+$", r"  tokens: \d+$", r"    " + SUMMARY],
    "yaml": [r"  files: \d+$", r"  lines: \d+$", r"  tokens: \d+$", r"    " + SUMMARY],
}

DUMP = """
import json, sys, tarvelline
tree, out = sys.argv[1], sys.argv[2]
docs = {f"{f}_{l}": tarvelline.pack(tree, format=f, compression=l) for f in %r for l in %r}
docs.update({f"content_{l}": [x["content"] for x in json.loads(docs[f"json_{l}"])["repository"]["files"]]
             for l in %r})
json.dump(docs, open(out, "w"))
""" % (FORMATS, LEVELS, LEVELS)


def sha(text):
    return hashlib.sha256(text.encode("utf-8", "surrogatepass")).hexdigest()[:16]


def dump(build, tree):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        path = f.name
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
    subprocess.run([sys.executable, "-c", DUMP, tree, path], env=env, check=True)
    with open(path) as f:
        docs = json.load(f)
    os.unlink(path)
    return docs


def first(lines, prefix, start=0):
    return next((i for i in range(start, len(lines)) if lines[i].startswith(prefix)), len(lines))


def header_regions(lines, fmt):
    """The (start, end) line ranges that hold the header figures and the map summary's: in JSON the
    metadata's totals and the map's summary line."""
    if fmt != "json":
        found = [next((i for i, line in enumerate(lines) if re.match(p, line)), None) for p in FIGURE_LINES[fmt]]
        if None in found:
            raise SystemExit(f"{fmt}: a figure line is missing")
        return [(i, i + 1) for i in found]
    totals = first(lines, '      "total_files": ')
    summary = first(lines, '    "summary": "Repository: ', totals)
    return [(totals, first(lines, '      "languages": [', totals)), (summary, summary + 1)]


def header_lines(text, fmt):
    lines = text.split("\n")
    return [lines[a:b] for a, b in header_regions(lines, fmt)]


def with_figures(bodies, figures, fmt):
    """The bodies document with the figures document's header regions put in its own, or None when
    the regions differ in size."""
    b, f = bodies.split("\n"), figures.split("\n")
    rb, rf = header_regions(b, fmt), header_regions(f, fmt)
    if [e - s for s, e in rb] != [e - s for s, e in rf]:
        return None
    for (sb, eb), (sf, ef) in zip(rb, rf):
        b[sb:eb] = f[sf:ef]
    return "\n".join(b)


def yaml_changes_are_content_headers(expected, new):
    """Whether every line where the new YAML differs from the expected one belongs to a file's content."""
    a, b = expected.split("\n"), new.split("\n")
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
        if tag == "equal":
            continue
        if not all(line.startswith("    content:") for line in b[j1:j2] if not line.startswith("      ")):
            return False
        if not all(line.startswith(("    content:", "      ")) or line == "" for line in a[i1:i2]):
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--figures", required=True)
    parser.add_argument("--bodies", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("trees", nargs="+")
    args = parser.parse_args()
    import yaml

    failures = 0
    for tree in args.trees:
        old, main_docs, new = (dump(b, tree) for b in (args.figures, args.bodies, args.new))
        expected_all, new_all, yaml_ok = [], [], True
        for fmt in FORMATS:
            for level in LEVELS:
                name = f"{fmt}_{level}"
                expected = with_figures(main_docs[name], old[name], fmt)
                # The header itself is the figures build's, byte for byte.
                if header_lines(new[name], fmt) != header_lines(old[name], fmt):
                    print(f"{tree} {name}: header differs from the figures build's")
                    failures += 1
                if fmt == "yaml":
                    packed = new[f"content_{level}"]
                    for loader in (yaml.CSafeLoader, yaml.SafeLoader):
                        got = [f.get("content") for f in yaml.load(new[name], Loader=loader)["files"] or []]
                        if got != packed:
                            print(f"{tree} {name}: {loader.__name__} does not read the packed texts back")
                            yaml_ok = False
                    if expected is None or not yaml_changes_are_content_headers(expected, new[name]):
                        print(f"{tree} {name}: differs outside the header and the content blocks")
                        yaml_ok = False
                    continue
                expected_all.append(expected or "")
                new_all.append(new[name])
                if expected != new[name]:
                    print(f"{tree} {name}: differs from the bodies build's under the figures build's header")
                    failures += 1
        failures += not yaml_ok
        print(json.dumps({"tree": tree, "new": sha("\0".join(new_all)), "expected": sha("\0".join(expected_all)),
                          "bodies_main": sha("\0".join(main_docs[f"{f}_{l}"] for f in FORMATS if f != "yaml"
                                                      for l in LEVELS)),
                          "documents": len(new_all), "yaml_read_back": yaml_ok}))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

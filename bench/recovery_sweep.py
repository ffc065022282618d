"""Peak memory and processor time of build_index over a repository holding copies of one line of
a repeated piece of text, for every language the index parses, many pieces and several sizes:
the runs of tokens that error recovery cannot settle, on which it once copied its parse stack's
paths without bound. Each row runs in a child forked from a process that has loaded the module
(tests/python/forked_index_builds.py), limited to 4 GB of address space and --cpu-limit seconds
of processor time; the builds take turns size by size.

  python3 bench/recovery_sweep.py [--sizes 8,64,512] [--files 1] [--jobs 4] [--cpu-limit 60]
                                  LABEL=PYTHONPATH [LABEL=PYTHONPATH ...]

Prints, for each build, the rows that did not return, its largest peak and time with their rows,
and its worst rows."""
import argparse
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from forked_index_builds import build_indexes  # noqa: E402

EXTENSIONS = ["py", "js", "ts", "tsx", "rs", "go", "java", "c", "cpp", "cs", "rb", "sh", "php",
              "kt", "swift", "scala", "hs", "ex", "clj", "ml", "lua", "r"]

# Pieces seen to drive error recovery hard, then openers, operators, keywords and quotes that
# leave a construct open, each repeated to fill a line.
PIECES = ["x=>", "<a", ";-", ";->", "a<b", "a<b,", "fn<", "*a<", "{(", "{[",
          "(a", "[a", "{a", "a(", "a[", "a{", "({", "[(", "([", "{<", "<(", "<{", "(<", "[<", "<[",
          "a?", "?:", "a:", "::<", "a::", "a.", ".a(", ",a", "=a", "a=(", "=>(", "->(", "|a", "&a",
          "!a", "-a<", "+<", "@a", "#a", "$a", "%a", "a<>", "<a>", "a<b>(", "<<",
          "if(", "fn(", "def(", "class<", "new<", "if{", "else{", "return<", "for(", "case<",
          "'a", '"a', "`a", "/*a", "<!--", "${", "#{"]
TOKENS = ["<", ">", "(", ")", "{", "}", "[", "]", ";", "-", "=>", "->", "a", "*", ",", ":", "?",
          "=", ".", "|", "&", "fn", "if", "class"]
# Token soups: a fixed random phrase repeated.
_rng = random.Random(64)
PIECES += ["".join(_rng.choice(TOKENS) for _ in range(_rng.randint(3, 8))) for _ in range(8)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="8,64,512", help="KB, comma separated")
    parser.add_argument("--files", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--cpu-limit", type=int, default=60)
    parser.add_argument("--worst", type=int, default=10)
    parser.add_argument("builds", nargs="+", help="LABEL=PYTHONPATH")
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.builds]
    sizes = [int(s) * 1024 for s in args.sizes.split(",")]
    print(f"recovery sweep: {len(PIECES)} pieces x {len(EXTENSIONS)} languages x {len(sizes)} sizes "
          f"(without a final newline too at {sizes[0] // 1024} KB), {args.files} file(s) a row, "
          f"{os.cpu_count()} cores, {args.jobs} rows at once")
    results = {label: {} for label, _ in builds}
    for size in sizes:
        work = tempfile.mkdtemp()
        try:
            rows = []
            for p, piece in enumerate(PIECES):
                for newline in (True, False) if size == sizes[0] else (True,):
                    for ext in EXTENSIONS:
                        root = os.path.join(work, f"{p}-{int(newline)}-{ext}")
                        os.mkdir(root)
                        text = piece * (size // len(piece)) + ("\n" if newline else "")
                        for k in range(args.files):
                            with open(os.path.join(root, f"f{k}.{ext}"), "w") as f:
                                f.write(text)
                        rows.append((f"{ext} {piece!r}{'' if newline else ' no-nl'} {size // 1024}KB", root))
            for label, path in builds:
                start = time.time()
                results[label].update(build_indexes(path, rows, args.jobs, cpu_limit=args.cpu_limit))
                print(f"  {label}: {len(rows)} rows of {size // 1024} KB in {time.time() - start:.0f} s", flush=True)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    for label, _ in builds:
        rows = results[label]
        failed = sorted((k, v) for k, v in rows.items() if v[0] != "exit 0" or not v[1] or "error" in v[1])
        by_peak = max(rows.items(), key=lambda kv: kv[1][2])
        by_time = max(rows.items(), key=lambda kv: kv[1][3])
        print(f"\n{label}: {len(rows)} rows, {len(failed)} did not return normally")
        print(f"  largest peak: {by_peak[1][2] / 2**20:.0f} MB ({by_peak[0]}, {by_peak[1][0]})")
        print(f"  largest time: {by_time[1][3]:.2f} s ({by_time[0]}, {by_time[1][0]})")
        for key, (ended, _, peak, seconds) in sorted(rows.items(), key=lambda kv: -kv[1][2])[:args.worst]:
            print(f"    {key:32} {ended:24} {peak / 2**20:7.0f} MB {seconds:7.2f} s")
        for key, (ended, answer, peak, seconds) in failed[:args.worst * 3]:
            print(f"    did not return: {key:32} {ended:24} {peak / 2**20:7.0f} MB {seconds:7.2f} s {answer}")


if __name__ == "__main__":
    main()

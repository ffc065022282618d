"""Hashes of what the packing, chunking, secret and embedding roads produce for one tree, for comparing
two builds of the package (the index and its queries are bench/index_outputs.py's).

    PYTHONPATH=<build>/python python3 bench/outputs_digest.py TREE [--only PREFIX,...]

Prints one JSON object: output name -> short SHA-256. The names: pack_<format>_<level> for the six
formats at the seven compression levels, chunk_<strategy> for the six strategies, scan_security, scan,
and embed_secure / embed_plain (security_scan on and off; the manifest is written outside the tree and
its times are left out). With --only, just the names that start with one of the prefixes.
"""
import argparse
import hashlib
import json
import os
import sys
import tempfile

import tarvelline as t

FORMATS = ["xml", "markdown", "json", "yaml", "toon", "plain"]
LEVELS = ["none", "minimal", "balanced", "aggressive", "extreme", "focused", "semantic"]
STRATEGIES = ["fixed", "file", "module", "symbol", "semantic", "dependency"]


def digest(value):
    if not isinstance(value, (str, bytes)):
        value = json.dumps(value, sort_keys=True, default=str)
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogatepass")
    return hashlib.sha256(value).hexdigest()[:16]


def without_times(value):
    """The embed result without the fields that change from run to run."""
    if isinstance(value, dict):
        return {k: without_times(v) for k, v in value.items() if k not in ("created_at", "updated_at", "elapsed_ms")}
    if isinstance(value, list):
        return [without_times(v) for v in value]
    return value


def outputs(tree):
    for fmt in FORMATS:
        for level in LEVELS:
            yield f"pack_{fmt}_{level}", lambda f=fmt, l=level: t.pack(tree, format=f, compression=l)
    for strategy in STRATEGIES:
        yield f"chunk_{strategy}", lambda s=strategy: t.chunk(tree, strategy=s, max_tokens=2000)
    yield "scan_security", lambda: t.scan_security(tree)
    yield "scan", lambda: t.scan(tree)
    for name, secure in (("embed_secure", True), ("embed_plain", False)):
        def run(secure=secure):
            with tempfile.TemporaryDirectory() as state:
                result = t.embed(tree, security_scan=secure, manifest_path=os.path.join(state, "m.bin"))
                return without_times(result)
        yield name, run


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    prefixes = [p for p in args.only.split(",") if p]
    result = {}
    for name, produce in outputs(os.path.abspath(args.tree)):
        if prefixes and not any(name.startswith(p) for p in prefixes):
            continue
        try:
            result[name] = digest(produce())
        except Exception as error:  # an error is an output too: both builds must raise the same
            result[name] = "error: " + digest(f"{type(error).__name__}: {error}")
    json.dump(result, sys.stdout, indent=1, sort_keys=True)
    print()


if __name__ == "__main__":
    main()

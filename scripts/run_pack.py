"""Packs a repository and prints the document: the body of `make run`."""
import sys

import tarvelline


def main() -> int:
    repo, fmt = sys.argv[1], sys.argv[2]
    try:
        document = tarvelline.pack(repo, format=fmt)
    except (tarvelline.TarvellineError, ValueError, OSError) as error:
        print(f"make run: {error}", file=sys.stderr)
        return 1
    sys.stdout.write(document)
    return 0


if __name__ == "__main__":
    sys.exit(main())

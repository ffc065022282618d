#!/usr/bin/env python3
"""Converts a byte-pair vocabulary (JSON with a compact "bpe_ranks" text) into the
binary table the engine embeds, plus the assembly stub that embeds it.

bpe_ranks: space-separated fields; "!" starts a run, the next field is the rank
of the run's first token, then base64 tokens with consecutive ranks.

Table layout (little-endian):
  magic "TVBPE001", u32 token_count, u32 byte_count,
  u32 offsets[token_count + 1] (token r is bytes[offsets[r], offsets[r+1])),
  token bytes.
Ranks must run from 0 without gaps and every single byte must be a token: the
encoder relies on both, so the build refuses a vocabulary without them.
"""
import base64
import json
import struct
import sys


def parse_ranks(text):
    tokens = {}
    rank = None
    expect_rank = False
    for field in text.split():
        if field == "!":
            expect_rank = True
            continue
        if expect_rank:
            rank = int(field)
            expect_rank = False
            continue
        if rank is None:
            raise ValueError("token before the first run marker")
        tok = base64.b64decode(field, validate=True)
        if rank in tokens:
            raise ValueError(f"rank {rank} given twice")
        tokens[rank] = tok
        rank += 1
    return tokens


def main():
    src, blob_out, asm_out, symbol = sys.argv[1:5]
    with open(src, "rb") as f:
        vocab = json.load(f)
    tokens = parse_ranks(vocab["bpe_ranks"])
    count = len(tokens)
    if sorted(tokens) != list(range(count)):
        raise SystemExit(f"{src}: ranks are not 0..{count - 1} without gaps")
    if len(set(tokens.values())) != count:
        raise SystemExit(f"{src}: a token appears under two ranks")
    known = set(tokens.values())
    if any(bytes([b]) not in known for b in range(256)):
        raise SystemExit(f"{src}: not every single byte is a token")
    if max(len(t) for t in tokens.values()) > 0xFFFF:
        raise SystemExit(f"{src}: token too long")

    offsets = [0]
    body = bytearray()
    for r in range(count):
        body += tokens[r]
        offsets.append(len(body))
    blob = bytearray(b"TVBPE001")
    blob += struct.pack("<II", count, len(body))
    blob += struct.pack(f"<{count + 1}I", *offsets)
    blob += body
    with open(blob_out, "wb") as f:
        f.write(blob)

    # The blob path is quoted for the assembler; refuse characters it would misread.
    if any(c in blob_out for c in '"\\\n'):
        raise SystemExit("unsupported character in the build path")
    with open(asm_out, "w") as f:
        f.write(
            f"""/* Generated from {src.rsplit('/', 1)[-1]}; do not edit. */
    .section .rodata.{symbol},"a",@progbits
    .balign 16
    .globl {symbol}
    .hidden {symbol}
{symbol}:
    .incbin "{blob_out}"
    .globl {symbol}_size
    .hidden {symbol}_size
    .balign 8
{symbol}_size:
    .quad {len(blob)}
    .section .note.GNU-stack,"",@progbits
"""
        )


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Derives a changed copy of a game file, as a patch would change it, for the chunk store's
measurements: the old file and the copy together say what a player would fetch.

  chunk_edit.py overwrite OLD NEW [--bytes N] [--at OFFSET]   N bytes (1 MB) replaced in the middle
  chunk_edit.py insert OLD NEW [--bytes N] [--at OFFSET]      N bytes (4 KiB) inserted near the start

The new bytes come from a fixed generator (--seed), so the same command gives the same copy. OLD is
only read; NEW is written beside it under a temporary name and renamed when complete.
"""
import argparse
import os
import random
import sys

BLOCK = 1 << 20


def new_bytes(count, seed):
    return random.Random(seed).randbytes(count)


def copy_range(src, dst, count):
    while count > 0:
        block = src.read(min(BLOCK, count))
        if not block:
            raise SystemExit("the file ended early")
        dst.write(block)
        count -= len(block)


def edit_copy(mode, old, new, count=None, at=None, seed=413):
    """Writes NEW: OLD with COUNT new bytes overwriting or inserted AT; returns (count, at, size)."""
    size = os.path.getsize(old)
    if count is None:
        count = 1000000 if mode == "overwrite" else 4096
    if at is None:
        at = (size - count) // 2 if mode == "overwrite" else size // 100
    replaced = count if mode == "overwrite" else 0
    if at < 0 or at + replaced > size:
        raise SystemExit(f"the change does not fit in {size} bytes")

    part = new + ".part"
    with open(old, "rb") as src, open(part, "wb") as dst:
        copy_range(src, dst, at)
        dst.write(new_bytes(count, seed))
        src.seek(at + replaced)
        copy_range(src, dst, size - at - replaced)
    os.replace(part, new)
    return count, at, size


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["overwrite", "insert"])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--bytes", type=int, help="bytes changed (overwrite: 1000000, insert: 4096)")
    parser.add_argument("--at", type=int, help="where (overwrite: the middle, insert: 1/100 of the size)")
    parser.add_argument("--seed", type=int, default=413)
    args = parser.parse_args()
    count, at, size = edit_copy(args.mode, args.old, args.new, args.bytes, args.at, args.seed)
    print(f"{args.mode}: {count} bytes at {at} of {size}", file=sys.stderr)


if __name__ == "__main__":
    main()

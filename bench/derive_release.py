#!/usr/bin/env python3
"""Derives release 2 of a game folder from release 1, as one kind of patch would change it, for
bench/patch_compare.sh. NEW is made of hard links to OLD's files; every file the patch changes is
written under a temporary name and renamed into NEW, which breaks its link, and a moved file is
renamed inside NEW only, so OLD is never altered.

  derive_release.py KIND OLD NEW [--seed N]

KIND is one of:
  middle   1 MB overwritten in the middle of the largest file
  insert   4 KiB inserted at 1/100 of the large file (1 MiB or more) closest to 50 MB
  move     twenty files of 64 KiB to 16 MiB moved to other folders, their contents unchanged
  spread   1 % of the files (at least one) changed, each in 1 % of its bytes (at least one) at a
           place drawn for it
  rewrite  the largest file with one new byte after every 4 KiB: the same size within 0.03 %
           and as compressible, but no content-defined chunk of the old copy survives, so the
           whole file must travel (the download a cut and a resume are about)

Prints one line per changed file, "OLD_PATH<TAB>NEW_PATH" (paths below the game folder with /;
the same path twice unless the file moved). The same arguments give the same release.
"""
import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chunk_edit import edit_copy, new_bytes  # noqa: E402

STORE_THRESHOLD = 1 << 20  # the publisher cuts files from this size on into the chunk store
MOVED_FILES = 20


def link_tree(old, new):
    """NEW as a tree of hard links to OLD's files; returns every file's path and size, sorted."""
    files = []
    os.makedirs(new)
    for folder, dirs, names in os.walk(old):
        dirs.sort()
        relative = os.path.relpath(folder, old)
        target = new if relative == "." else os.path.join(new, relative)
        for d in dirs:
            os.mkdir(os.path.join(target, d))
        for name in sorted(names):
            source = os.path.join(folder, name)
            os.link(source, os.path.join(target, name))
            path = name if relative == "." else relative.replace(os.sep, "/") + "/" + name
            files.append((path, os.path.getsize(source)))
    files.sort()
    return files


def largest(files):
    return max(files, key=lambda f: (f[1], f[0]))


def rewrite(old, new, seed):
    """NEW: OLD with a byte from a fixed generator after every 4 KiB."""
    extra = new_bytes(os.path.getsize(old) // 4096 + 1, seed)
    part = new + ".part"
    with open(old, "rb") as src, open(part, "wb") as dst:
        i = 0
        while True:
            block = src.read(4096)
            if not block:
                break
            dst.write(block)
            if len(block) == 4096:
                dst.write(extra[i:i + 1])
                i += 1
    os.replace(part, new)


def derive(kind, old, new, seed):
    files = link_tree(old, new)
    if not files:
        raise SystemExit("the old release has no files")
    rng = random.Random(seed)
    local = lambda root, path: os.path.join(root, *path.split("/"))
    changes = []
    if kind == "middle":
        path = largest(files)[0]
        edit_copy("overwrite", local(old, path), local(new, path), seed=seed)
        changes.append((path, path))
    elif kind == "insert":
        large = [f for f in files if f[1] >= STORE_THRESHOLD] or files
        path = min(large, key=lambda f: (abs(f[1] - 50_000_000), f[0]))[0]
        edit_copy("insert", local(old, path), local(new, path), seed=seed)
        changes.append((path, path))
    elif kind == "move":
        candidates = [f[0] for f in files if 64 << 10 <= f[1] <= 16 << 20]
        if not candidates:
            raise SystemExit("no file of 64 KiB to 16 MiB to move")
        folders = sorted({p.rsplit("/", 1)[0] for p, _ in files if "/" in p})
        taken = {p for p, _ in files}
        for path in rng.sample(candidates, min(MOVED_FILES, len(candidates))):
            folder, name = path.rsplit("/", 1) if "/" in path else ("", path)
            places = [f for f in folders if f != folder and f + "/" + name not in taken]
            if not places:
                continue
            moved = rng.choice(places) + "/" + name
            taken.add(moved)
            os.rename(local(new, path), local(new, moved))
            changes.append((path, moved))
    elif kind == "spread":
        for path, size in rng.sample(files, max(1, round(len(files) / 100))):
            count = max(1, size // 100)
            if size == 0:
                continue
            at = rng.randrange(size - count + 1)
            edit_copy("overwrite", local(old, path), local(new, path), count, at, rng.randrange(1 << 30))
            changes.append((path, path))
    elif kind == "rewrite":
        path = largest(files)[0]
        rewrite(local(old, path), local(new, path), seed)
        changes.append((path, path))
    return changes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["middle", "insert", "move", "spread", "rewrite"])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--seed", type=int, default=413)
    args = parser.parse_args()
    if os.path.exists(args.new):
        raise SystemExit(f"{args.new} exists already")
    for before, after in derive(args.kind, args.old, args.new, args.seed):
        print(f"{before}\t{after}")


if __name__ == "__main__":
    main()

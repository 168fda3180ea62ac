#!/usr/bin/env python3
"""Writes the demo's sample game: a few hundred files in nested folders, some with Spanish names
and spaces, about 100 MB with two large files. The same version always gives the same bytes.
Version 2 changes a handful of files, drops one, and changes a few bytes in the middle of a
large one (6 MB), which the launcher then patches with the few chunks that changed.

Usage: demo_game.py DIR VERSION     (DIR is emptied first)
"""
import os
import random
import shutil
import sys


def content(seed, size):
    """Bytes that compress like game data: random stretches between repeated ones."""
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += rng.randbytes(3000)
        out += bytes([rng.randrange(256)]) * 1000
    return bytes(out[:size])


def files(version):
    tree = {"Main.exe": (1, 900_000)}
    for i in range(120):
        tree["Datos/Mapas/zona %03d.map" % i] = (100 + i, 100_000)
    for i in range(150):
        tree["Datos/Texturas/Pueblo/textura_%03d.dds" % i] = (300 + i, 290_000)
    for i in range(20):
        tree["Sonido/Música/pista %02d.ogg" % i] = (500 + i, 250_000)
    tree["Idiomas/español.txt"] = (600, 40_000)
    tree["Idiomas/português.txt"] = (601, 40_000)
    tree["Datos/Películas/introducción.bik"] = (700, 40_000_000)
    tree["Datos/Paquetes/mundo.pak"] = (800, 6_000_000)
    if version >= 2:
        for i in range(0, 150, 15):
            tree["Datos/Texturas/Pueblo/textura_%03d.dds" % i] = (2300 + i, 290_000)
        tree["Datos/Mapas/zona 007.map"] = (2107, 120_000)
        del tree["Sonido/Música/pista 13.ogg"]
        tree["Datos/Paquetes/mundo.pak"] = (800, 6_000_000, 3_000_000, b"parche 2: el puente del norte")
    return tree


def main():
    root, version = sys.argv[1], int(sys.argv[2])
    shutil.rmtree(root, ignore_errors=True)
    for path, (seed, size, *edit) in files(version).items():
        data = content(seed, size)
        if edit:  # bytes overwritten at an offset
            at, new = edit
            data = data[:at] + new + data[at + len(new):]
        local = os.path.join(root, path)
        os.makedirs(os.path.dirname(local), exist_ok=True)
        with open(local, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
